/*
 * Builds the menu bar from tables of Item entries. addItems turns each entry into a QAction, wired
 * either to its command or to the help page of its context. Document commands run inside
 * UiServices::guarded, while commands that need the window leave as signals. The recent-file
 * actions after the file menu's last separator are rebuilt from the recent-file list each time
 * that menu is about to open.
 */
#include "app/ui/MainMenus.h"

#include "base/UiServices.h"
#include "base/ui/ProgramIcons.h"
#include "site/RecentFileList.h"
#include "site/SiteDocument.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <functional>

namespace pelvaro::app::ui {

namespace {

// Name of the dynamic property that carries an action's help context number; the Optionen action
// gets it too.
const char* const helpContextProperty = "helpContext";

} // namespace

using Icon = base::ui::ProgramIcons::Command;

// One command of a menu; a null name is a separator. An item without a command opens its
// help page.
struct MainMenus::Item
{
    const char* objectName;
    // Stored on the action only when above zero, so the tip item's 0 leaves it without one; an
    // item without a command opens this page.
    int helpContext;
    const char* caption;
    Icon icon;
    // Left empty, the item's trigger opens ShowHelp with its helpContext instead.
    std::function<void()> command = {};
    // Qt::Key_unknown means no shortcut is set for the item.
    QKeyCombination shortcut = Qt::Key_unknown;
};

MainMenus::MainMenus(base::UiServices& ui, site::SiteDocument& document,
                     const site::RecentFileList& recentFiles, QMenuBar* bar)
    : QObject(bar), m_ui(ui), m_document(document), m_recentFiles(recentFiles)
{
    // Adds a translated top-level menu and gives it an object name, so it can be found by name.
    const auto menu = [bar](const char* caption, const char* objectName) {
        QMenu* added = bar->addMenu(tr(caption));
        added->setObjectName(QLatin1String(objectName));
        return added;
    };

    m_fileMenu = menu(QT_TR_NOOP("&Datei"), "FileMenu");
    addItems(m_fileMenu, {
                             {"ActionNeu", 14, QT_TR_NOOP("N&eu"), Icon::New,
                              onDocument(&site::SiteDocument::New), Qt::CTRL | Qt::Key_N},
                             {"ActionOeffnen", 15, QT_TR_NOOP("Öff&nen ..."), Icon::Open,
                              onDocument(&site::SiteDocument::Open), Qt::CTRL | Qt::Key_O},
                             {"ActionSpeichern", 16, QT_TR_NOOP("&Speichern"), Icon::Save,
                              emitting(&MainMenus::saveRequested), Qt::CTRL | Qt::Key_S},
                             {"ActionSpeichernUnter", 17, QT_TR_NOOP("Speichern &unter ..."),
                              Icon::SaveAs, onDocument(&site::SiteDocument::SaveAs)},
                             {},
                             {"ActionBeenden", 20, QT_TR_NOOP("&Beenden"), Icon::Exit,
                              emitting(&MainMenus::quitRequested), Qt::CTRL | Qt::ALT | Qt::Key_X},
                         });
    // Divides the fixed commands from the recent files; it is hidden while the list is empty.
    m_recentSeparator = m_fileMenu->addSeparator();
    // Rebuilds just before each opening, so files opened since the last one appear; the rebuild
    // runs inside guarded like the document commands.
    connect(m_fileMenu, &QMenu::aboutToShow, this,
            [this] { m_ui.guarded([this] { rebuildRecentFiles(); }); });
    // The first fill, so the recent actions exist before the menu is first opened.
    rebuildRecentFiles();

    addItems(menu(QT_TR_NOOP("A&ktualisierung"), "UpdatesMenu"),
             {
                 {"ActionSuchdiensteAktualisieren", 12, QT_TR_NOOP("S&uchdienste aktualisieren"),
                  Icon::Refresh, emitting(&MainMenus::catalogueUpdateRequested)},
                 {"ActionSoftwareAktualisieren", 11, QT_TR_NOOP("&Software aktualisieren"),
                  Icon::SoftwareUpdate, emitting(&MainMenus::programUpdateRequested)},
             });

    // 'Optionen' stands in the menu bar itself, where a picture would take the place of its
    // word.
    QAction* options = bar->addAction(tr("&Optionen"));
    options->setObjectName(QStringLiteral("ActionOptionen"));
    // The action stands in the bar itself, outside addItems, so its help context is set here by
    // hand.
    options->setProperty(helpContextProperty, 21);
    connect(options, &QAction::triggered, this, &MainMenus::optionsRequested);

    addItems(menu(QT_TR_NOOP("&Hilfe"), "HelpMenu"),
             {
                 {"ActionInhalt", 1, QT_TR_NOOP("&Inhalt"), Icon::Help},
                 {"ActionHinweise", 99, QT_TR_NOOP("10 &wichtige Hinweise!"), Icon::Info},
                 {"ActionTipDesTages", 0, QT_TR_NOOP("&Tip des Tages"), Icon::Hint,
                  emitting(&MainMenus::tipRequested)},
                 {},
                 {"ActionNeuerSuchdienst", 2000, QT_TR_NOOP("Neuer &Suchdienst"), Icon::Add},
                 {},
                 {"ActionInfo", 8, QT_TR_NOOP("I&nfo ..."), Icon::About,
                  emitting(&MainMenus::aboutRequested)},
             });
}

std::function<void()> MainMenus::onDocument(void (site::SiteDocument::*command)())
{
    // The inner call gets the document by name: g++ 12 miscompiles a nested capture of this
    // beside a captured member pointer.
    return [&ui = m_ui, &document = m_document, command] {
        // Calls the member function through its pointer, for example SiteDocument::Open, inside
        // guarded.
        ui.guarded([&document, command] { (document.*command)(); });
    };
}

std::function<void()> MainMenus::emitting(void (MainMenus::*signal)())
{
    // Emits the signal chosen by the member pointer, for example &MainMenus::saveRequested.
    return [this, signal] { emit(this->*signal)(); };
}

void MainMenus::addItems(QMenu* menu, std::initializer_list<Item> items)
{
    for (const Item& item : items) {
        // A default-built Item {} has a null objectName and becomes a separator.
        if (!item.objectName) {
            menu->addSeparator();
            continue;
        }
        QAction* action =
            menu->addAction(base::ui::ProgramIcons::icon(item.icon), tr(item.caption));
        action->setObjectName(QLatin1String(item.objectName));
        // Only the key is compared, so Key_unknown with any modifiers counts as no shortcut.
        if (item.shortcut.key() != Qt::Key_unknown)
            action->setShortcut(item.shortcut);
        if (item.helpContext > 0)
            action->setProperty(helpContextProperty, item.helpContext);
        // A command takes the trigger even when the item also has a help context; that context
        // then stays only as the property.
        if (item.command)
            connect(action, &QAction::triggered, this, item.command);
        else
            connect(action, &QAction::triggered, this,
                    [this, context = item.helpContext] { m_ui.ShowHelp(context); });
    }
}

void MainMenus::rebuildRecentFiles()
{
    // The actions are taken out of the menu before deletion, and the list is emptied, so no
    // pointer is left dangling into m_recentActions.
    for (QAction* action : m_recentActions)
        m_fileMenu->removeAction(action);
    qDeleteAll(m_recentActions);
    m_recentActions.clear();
    const QStringList entries = m_recentFiles.entries();
    // The separator is shown only when at least one entry follows it.
    m_recentSeparator->setVisible(!entries.isEmpty());
    for (int i = 0; i < entries.size(); ++i) {
        const QString path = entries.at(i);
        // The number is the accelerator: entries "a.site" and "b.site" become "&1 a.site" and "&2
        // b.site", named ActionZuletzt1 and ActionZuletzt2.
        auto* action = new QAction(QStringLiteral("&%1 %2").arg(i + 1).arg(path), m_fileMenu);
        action->setObjectName(QStringLiteral("ActionZuletzt%1").arg(i + 1));
        connect(action, &QAction::triggered, this,
                [this, path] { m_ui.guarded([this, &path] { m_document.OpenRecent(path); }); });
        m_fileMenu->addAction(action);
        m_recentActions << action;
    }
}

} // namespace pelvaro::app::ui
