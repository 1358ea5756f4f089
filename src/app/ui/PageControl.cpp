/*
 * Builds tabbed pages. Each page is a widget whose vertical layout stacks a tool bar (the page's
 * buttons, a separator, then a help button) above a content widget, and the content widgets are
 * kept in m_contents by tab index. Tab changes become a pageHidden/pageShown pair that names both
 * the page left and the page entered.
 */
#include "app/ui/PageControl.h"

#include "base/UiServices.h"

#include <QTabBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace pelvaro::app::ui {

PageControl::PageControl(base::UiServices& ui, QWidget* parent) : QTabWidget(parent), m_ui(ui)
{
    setObjectName(QStringLiteral("PageControl"));
    // Hover events let the style highlight the tab under the mouse.
    tabBar()->setAttribute(Qt::WA_Hover);
    connect(this, &QTabWidget::currentChanged, this, &PageControl::pageChanged);
}

void PageControl::addPage(const char* objectName, const QString& caption, int helpContext,
                          const std::vector<ToolButton>& toolButtons)
{
    const QString name = QLatin1String(objectName);
    auto* page = new QWidget(this);
    page->setObjectName(name);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* bar = new QToolBar(page);
    bar->setObjectName(name + QStringLiteral("ToolBar"));
    // Words under small pictures: the bar keeps the width of its words (the meta-tag page's
    // seven buttons fill it) and grows by no more than the pictures' height.
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bar->setIconSize(QSize(16, 16));
    // The help context is also stored on the bar as a property.
    bar->setProperty("helpContext", helpContext);
    // The page's own buttons get no connection here; callers reach them through toolBar(index).
    for (const auto& [text, icon] : toolButtons)
        bar->addAction(base::ui::ProgramIcons::icon(icon), text);
    bar->addSeparator();
    QAction* help = bar->addAction(
        base::ui::ProgramIcons::icon(base::ui::ProgramIcons::Command::Help), tr("Hilfe"));
    help->setObjectName(name + QStringLiteral("HelpButton"));
    connect(help, &QAction::triggered, this, [this, helpContext] { m_ui.ShowHelp(helpContext); });
    layout->addWidget(bar);
    auto* content = new QWidget(page);
    content->setObjectName(name + QStringLiteral("Content"));
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(4, 0, 4, 2);
    // Stretch 1 gives the content all the height the tool bar does not take.
    layout->addWidget(content, 1);
    // content(index) relies on pages being appended here in the same order as their tabs.
    m_contents.push_back(content);
    addTab(page, caption);
}

QToolBar* PageControl::toolBar(int index) const
{
    // Only a direct child of the page is searched, so tool bars inside the content are never
    // returned.
    return widget(index)->findChild<QToolBar*>(QString(), Qt::FindDirectChildrenOnly);
}

QWidget* PageControl::content(int index) const
{
    // at() throws for an index outside the pages added.
    return m_contents.at(size_t(index));
}

void PageControl::pageChanged(int index)
{
    // m_shownPage starts at -1, so the first change emits only pageShown; going from tab 0 to tab
    // 2 emits pageHidden(0), then pageShown(2).
    if (m_shownPage >= 0)
        emit pageHidden(m_shownPage);
    m_shownPage = index;
    emit pageShown(index);
}

} // namespace pelvaro::app::ui
