#pragma once

#include <QWidget>

namespace pelvaro::base {
class UiServices;
}

namespace pelvaro::app::ui {

// The main window's bottom panel: the product's web site, its forum and the maker's site,
// as links that open in the browser.
class ProgramLinksPanel : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProgramLinksPanel)

public:
    explicit ProgramLinksPanel(base::UiServices& ui, QWidget* parent = nullptr);

    static QString productSiteAddress();
    static QString forumAddress();
    static QString makerSiteAddress();
};

} // namespace pelvaro::app::ui
