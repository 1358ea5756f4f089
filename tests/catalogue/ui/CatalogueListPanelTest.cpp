/*
 * Tests the catalogue list panel and the details window with Qt Test and GoogleTest. Each test
 * starts from a six-service catalogue that the fixture writes under the program directory and
 * opens in a data module wired to scripted UI services. Panel tests build panels over the module's
 * table cursors. They act through child widgets found by object name, or on the cursor directly,
 * and check that grid selection, cursor position, sort index and emitted signals stay in step.
 * Details-window tests fill the window for a list code and check its labels, its list of sent
 * addresses and the links it opens through the services object.
 */
#include "catalogue/ui/CatalogueListPanel.h"
#include "catalogue/ui/DetailsWindow.h"

#include "catalogue/CatalogueLists.h"
#include "catalogue/CatalogueTableModel.h"
#include "catalogue/TDataModule1.h"
#include "site/SiteRecord.h"

#include "CatalogueFixture.h"
#include "ModalDriver.h"
#include "ScriptedUiServices.h"
#include "TestDirs.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using pelvaro::catalogue::CatalogueLists;
using pelvaro::catalogue::CatalogueTableModel;
using pelvaro::catalogue::EngineDetails;
using pelvaro::catalogue::TDataModule1;
using pelvaro::catalogue::store::TableCursor;
using pelvaro::catalogue::ui::CatalogueListPanel;
using pelvaro::catalogue::ui::DetailsWindow;
using pelvaro::site::LedgerEntry;
using pelvaro::site::SiteRecord;
using pelvaro::test::engine;
using pelvaro::test::ModalDriver;
using pelvaro::test::onModal;
using pelvaro::test::ScriptedUiServices;
using pelvaro::test::TestDirs;

namespace {

// One name serves as the model's column lookup and the cursor's field lookup, so grid checks and
// cursor checks read the same field.
const QString Name = QStringLiteral("Name");

// Six services, none selected; "Charlie" registers by hand only and "Echo" has neither a
// home page nor a registration page of its own.
class CatalogueListPanelTest : public testing::Test
{
protected:
    // GoogleTest skips the test body after a fatal failure in SetUp, so a catalogue that does not
    // open stops each test before it touches the module.
    void SetUp() override
    {
        const QString data = TestDirs::programDir() + QStringLiteral("/daten");
        // The names mix upper and lower case on purpose. In name order the rows run alpha, bravo,
        // Charlie, Delta, Echo, Foxtrot, which shows a case-insensitive sort. In number order they
        // run Delta (1), alpha (2), Charlie (3), Echo (4), bravo (5), Foxtrot (6).
        pelvaro::test::createCatalogue(
            data, {engine(1, QStringLiteral("Delta")), engine(2, QStringLiteral("alpha")),
                   engine(3, QStringLiteral("Charlie"), {{QStringLiteral("NurManuell"), true}}),
                   engine(4, QStringLiteral("Echo"),
                          {{QStringLiteral("URL"), QString()},
                           {QStringLiteral("ManuellURL"), QString()},
                           {QStringLiteral("AufnahmeMax"), 14}}),
                   engine(5, QStringLiteral("bravo")), engine(6, QStringLiteral("Foxtrot"))});
        // The module gets the fixture's scripted services, so messages, beeps and opened URLs from
        // the module and the panels can be checked through ui.
        module = std::make_unique<TDataModule1>(ui);
        ASSERT_TRUE(module->open(data, QStringLiteral("x")));
    }

