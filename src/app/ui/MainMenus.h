#pragma once

#include <QList>
#include <QObject>

#include <functional>
#include <initializer_list>

class QAction;
class QMenu;
class QMenuBar;

namespace pelvaro::base {
class UiServices;
}
namespace pelvaro::site {
class RecentFileList;
class SiteDocument;
} // namespace pelvaro::site

namespace pelvaro::app::ui {

// The main window's menu bar: "Datei" with the files opened last, "Aktualisierung",
// "Optionen" and "Hilfe". The site file's commands go to the document and the help items
// open their pages; what needs the window's run context is a signal.
class MainMenus : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainMenus)

public:
    MainMenus(base::UiServices& ui, site::SiteDocument& document,
              const site::RecentFileList& recentFiles, QMenuBar* bar);

signals:
    // "Speichern" saves what the page showing stands for.
    void saveRequested();
    void quitRequested();
    void catalogueUpdateRequested();
    void programUpdateRequested();
    void optionsRequested();
    void tipRequested();
    void aboutRequested();

private:
    struct Item;
    void addItems(QMenu* menu, std::initializer_list<Item> items);
    // A command of the document, with its errors shown.
    std::function<void()> onDocument(void (site::SiteDocument::*command)());
    std::function<void()> emitting(void (MainMenus::*signal)());
    void rebuildRecentFiles();

    base::UiServices& m_ui;
    site::SiteDocument& m_document;
    const site::RecentFileList& m_recentFiles;
    QMenu* m_fileMenu = nullptr;
    QAction* m_recentSeparator = nullptr;
    QList<QAction*> m_recentActions;
};

} // namespace pelvaro::app::ui
