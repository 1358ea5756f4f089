/*
 * Builds a lists row and a link bar on each of the three list pages, the four CatalogueListPanel
 * objects, and the move buttons beside the first list. It wires the panels' signals and the shared
 * menu's signals to its own handlers. listEntered and showMenu set m_focusedListCode;
 * updateLinkBar, the details request and deselection read it. Every change of the selection goes
 * through changeSelection, which emits selectionChanged even when the command throws.
 */
#include "catalogue/ui/ServiceLists.h"

#include "base/UiServices.h"
#include "catalogue/CatalogueLists.h"
#include "catalogue/TDataModule1.h"
#include "catalogue/ui/CatalogueListPanel.h"
#include "catalogue/ui/LinkBar.h"
#include "catalogue/ui/ServiceListMenu.h"

#include <QHBoxLayout>
#include <QLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace pelvaro::catalogue::ui {

namespace {

// The group box each list stands in, by list code.
constexpr std::array<const char*, 4> frameNames{"GroupBoxNichtAusgewaehlt", "GroupBoxAusgewaehlt",
                                                "GroupBoxAutomatischeAnmeldung",
                                                "GroupBoxManuelleAnmeldung"};
// The list page each list stands on, as a position in the constructor's pages.
constexpr std::array<int, 4> pageOfList{0, 0, 1, 2};
// The page code of the first list page.
constexpr int firstListPageCode = 3;

} // namespace

ServiceLists::ServiceLists(base::UiServices& ui, TDataModule1& module,
                           const std::array<QWidget*, 3>& listPages, ServiceListMenu& menu,
                           std::function<int()> activePageCode, QObject* parent)
    : QObject(parent), m_ui(ui), m_module(module), m_activePageCode(std::move(activePageCode)),
      m_menu(menu)
{
    std::array<QWidget*, 3> rows{};
    for (size_t page = 0; page < listPages.size(); ++page) {
        QWidget* content = listPages[page];
        rows[page] = new QWidget(content);
        // Each content widget must have a parent widget and a layout; the row is named after the
        // parent.
        rows[page]->setObjectName(content->parentWidget()->objectName() + QStringLiteral("Lists"));
        auto* layout = new QHBoxLayout(rows[page]);
        layout->setContentsMargins(0, 0, 0, 0);
        content->layout()->addWidget(rows[page]);
        // Page positions 0 to 2 become page codes 3 to 5, and CatalogueLists maps each page code
        // to the pair number that indexes m_linkBars.
        const int pair = CatalogueLists::linkPairForPage(firstListPageCode + int(page));
        m_linkBars[size_t(pair)] = new LinkBar(m_ui, pair, content);
        content->layout()->addWidget(m_linkBars[size_t(pair)]);
    }
    for (int code = 1; code <= 4; ++code) {
        // pageOfList puts lists 1 and 2 in the first row, list 3 in the second and list 4 in the
        // third.
        createPanel(code, rows[size_t(pageOfList[size_t(code - 1)])]);
        // Added right after the NotSelected panel and before the next panel, so the buttons stand
        // after that list in the first row.
        if (code == CatalogueLists::NotSelected)
            rows[0]->layout()->addWidget(createMoveButtons(listPages[0]));
    }

    connect(&m_menu, &ServiceListMenu::detailsRequested, this,
            [this] { emit detailsRequested(m_focusedListCode); });
    connect(&m_menu, &ServiceListMenu::homePageRequested, this,
            [this] { openFocusedServiceLink(false); });
    connect(&m_menu, &ServiceListMenu::submissionPageRequested, this,
            [this] { openFocusedServiceLink(true); });
    connect(&m_menu, &ServiceListMenu::deselectRequested, this,
            &ServiceLists::deselectFocusedService);
}

void ServiceLists::createPanel(int code, QWidget* row)
{
    // The panel is made without a parent; adding it to the row's layout reparents it to the row.
    auto* panel = new CatalogueListPanel(m_ui, m_module.view(CatalogueLists::viewName(code)), code);
    panel->setObjectName(QLatin1String(frameNames[size_t(code - 1)]));
    // The cast holds because every row got a QHBoxLayout in the constructor.
    static_cast<QHBoxLayout*>(row->layout())->addWidget(panel, 1);
    m_panels[size_t(code - 1)] = panel;
    connect(panel, &CatalogueListPanel::sortOrderChanged, this,
            [this] { m_ui.guarded([this] { refreshSearchFields(); }); });
    connect(panel, &CatalogueListPanel::entered, this, [this, code] { listEntered(code); });
    connect(panel, &CatalogueListPanel::left, this, [this, code] { listLeft(code); });
    connect(panel, &CatalogueListPanel::navigatorUsed, this, [this, code] {
        // Using the navigator of the Selected list enters that list; the navigator of any other
        // list counts as entering NotSelected.
        listEntered(code == CatalogueLists::Selected ? code : CatalogueLists::NotSelected);
    });
    connect(panel, &CatalogueListPanel::contextMenuRequested, this,
            [this, code](const QPoint& at) { m_ui.guarded([&] { showMenu(code, at); }); });
    connect(panel, &CatalogueListPanel::currentChanged, this,
            [this] { m_ui.guarded([this] { updateLinkBar(); }); });
    // Only the two lists of the selection page move a service on a double-click; lists 3 and 4
    // ignore it.
    if (code == CatalogueLists::NotSelected)
        connect(panel, &CatalogueListPanel::rowDoubleClicked, this, [this] {
            changeSelection([this] { CatalogueLists::selectCurrent(m_ui, m_module); });
        });
    else if (code == CatalogueLists::Selected)
        connect(panel, &CatalogueListPanel::rowDoubleClicked, this, [this] {
            changeSelection([this] { CatalogueLists::deselectCurrent(m_ui, m_module); });
        });
}