    // Reads the Name column row by row through the panel's model, so the result follows the
    // cursor's current sort order and selection rather than store order.
    static QStringList gridNames(const CatalogueListPanel& panel)
    {
        QStringList out;
        const CatalogueTableModel* model = panel.model();
        for (int row = 0; row < model->rowCount(); ++row)
            out << model->index(row, model->columnOf(Name)).data().toString();
        return out;
    }
    // The one selected row of the grid; -1 for none, -2 for more than one.
    static int selectedRow(const CatalogueListPanel& panel)
    {
        // selectedRows reports only rows whose every column is selected, so this counts whole-row
        // selections.
        const QModelIndexList rows = panel.grid()->selectionModel()->selectedRows();
        if (rows.size() > 1)
            return -2;
        return rows.isEmpty() ? -1 : rows.first().row();
    }
    // Reads the cursor's own current record, not the grid, so tests can compare it with
    // selectedRow to see that the two agree.
    static QString currentName(TableCursor& view) { return view.value(Name).toString(); }

    template <typename T> static T* child(const QWidget& parent, const char* name)
    {
        // findChild searches all descendants by default, so a navigator button can be found
        // straight from the panel. A missing name is reported, and null is still returned to the
        // caller.
        T* found = parent.findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // ui is declared before module, so module is destroyed first while the services it was given
    // still exist.
    ScriptedUiServices ui;
    std::unique_ptr<TDataModule1> module;
};

TEST_F(CatalogueListPanelTest, SortChooserReordersTheListAndKeepsTheRow)
{
    // The third argument is the list code. Code 1 is the list of services not yet selected.
    CatalogueListPanel panel(ui, module->TableEngines(), 1);
    auto* chooser = child<QComboBox>(panel, "OvcDbIndexSelect1");
    // The chooser offers exactly two orders, number first and name second, and starts on name.
    ASSERT_EQ(chooser->count(), 2);
    EXPECT_EQ(chooser->itemText(0), QStringLiteral("Nr"));
    EXPECT_EQ(chooser->currentText(), Name) << "the lists start in name order";
    EXPECT_EQ(gridNames(panel), (QStringList{QStringLiteral("alpha"), QStringLiteral("bravo"),
                                             QStringLiteral("Charlie"), QStringLiteral("Delta"),
                                             QStringLiteral("Echo"), QStringLiteral("Foxtrot")}));

    // In name order row 2 is Charlie, the record whose position must survive the change of order.
    module->TableEngines().moveTo(2);
    QSignalSpy changed(&panel, &CatalogueListPanel::sortOrderChanged);
    // Key_Up moves the combo box from index 1 to index 0, so exactly one sortOrderChanged is
    // expected and the cursor switches to its primary index.
    QTest::keyClick(chooser, Qt::Key_Up);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(module->TableEngines().indexName(), QStringLiteral("Primary"));
    EXPECT_EQ(gridNames(panel), (QStringList{QStringLiteral("Delta"), QStringLiteral("alpha"),
                                             QStringLiteral("Charlie"), QStringLiteral("Echo"),
                                             QStringLiteral("bravo"), QStringLiteral("Foxtrot")}));
    // The cursor stays on Charlie, which in number order sits at row 2 as engine 3. The selection
    // must follow it there.
    EXPECT_EQ(currentName(module->TableEngines()), QStringLiteral("Charlie"));
    EXPECT_EQ(selectedRow(panel), module->TableEngines().position());
    // Searching by name is only offered while the name index is active.
    EXPECT_FALSE(CatalogueLists::searchAllowed(module->TableEngines()));

    // Key_Down returns to the name entry, whose cursor index is named IdxName.
    QTest::keyClick(chooser, Qt::Key_Down);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(module->TableEngines().indexName(), QStringLiteral("IdxName"));
}

TEST_F(CatalogueListPanelTest, SearchMovesToTheNearestNameAfterAPause)
{
    CatalogueListPanel panel(ui, module->TableEngines(), 1);
    auto* search = child<QLineEdit>(panel, "SearchEdit1");
    EXPECT_EQ(search->toolTip(),
              QStringLiteral("Nach Namen suchen (\"Name\" muß Sortierfolge gewählt sein)"));

    // The pause is the panel's own timer; the test ends it instead of waiting it out.
    QTimer* pause = panel.searchTimer();
    // typing restarts this single timer. The search runs only when it fires, so rapid keystrokes
    // collapse into one search.
    EXPECT_EQ(pause->interval(), CatalogueListPanel::SearchPause);
    // Setting the interval to 0 makes the pending timer fire on the next event-loop turn. qWaitFor
    // spins events until it has stopped, so the timer must be single-shot. The interval is put
    // back so later typing starts a normal pause.
    const auto endPause = [pause] {
        ASSERT_TRUE(pause->isActive()) << "typing starts the pause";
        pause->setInterval(0);
        EXPECT_TRUE(QTest::qWaitFor([pause] { return !pause->isActive(); }));
        pause->setInterval(CatalogueListPanel::SearchPause);
    };

    // Upper-case input still reaches Delta, so the search matches names without regard to case.
    // Until the pause ends the cursor stays on the first row, alpha.
    QTest::keyClicks(search, QStringLiteral("DE"));
    EXPECT_EQ(currentName(module->TableEngines()), QStringLiteral("alpha"))
        << "no search while the user is still typing";
    endPause();
    EXPECT_EQ(currentName(module->TableEngines()), QStringLiteral("Delta"));
    // Delta is row 3 in name order, and the grid selection moves with the cursor.
    EXPECT_EQ(selectedRow(panel), 3);

    // Between two names: the following one; after every name: the last.
    search->clear();
    // c falls between bravo and Charlie, so the next name, Charlie, is chosen.
    QTest::keyClicks(search, QStringLiteral("c"));
    endPause();
    EXPECT_EQ(currentName(module->TableEngines()), QStringLiteral("Charlie"));
    search->clear();
    // zz sorts after every name, so the cursor ends on the last row, Foxtrot.
    QTest::keyClicks(search, QStringLiteral("zz"));
    endPause();
    EXPECT_EQ(currentName(module->TableEngines()), QStringLiteral("Foxtrot"));

    // In store order a search by name has nothing to go by; a pause that ends then is no
    // error and moves nothing.
    module->TableEngines().setIndexName(QString());
    const int row = module->TableEngines().position();
    QTest::keyClicks(search, QStringLiteral("a"));
    endPause();
    EXPECT_EQ(module->TableEngines().position(), row);
    // ui.shown staying empty means the ignored search raised no message to the user.
    EXPECT_TRUE(ui.shown().empty());
}

TEST_F(CatalogueListPanelTest, GridAndCursorFollowEachOther)
{
    CatalogueListPanel panel(ui, module->TableEngines(), 1);
    // The panel must be shown and exposed before visualRect gives real geometry for the click.
    panel.resize(400, 300);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    QTableView* grid = child<QTableView>(panel, "OvcDbTable1");
    QSignalSpy moved(&panel, &CatalogueListPanel::currentChanged);

    // Column 1 is used because column 0 is hidden. Row 3 in name order is Delta.
    const QRect cell = grid->visualRect(panel.grid()->model()->index(3, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(module->TableEngines().position(), 3);
    EXPECT_EQ(currentName(module->TableEngines()), QStringLiteral("Delta"));
    // At least one currentChanged is expected, since a click may move the current index more than
    // once.
    EXPECT_GE(moved.count(), 1);

    QSignalSpy doubleClicked(&panel, &CatalogueListPanel::rowDoubleClicked);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(doubleClicked.count(), 1);

    // Moving the cursor from outside must update both the selection and the view's current index.
    module->TableEngines().moveTo(1);
    EXPECT_EQ(selectedRow(panel), 1);
    EXPECT_EQ(grid->currentIndex().row(), 1);

    // The navigator moves the view, and says so for the focus marking.
    QSignalSpy navigated(&panel, &CatalogueListPanel::navigatorUsed);
    auto* navigator = child<QWidget>(panel, "DBNavigator1");
    auto* first = child<QToolButton>(*navigator, "First");
    auto* prior = child<QToolButton>(*navigator, "Prior");
    auto* next = child<QToolButton>(*navigator, "Next");
    auto* last = child<QToolButton>(*navigator, "Last");
    EXPECT_EQ(first->toolTip(), QStringLiteral("Erster Datensatz"));
    EXPECT_EQ(prior->toolTip(), QStringLiteral("Vorheriger Datensatz"));
    EXPECT_EQ(next->toolTip(), QStringLiteral("Nächster Datensatz"));
    EXPECT_EQ(last->toolTip(), QStringLiteral("Letzter Datensatz"));
    // Last goes to position 5, after which Next and Last are disabled at the end of the data.
    QTest::mouseClick(last, Qt::LeftButton);
    EXPECT_EQ(module->TableEngines().position(), 5);
    EXPECT_EQ(selectedRow(panel), 5);
    EXPECT_FALSE(next->isEnabled());
    EXPECT_FALSE(last->isEnabled());
    QTest::mouseClick(prior, Qt::LeftButton);
    EXPECT_EQ(selectedRow(panel), 4);
    QTest::mouseClick(first, Qt::LeftButton);
    EXPECT_EQ(selectedRow(panel), 0);
    EXPECT_FALSE(prior->isEnabled());
    EXPECT_TRUE(next->isEnabled());
    // Three navigator clicks give exactly three navigatorUsed signals.
    EXPECT_EQ(navigated.count(), 3);

    QSignalSpy menu(&panel, &CatalogueListPanel::contextMenuRequested);
    // The event carries a local and a global position. The signal is expected to pass on the
    // global one.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                            grid->viewport()->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(grid->viewport(), &event);
    ASSERT_EQ(menu.count(), 1);
    EXPECT_EQ(menu.first().first().toPoint(), grid->viewport()->mapToGlobal(QPoint(5, 5)));
}

TEST_F(CatalogueListPanelTest, ListsFollowTheirViewsAfterAChange)
{
    CatalogueListPanel left(ui, module->TableEngines(), 1);
    // List code 2 is the selection list, empty at first because no service is selected, so its
    // navigator buttons start disabled.
    CatalogueListPanel right(ui, module->TableEngToSend(), 2);
    EXPECT_EQ(selectedRow(right), -1) << "nothing selected yet";
    EXPECT_FALSE(child<QToolButton>(right, "First")->isEnabled());
    EXPECT_FALSE(child<QToolButton>(right, "Last")->isEnabled());

    module->TableEngines().moveTo(2); // Charlie
    // Moves the left cursor's current service, Charlie, into the selection list. The left list
    // shrinks from 6 to 5 rows and its cursor lands on the following name, Delta.
    module->EintragAuswaehlen();
    EXPECT_EQ(gridNames(right), QStringList{QStringLiteral("Charlie")});
    EXPECT_EQ(selectedRow(right), 0);
    EXPECT_EQ(left.model()->rowCount(), 5);
    EXPECT_EQ(selectedRow(left), module->TableEngines().position());
    EXPECT_EQ(currentName(module->TableEngines()), QStringLiteral("Delta"));
    // Column 0 stays hidden and column 1 visible after the model reset that the move causes.
    EXPECT_FALSE(left.grid()->isColumnHidden(1)) << "the columns survive the reset";
    EXPECT_TRUE(left.grid()->isColumnHidden(0));

    // A walk with the screen updates off: the grid catches up once it is over.
    module->AllesAuswaehlen();
    EXPECT_EQ(left.model()->rowCount(), 0);
    EXPECT_EQ(selectedRow(left), -1);
    EXPECT_EQ(right.model()->rowCount(), 6);
    {
        // While the guard is alive the grid is not updated. It catches up only after the guard
        // ends and queued events are processed.
        pelvaro::catalogue::store::ScreenUpdatesOff off(module->TableEngToSend());
        module->TableEngToSend().last();
    }
    QCoreApplication::processEvents();
    // After the catch-up the right grid selects row 5, where last put the cursor.
    EXPECT_EQ(selectedRow(right), 5);
}

TEST_F(CatalogueListPanelTest, ShowsTheColumnsOfItsKindWithTheirWidths)
{
    // Each kind pairs a list code with the column headers it must show and their widths after a
    // reset, in the same order.
    struct Kind
    {
        int list;
        QStringList columns;
        QList<int> widths;
    };
    const QStringList selection{Name, QStringLiteral("Kategorie"), QStringLiteral("Bewertung"),
                                QStringLiteral("ZuletztRegistriert"),
                                QStringLiteral("CodeFuerFlagge")};
    const QStringList submission{
        Name,
        QStringLiteral("Kategorie"),
        QStringLiteral("Bewertung"),
        QStringLiteral("KostetGeld"),
        QStringLiteral("ZuletztRegistriert"),
        QStringLiteral("CodeFuerFlagge"),
        QStringLiteral("Bemerkung"),
    };
    // Lists 1 and 2 show the five selection columns. Lists 3 and 4 add KostetGeld and Bemerkung,
    // for seven columns with six given widths.
    const Kind kinds[] = {
        {1, selection, {185, 25, 25, 55, 35}},
        {2, selection, {185, 25, 25, 55, 35}},
        {3, submission, {185, 25, 25, 25, 55, 35}},
        {4, submission, {185, 25, 25, 25, 55, 35}},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.list);
        // Each list code names its own view in the module, and the panel is built over that view.
        TableCursor& view = module->view(CatalogueLists::viewName(kind.list));
        CatalogueListPanel panel(ui, view, kind.list);
        // The grid's object name ends in the list code, as in OvcDbTable3.
        EXPECT_EQ(panel.grid()->objectName(), QStringLiteral("OvcDbTable%1").arg(kind.list));
        QStringList shown;
        for (int column = 0; column < panel.model()->columnCount(); ++column)
            if (!panel.grid()->isColumnHidden(column))
                shown << panel.model()->headerData(column, Qt::Horizontal).toString();
        EXPECT_EQ(shown, kind.columns);

        // A width of 300 on column 1 shows that resetColumnWidths puts back the fixed width rather
        // than keeping a user's change.
        panel.grid()->setColumnWidth(1, 300); // as if the user had dragged it
        panel.resetColumnWidths();
        for (int i = 0; i < kind.widths.size(); ++i)
            EXPECT_EQ(panel.grid()->columnWidth(panel.model()->columnOf(kind.columns.at(i))),
                      kind.widths.at(i))
                << kind.columns.at(i).toStdString();
        // The pages of the submission lists leave the rest of their width to the remark.
        if (kind.list >= 3) {
            panel.resize(760, 300);
            panel.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
            EXPECT_GT(
                panel.grid()->columnWidth(panel.model()->columnOf(QStringLiteral("Bemerkung"))),
                300);
        }
    }
}

TEST_F(CatalogueListPanelTest, SearchFieldAndCurrentRowTakeTheLookTheyAreGiven)
{
    CatalogueListPanel panel(ui, module->TableEngines(), 1);
    panel.setCaption(QStringLiteral("Anzahl der nicht ausgewählten Suchdienste: 6"));
    EXPECT_EQ(panel.title(), QStringLiteral("Anzahl der nicht ausgewählten Suchdienste: 6"));

    auto* search = child<QLineEdit>(panel, "SearchEdit1");
    // A disabled search field uses the application's window colour as its base, so it looks greyed
    // out. Enabling it restores the normal base colour.
    panel.setSearchEnabled(false);
    EXPECT_FALSE(search->isEnabled());
    EXPECT_EQ(search->palette().color(QPalette::Disabled, QPalette::Base),
              QApplication::palette().color(QPalette::Window));
    panel.setSearchEnabled(true);
    EXPECT_TRUE(search->isEnabled());
    EXPECT_EQ(search->palette().color(QPalette::Active, QPalette::Base),
              QApplication::palette().color(QPalette::Base));

    // The grid has no focus here, so its current row shows in the colour given.
    panel.resize(400, 300);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    // An active window shows its focus; the application's own notion of it is enough.
    QApplication::setActiveWindow(&panel);
    ASSERT_TRUE(panel.isActiveWindow());
    search->setFocus();
    ASSERT_FALSE(panel.grid()->hasFocus());
    // The sample point is four pixels inside the right edge of row 0, column 1, away from the
    // text, and mapped into panel coordinates because the whole panel is grabbed.
    const QRect row = panel.grid()->visualRect(panel.grid()->model()->index(0, 1));
    const QPoint spot =
        panel.grid()->viewport()->mapTo(&panel, QPoint(row.right() - 4, row.center().y()));
    // Both colours must appear at the sample point while the search field holds focus, so the
    // unfocused current row uses exactly the colour given.
    for (const QColor colour : {QColor(Qt::white), QColor(192, 192, 192)}) {
        panel.setCurrentRowColour(colour);
        EXPECT_EQ(panel.grab().toImage().pixelColor(spot), colour) << colour.name().toStdString();
    }
    panel.grid()->setFocus();
    // The style shades its highlight a little.
    const QColor focused = panel.grab().toImage().pixelColor(spot);
    const QColor highlight = panel.grid()->palette().color(QPalette::Active, QPalette::Highlight);
    EXPECT_LE(std::abs(focused.red() - highlight.red()) +
                  std::abs(focused.green() - highlight.green()) +
                  std::abs(focused.blue() - highlight.blue()),
              6)
        << "with the focus the row has the normal highlight";
}

TEST_F(CatalogueListPanelTest, TellsWhenTheFocusEntersAndLeavesItsFrame)
{
    // The outer line edit gives focus a place outside both panels, so that entering the left panel
    // counts as entering it.
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* outside = new QLineEdit(&window);
    layout->addWidget(outside);
    auto* left = new CatalogueListPanel(ui, module->TableEngines(), 1, &window);
    auto* right = new CatalogueListPanel(ui, module->TableEngToSend(), 2, &window);
    layout->addWidget(left);
    layout->addWidget(right);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(window.isActiveWindow());
    outside->setFocus();
    QSignalSpy leftEntered(left, &CatalogueListPanel::entered);
    QSignalSpy leftLeft(left, &CatalogueListPanel::left);
    QSignalSpy rightEntered(right, &CatalogueListPanel::entered);

    left->grid()->setFocus();
    EXPECT_EQ(leftEntered.count(), 1);
    // Focus moving from the grid to the search field stays inside the same panel, so no left
    // signal is expected.
    child<QLineEdit>(*left, "SearchEdit1")->setFocus();
    EXPECT_EQ(leftLeft.count(), 0) << "still inside the frame";
    // Moving focus to the other panel emits left on the first and entered on the second.
    right->grid()->setFocus();
    EXPECT_EQ(leftLeft.count(), 1);
    EXPECT_EQ(rightEntered.count(), 1);
}

// ---- the details window ----

using DetailsWindowTest = CatalogueListPanelTest;

TEST_F(DetailsWindowTest, ShowsTheCurrentServiceOfTheListAskedFor)
{
    DetailsWindow details(ui);
    EXPECT_EQ(details.objectName(), QStringLiteral("TDetailsZumSuchdienst"));
    EXPECT_EQ(details.windowTitle(), QStringLiteral("Details zum Suchdienst"));
    // The window is expected to open at a fixed size.
    EXPECT_EQ(details.size(), QSize(632, 584));
    const auto label = [&details](const char* name) {
        return child<QLabel>(details, name)->text();
    };

    // In name order row 4 is Echo, whose AufnahmeMax of 14 is expected to give the two-week
    // waiting text.
    module->TableEngines().moveTo(4); // Echo
    details.fill(*module, 1);
    EXPECT_EQ(label("LabelName"), QStringLiteral("Echo"));
    EXPECT_EQ(label("LabelAAnmeldung"), QStringLiteral("Ja"));
    EXPECT_EQ(label("LabelWartezeit"), QStringLiteral("Bis zu 2 Wochen"));
    EXPECT_EQ(label("LabelZuletztRegistriert"),
              QStringLiteral(
                  "Sie haben Ihre aktuelle Web-Site noch nicht bei diesem Suchdienst angemeldet"));
    // Echo has no remark, and an empty remark is shown as a slash.
    EXPECT_EQ(label("LabelBemerkung"), QStringLiteral("/"));
    EXPECT_TRUE(label("OvcURL1").contains(QStringLiteral("Zur Startseite von Echo")));

    // The same service once selected: now it will really be registered.
    module->EintragAuswaehlen();
    ASSERT_EQ(currentName(module->TableEngToSend()), QStringLiteral("Echo"));
    // The same service filled from list 2, the selection list, changes the registration label to
    // its emphasized form.
    details.fill(*module, 2);
    EXPECT_EQ(label("LabelAAnmeldung"), QStringLiteral("Ja!"));

    // Another list code leaves everything as it was.
    module->TableEngines().moveTo(0);
    // List code 0 matches no list, so fill changes nothing and the labels still show Echo.
    details.fill(*module, 0);
    EXPECT_EQ(label("LabelName"), QStringLiteral("Echo"));

    // Shown modally; OK closes it.
    const ModalDriver driver = onModal(
        [](QWidget& modal) { modal.findChild<QPushButton*>(QStringLiteral("OkButton"))->click(); });
    // showFor refills from list 1 before going modal, so the cursor's move to row 0 shows as
    // alpha.
    details.showFor(*module, 1);
    EXPECT_EQ(label("LabelName"), QStringLiteral("alpha"));
    EXPECT_EQ(details.result(), QDialog::Accepted);
}

// The open site's ledger entry for the service, with the addresses an IndexNow endpoint got;
// a service the site was never sent to says so and shows no list.
TEST_F(DetailsWindowTest, ShowsWhatTheOpenSiteSent)
{
    // Marks only engine 4, Echo, with the IndexNow field, so only Echo's ledger entry carries a
    // list of addresses.
    module->setFieldMatching(QStringLiteral("IndexNow"), true, QStringLiteral("Nr = 4"));
    SiteRecord site;
    LedgerEntry sent;
    sent.nr = 4;
    // Times are stored in UTC, and the labels are expected to show them in local time.
    sent.when = QDateTime(QDate(2026, 12, 11), QTime(5, 3, 12)).toUTC();
    sent.outcome = LedgerEntry::Outcome::TooManyRequests;
    sent.statusCode = 429;
    sent.notBefore = QDateTime(QDate(2026, 12, 11), QTime(6, 0, 0)).toUTC();
    // Ten thousand addresses test the list view at size and the thousands separator in the count
    // label.
    for (int i = 0; i < 10'000; ++i)
        sent.addresses.append(QStringLiteral("https://www.example.org/seite-%1.html").arg(i));
    site.ledger.record(sent);
    // The lambda captures this pointer by reference, so setting it to null later changes what the
    // window sees without a new source.
    const SiteRecord* open = &site;

    DetailsWindow details(ui);
    details.setSiteSource([&open] { return open; });
    details.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&details));
    const auto label = [&details](const char* name) {
        return child<QLabel>(details, name)->text();
    };
    auto* list = child<QListView>(details, "AddressList");

    module->TableEngines().moveTo(4); // Echo
    details.fill(*module, 1);
    EXPECT_EQ(label("LabelName"), QStringLiteral("Echo"));
    EXPECT_EQ(label("LabelLetzteAnmeldung"), QStringLiteral("11.12.2026 05:03:12"));
    EXPECT_EQ(
        label("LabelErgebnis"),
        QStringLiteral("zu viele Anfragen – nächster Versuch frühestens 11.12.2026 06:00:00"));
    EXPECT_EQ(label("LabelAntwort"), QStringLiteral("Status 429"));
    // The count label uses a dot as thousands separator, for 10.000.
    EXPECT_EQ(label("LabelAdressen"), QStringLiteral("10.000 Adressen übermittelt"));
    EXPECT_TRUE(list->isVisible());
    ASSERT_EQ(list->model()->rowCount(), 10'000);
    EXPECT_EQ(list->model()->index(9'999, 0).data().toString(),
              QStringLiteral("https://www.example.org/seite-9999.html"));
    // The links below do not move up or down with the list.
    details.layout()->activate();
    const int linkAt = child<QLabel>(details, "OvcURL1")->y();

    module->TableEngines().moveTo(0); // alpha, never sent
    details.fill(*module, 1);
    // alpha has no ledger entry, so the result labels clear and the address list hides and
    // empties.
    EXPECT_EQ(label("LabelLetzteAnmeldung"), QStringLiteral("Noch nicht angemeldet."));
    EXPECT_EQ(label("LabelErgebnis"), QString());
    EXPECT_EQ(label("LabelAdressen"), QString());
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(list->model()->rowCount(), 0);
    details.layout()->activate();
    // The link sits at the same height whether the address list is shown or hidden.
    EXPECT_EQ(child<QLabel>(details, "OvcURL1")->y(), linkAt);

    // No site open: nothing is known to be sent.
    open = nullptr;
    module->TableEngines().moveTo(4);
    details.fill(*module, 1);
    EXPECT_EQ(label("LabelLetzteAnmeldung"), QStringLiteral("Noch nicht angemeldet."));
}

// A door whose browser never starts.
class NoBrowser : public ScriptedUiServices
{
public:
    // Records the URL through the base class and then reports that no browser started.
    bool openUrl(const QUrl& url) override
    {
        ScriptedUiServices::openUrl(url);
        return false;
    }
};

TEST_F(DetailsWindowTest, LinksOpenTheirAddressThroughTheDoor)
{
    const auto clickLink = [](QLabel* link) {
        // Clicks the centre of the link label, which is expected to open its address through the
        // window's services object.
        QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
    };
    DetailsWindow details(ui);
    details.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&details));

    // alpha has a home page and a registration page of its own, so the first two opened URLs are
    // alpha's pages.
    module->TableEngines().moveTo(0); // alpha, with pages of its own
    details.fill(*module, 1);
    clickLink(child<QLabel>(details, "OvcURL1"));
    clickLink(child<QLabel>(details, "OvcURL2"));
    // Echo has neither page, so its links fall back to the product home and demo pages.
    module->TableEngines().moveTo(4); // Echo, without
    details.fill(*module, 1);
    clickLink(child<QLabel>(details, "OvcURL1"));
    clickLink(child<QLabel>(details, "OvcURL2"));
    EXPECT_EQ(ui.openedUrls(), (std::vector<QUrl>{
                                   QUrl(QStringLiteral("http://www.dienst2.example/")),
                                   QUrl(QStringLiteral("http://www.dienst2.example/anmelden")),
                                   QUrl(EngineDetails::productHomePage()),
                                   QUrl(EngineDetails::productDemoPage()),
                               }));
    // No beeps are expected, since every link opened.
    EXPECT_EQ(ui.beeps(), 0);

    NoBrowser failing;
    // A second window over the failing services shows what happens when opening fails.
    DetailsWindow other(failing);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    other.fill(*module, 1);
    clickLink(child<QLabel>(other, "OvcURL1"));
    // The URL is still attempted exactly once, and the user gets the no-browser message for that
    // URL.
    EXPECT_EQ(failing.openedUrls().size(), 1u);
    EXPECT_EQ(failing.messageTexts(),
              QStringList{pelvaro::base::UiServices::noBrowserText(failing.openedUrls().front())})
        << "a browser that does not start is told";
}

} // namespace
