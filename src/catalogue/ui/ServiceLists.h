#pragma once

#include <QObject>

#include <array>
#include <functional>

namespace pelvaro::base {
class UiServices;
}

namespace pelvaro::catalogue {
class TDataModule1;
}

namespace pelvaro::catalogue::ui {

class CatalogueListPanel;
class LinkBar;
class ServiceListMenu;

// The four service lists of the main window's three list pages (selection, automatic and
// manual submission), with the link bar under each page's lists, the move buttons between
// the selection page's two lists and the lists' context menu. It follows the list the user
// works in: that list's marker stays white and the link bar shows its service.
class ServiceLists : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ServiceLists)

public:
    // `listPages`: the content areas of the selection page and the two submission pages, in
    // page order. The menu is the window's own, there before any catalogue is. The active
    // page code tells whose link bar the menu clicks.
    ServiceLists(base::UiServices& ui, TDataModule1& module,
                 const std::array<QWidget*, 3>& listPages, ServiceListMenu& menu,
                 std::function<int()> activePageCode, QObject* parent);

    // Null for a code other than 1 to 4.
    CatalogueListPanel* panel(int listCode) const;
    int focusedListCode() const { return m_focusedListCode; }

    void showFrameCaptions();
    void refreshSearchFields();
    // The page's lists take the widths of their columns afresh.
    void resetColumnWidths(const QWidget* page);
    void updateLinkBar();
    // Runs a command that changes the selection; selectionChanged follows also when it
    // failed, and a failure reaches the general error display.
    void changeSelection(const std::function<void()>& command);

signals:
    void selectionChanged();
    void detailsRequested(int listCode);

private:
    void createPanel(int listCode, QWidget* row);
    QWidget* createMoveButtons(QWidget* page);
    LinkBar* linkBar(int pair) const;
    void listEntered(int listCode);
    void listLeft(int listCode);
    void showMenu(int listCode, const QPoint& globalPos);
    void openFocusedServiceLink(bool submissionPage);
    void deselectFocusedService();

    base::UiServices& m_ui;
    TDataModule1& m_module;
    std::function<int()> m_activePageCode;
    std::array<CatalogueListPanel*, 4> m_panels{};
    // The link bars by pair number (1 selection page, 3 automatic, 4 manual): home page and
    // registration page.
    std::array<LinkBar*, 5> m_linkBars{};
    ServiceListMenu& m_menu;
    int m_focusedListCode = 0;
};

} // namespace pelvaro::catalogue::ui
