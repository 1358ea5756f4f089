/*
 * Builds the lists' context menu of four actions, each forwarding its triggered signal to one of
 * the menu's own signals. showFor sets the enabled state of each action from a ContextMenuState
 * and then pops the menu up.
 */
#include "catalogue/ui/ServiceListMenu.h"

#include "base/ui/ProgramIcons.h"

namespace pelvaro::catalogue::ui {

namespace {

using Icon = base::ui::ProgramIcons::Command;

} // namespace

ServiceListMenu::ServiceListMenu(QWidget* parent) : QMenu(parent)
{
    setObjectName(QStringLiteral("ListContextMenu"));
    // Makes one action with the program icon, caption and object name, and connects it to the
    // given signal of this menu.
    const auto item = [this](const QString& caption, const char* objectName, Icon icon,
                             void (ServiceListMenu::*signal)()) {
        QAction* action = addAction(base::ui::ProgramIcons::icon(icon), caption);
        action->setObjectName(QLatin1String(objectName));
        connect(action, &QAction::triggered, this, signal);
        return action;
    };
    m_details = item(tr("Details zu diesem Suchdienst"), "ActionDetails", Icon::Info,
                     &ServiceListMenu::detailsRequested);
    addSeparator();
    m_homePage = item(tr("Zur Startseite dieses Suchdiensts"), "ActionStartseite", Icon::GoHome,
                      &ServiceListMenu::homePageRequested);
    m_submissionPage = item(tr("Zur Seite \"Anmeldung\" dieses Suchdiensts"), "ActionAnmeldeseite",
                            Icon::WebBrowser, &ServiceListMenu::submissionPageRequested);
    addSeparator();
    m_deselect = item(tr("Auswahl aufheben"), "ActionAuswahlAufheben", Icon::Remove,
                      &ServiceListMenu::deselectRequested);
}

void ServiceListMenu::showFor(const CatalogueLists::ContextMenuState& state,
                              const QPoint& globalPos)
{
    m_details->setEnabled(state.details);
    m_homePage->setEnabled(state.homePage);
    m_submissionPage->setEnabled(state.submissionPage);
    m_deselect->setEnabled(state.deselect);
    // QPoint::isNull is true for (0, 0), so a request at the screen's top-left corner also only
    // enables the actions.
    if (!globalPos.isNull())
        popup(globalPos);
}

} // namespace pelvaro::catalogue::ui
