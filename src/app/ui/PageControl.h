#pragma once

#include "base/ui/ProgramIcons.h"

#include <QTabWidget>

#include <utility>
#include <vector>

class QToolBar;

namespace pelvaro::base {
class UiServices;
}

namespace pelvaro::app::ui {

// The main window's pages: each a tool bar (the page's commands, then "Hilfe") above an
// area for the page's content. It tells which page the user leaves and which he comes to.
class PageControl : public QTabWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PageControl)

public:
    using ToolButton = std::pair<QString, base::ui::ProgramIcons::Command>;

    PageControl(base::UiServices& ui, QWidget* parent = nullptr);

    // `objectName` names the page, and with suffixes its tool bar, help button and content.
    void addPage(const char* objectName, const QString& caption, int helpContext,
                 const std::vector<ToolButton>& toolButtons);
    QToolBar* toolBar(int index) const;
    QWidget* content(int index) const;

signals:
    void pageHidden(int index);
    void pageShown(int index);

private:
    void pageChanged(int index);

    base::UiServices& m_ui;
    std::vector<QWidget*> m_contents;
    int m_shownPage = -1;
};

} // namespace pelvaro::app::ui