QWidget* ServiceLists::createMoveButtons(QWidget* page)
{
    auto* column = new QWidget(page);
    column->setObjectName(QStringLiteral("MoveButtons"));
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    using Move = void (*)(base::UiServices&, TDataModule1&);
    const std::array<std::pair<const char*, Move>, 4> buttons{{
        {">", &CatalogueLists::selectCurrent},
        {">>", &CatalogueLists::selectAll},
        {"<", &CatalogueLists::deselectCurrent},
        {"<<", &CatalogueLists::deselectAll},
    }};
    for (size_t i = 0; i < buttons.size(); ++i) {
        auto* button = new QToolButton(column);
        button->setObjectName(QStringLiteral("SpeedButton%1").arg(i + 1));
        button->setText(QLatin1String(buttons[i].first));
        // The hints are read by the same index as the buttons, so both must keep the order >, >>,
        // <, <<.
        button->setToolTip(CatalogueLists::moveButtonHints()[i]);
        button->setFixedSize(30, 26);
        const Move move = buttons[i].second;
        connect(button, &QToolButton::clicked, this,
                [this, move] { changeSelection([this, move] { move(m_ui, m_module); }); });
        layout->addWidget(button);
        // After the second button, a gap of 12 pixels parts the two select buttons from the two
        // deselect buttons.
        if (i == 1)
            layout->addSpacing(12);
    }
    layout->addStretch(1);
    return column;
}

CatalogueListPanel* ServiceLists::panel(int listCode) const
{
    return listCode >= 1 && listCode <= 4 ? m_panels[size_t(listCode - 1)] : nullptr;
}

LinkBar* ServiceLists::linkBar(int pair) const
{
    // Pair 0 and numbers past the array give null; a pair in range with no bar also gives null,
    // since the slot stays empty.
    if (pair < 1 || pair >= int(m_linkBars.size()))
        return nullptr;
    return m_linkBars[size_t(pair)];
}

void ServiceLists::showFrameCaptions()
{
    // Needs all four panels, which the constructor always creates.
    for (int code = 1; code <= 4; ++code)
        panel(code)->setCaption(CatalogueLists::frameCaption(code, m_module.counters()));
}

void ServiceLists::refreshSearchFields()
{
    for (CatalogueListPanel* list : m_panels)
        list->setSearchEnabled(CatalogueLists::searchAllowed(list->cursor()));
}

void ServiceLists::resetColumnWidths(const QWidget* page)
{
    for (CatalogueListPanel* list : m_panels)
        if (page->isAncestorOf(list))
            list->resetColumnWidths();
}

void ServiceLists::updateLinkBar()
{
    // The focused code can still be 0 before any list was entered; linkBarFor decides the pair and
    // links for it, and a pair with no bar changes nothing.
    const auto [pair, links] = CatalogueLists::linkBarFor(m_module, m_focusedListCode);
    if (LinkBar* bar = linkBar(pair))
        bar->show(links);
}

void ServiceLists::changeSelection(const std::function<void()>& command)
{
    m_ui.guarded([this, &command] {
        try {
            // A failing command still emits selectionChanged; the rethrow passes the original
            // exception on to guarded.
            command();
        } catch (...) {
            emit selectionChanged();
            throw;
        }
        emit selectionChanged();
    });
}

void ServiceLists::listEntered(int listCode)
{
    m_focusedListCode = listCode;
    // The bar follows the list the user works in from the moment he enters it, not only
    // from his first move in it.
    m_ui.guarded([this] { updateLinkBar(); });
    // Only the two selection-page lists change marker colour: white for the marked list, light
    // grey for the other.
    const CatalogueLists::Markers markers = CatalogueLists::markersAfterEntering(listCode);
    panel(CatalogueLists::NotSelected)
        ->setCurrentRowColour(markers.notSelectedWhite ? QColor(Qt::white) : QColor(Qt::lightGray));
    panel(CatalogueLists::Selected)
        ->setCurrentRowColour(markers.selectedWhite ? QColor(Qt::white) : QColor(Qt::lightGray));
}

void ServiceLists::listLeft(int listCode)
{
    // Leaving lists 3 or 4 leaves their marker colour as it is.
    if (listCode == CatalogueLists::NotSelected || listCode == CatalogueLists::Selected)
        panel(listCode)->setCurrentRowColour(QColor(Qt::lightGray));
}

void ServiceLists::showMenu(int listCode, const QPoint& globalPos)
{
    // A right click makes its list the focused one first, so the link bar and the menu's later
    // commands refer to it.
    m_focusedListCode = listCode;
    updateLinkBar();
    m_menu.showFor(CatalogueLists::contextMenu(listCode, m_module.counters()), globalPos);
}

void ServiceLists::openFocusedServiceLink(bool submissionPage)
{
    // The menu's two commands are the page's link bar, clicked.
    if (LinkBar* bar = linkBar(CatalogueLists::linkPairForPage(m_activePageCode())))
        bar->activate(submissionPage);
}

void ServiceLists::deselectFocusedService()
{
    // Codes below Selected (0 and NotSelected) cannot be deselected; each other list passes its
    // view's name to EintragAbwaehlen.
    if (m_focusedListCode < CatalogueLists::Selected)
        return;
    changeSelection(
        [this] { m_module.EintragAbwaehlen(CatalogueLists::viewName(m_focusedListCode)); });
}

} // namespace pelvaro::catalogue::ui
