#pragma once

#include "catalogue/CatalogueLists.h"

#include <QGroupBox>

#include <array>

class QLabel;

namespace pelvaro::base {
class UiServices;
}

namespace pelvaro::catalogue::ui {

// "Gehe zu" under a pair of lists: the focused service's home page and its submission page
// as links that open in the browser.
class LinkBar : public QGroupBox
{
    Q_OBJECT

public:
    // `pair` names the bar (LinkBar1 ...) and its links (URLHyperlink1, ManuellURLHyperlink1).
    LinkBar(base::UiServices& ui, int pair, QWidget* parent = nullptr);

    void show(const CatalogueLists::LinkBar& links);
    // As a click on the link; nothing when it is disabled.
    void activate(bool submissionPage);

private:
    static void showLink(QLabel* label, const CatalogueLists::Link& link);

    base::UiServices& m_ui;
    std::array<QLabel*, 2> m_links{}; // home page, submission page
};

} // namespace pelvaro::catalogue::ui
