/*
 * Tests the modal filter box over a sample catalogue. Each test installs the catalogue and opens a
 * data module on it, then calls run(), which registers a driver that acts on the box once it shows
 * and then blocks in TFilterBox::execute. Inside that callback the tests find controls by object
 * name, click them and read the two status panels. After execute returns, they check the selection
 * counters, the Ausgewaehlt column, what ScriptedUiServices recorded and the settings file.
 * Expected counts come from plain SQL, and because criteria and settings live in the fixture, a
 * second run in one test sees what the first left.
 */
#include "catalogue/ui/TFilterBox.h"

#include "catalogue/FilterCriteria.h"
#include "catalogue/TDataModule1.h"
#include "site/SiteRecord.h"

#include "CatalogueFixture.h"
#include "ModalDriver.h"
#include "ScriptedUiServices.h"
#include "TestDirs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QStyleOptionViewItem>
#include <QTest>

#include <gtest/gtest.h>

#include "CatalogueRows.h"

#include <functional>
#include <memory>

using pelvaro::catalogue::FilterCriteria;
using pelvaro::catalogue::SelectionCounters;
using pelvaro::catalogue::TDataModule1;
using pelvaro::catalogue::ui::TFilterBox;
using pelvaro::test::LeftOpen;
using pelvaro::test::ModalDriver;
using pelvaro::test::ModalWait;
using pelvaro::test::onModal;
using pelvaro::test::ScriptedUiServices;
using pelvaro::test::TestDirs;

namespace {

// The box over the sample catalogue (604 entries, none selected), opened the way the
// toolbar opens it and worked by object name while it runs modally.
class FilterBoxTest : public testing::Test
{
protected:
    void SetUp() override
    {
        settings = TestDirs::settingsFile();
        const QString data = TestDirs::programDir() + QStringLiteral("/daten");
        // The catalogue must be in the data directory before open() reads it.
        pelvaro::test::installSampleCatalogue(data);
        // The module gets the same scripted services that run() hands to execute, so waits and
        // errors from both land in one record.
        module = std::make_unique<TDataModule1>(ui);
        // An assert in SetUp ends the test here, so no test body runs against a module that failed
        // to open.
        ASSERT_TRUE(module->open(data, QString()));
    }

    // Runs the box and lets work() use it; a box work() left open is cancelled.
    bool run(const std::function<void(TFilterBox&)>& work,
             pelvaro::catalogue::FilterSession::SiteSource siteSource = {})
    {
        // The driver is set up first because execute does not return until the box closes; work
        // runs from inside that modal loop.
        const ModalDriver driver =
            onModal<TFilterBox>(work, ModalWait().leftOpen(LeftOpen::Closed));
        const bool applied =
            TFilterBox::execute(ui, *module, criteria, settings, nullptr, std::move(siteSource));
        // Without this, a box that never opened would pass every test, since none of work's
        // expectations would run.
        EXPECT_TRUE(driver.seen());
        return applied;
    }

    template <typename T> static T* control(const QWidget& box, const char* name)
    {
        // A missing control is reported by its name as a non-fatal failure, and nullptr is still
        // returned to the caller.
        T* found = box.findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Clicks a check box on its box: the caption is shorter than the row it sits in.
    static void tick(QCheckBox* check)
    {
        // Six pixels in from the left edge and halfway down lands on the indicator, which sits at
        // the left of the check box.
        QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(6, check->height() / 2));
    }
    static QString panel(const QWidget& box, int number)
    {
        // Number 1 reads StatusPanel1; any other number reads StatusPanel2.
        return control<QLabel>(box, number == 1 ? "StatusPanel1" : "StatusPanel2")->text();
    }
    static QString countText(qsizetype count)
    {
        // For example, countText(604) gives the text the second panel shows when nothing is
        // filtered.
        return QStringLiteral("Anz. passender Datensätze: %1").arg(count);
    }
    // Counted in SQL, past every view and past the filter language under test.
    qsizetype rowsWhere(const char* condition)
    {
        // The condition is pasted into the SQL text, so callers pass whole expressions such as
        // "Bewertung > 1".
        auto query = module->database().prepare(
            QStringLiteral("SELECT COUNT(*) FROM dba WHERE %1").arg(QString::fromUtf8(condition)));
        // COUNT(*) yields a single row; one step reaches it, and column 0 holds the count.
        query.step();
        return qsizetype(query.columnInt64(0));
    }

    // Where the list draws an item's check box, and its name.
    static QPoint itemPart(QListWidget* list, int row, QStyle::SubElement part)
    {
        // Builds the option the list's delegate would paint with, so that subElementRect gives the
        // same geometry the user sees.
        QStyleOptionViewItem option;
        option.initFrom(list->viewport());
        option.rect = list->visualItemRect(list->item(row));
        // Declaring check indicator, text and icon together makes the style lay out all three,
        // which places the text after the icon.
        option.features = QStyleOptionViewItem::HasCheckIndicator |
                          QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
        option.decorationSize = list->iconSize();
        option.decorationPosition = QStyleOptionViewItem::Left;
        option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        option.text = list->item(row)->text();
        option.icon = list->item(row)->icon();
        option.widget = list;
        // The centre of the rect is where the tests click.
        return list->style()->subElementRect(part, &option, list).center();
    }

    ScriptedUiServices ui;
    std::unique_ptr<TDataModule1> module;
    // Kept across runs within a test, which is how a later opening sees earlier ticks.
    FilterCriteria criteria;
    QString settings;
};

TEST_F(FilterBoxTest, TicksCountAtOnceAndOkSelectsWhatPasses)
{
    // Taken before the box changes anything, as the expected count for the Top-100 tick.
    const qsizetype top = rowsWhere("Bewertung > 1");
    const bool applied = run([&](TFilterBox& box) {
        EXPECT_EQ(box.windowTitle(), QStringLiteral("Filter"));
        EXPECT_TRUE(box.isModal());
        EXPECT_TRUE(box.windowFlags() & Qt::WindowStaysOnTopHint);
        const struct
        {
            const char* name;
            const char* caption;
        } boxes[] = {
            {"DirectoriesChkBox", "Verzeichnisse"},
            {"SpiderEnginesChkBox", "Suchmaschinen"},
            {"OtherChkBox", "Sonstige"},
            {"NurFehlerhafteRegChkBox",
             "Nur Suchdienste, bei denen noch keine (erfolgreiche) Registrierung erfolgt ist"},
            {"NurAusstehendeChkBox", "nur geänderte/noch nicht angenommene"},
            {"NurTop100ChkBox", "Nur Top-100 Suchmaschinen und Verzeichnisse"},
            {"AbDatumChkBox", "Nur Suchdienste, bei denen Ihre Web-Site vor dem "},
            {"LaenderBegrenzungChkBox", "Länder filtern (Sie müssen dieses Kontrollfeld "
                                        "markieren, um Länder auswählen zu können)"},
        };
        // Every check box starts unticked and carries its exact caption.
        for (const auto& b : boxes) {
            const QCheckBox* check = control<QCheckBox>(box, b.name);
            EXPECT_EQ(check->text(), QString::fromUtf8(b.caption)) << b.name;
            EXPECT_FALSE(check->isChecked()) << b.name;
        }
        const auto* kinds = control<QGroupBox>(box, "KindsGroupBox");
        EXPECT_EQ(kinds->title(), QStringLiteral("Typen"));
        EXPECT_EQ(control<QCheckBox>(box, "OtherChkBox")->parentWidget(), kinds);
        const auto* picker = control<QDateEdit>(box, "DateTimePicker1");
        // The date starts at 1 January 1999 when no saved value exists.
        EXPECT_EQ(picker->date(), QDate(1999, 1, 1));
        EXPECT_TRUE(picker->calendarPopup());

        EXPECT_EQ(panel(box, 1), QStringLiteral("Kein Filter"));
        EXPECT_EQ(panel(box, 2), countText(604));
        // Ticking updates both panels at once, before OK, and the count equals the SQL count.
        tick(control<QCheckBox>(box, "NurTop100ChkBox"));
        EXPECT_EQ(panel(box, 1), QStringLiteral("Filter aktiv"));
        EXPECT_EQ(panel(box, 2), countText(top));
        // No wait notice appears while the box counts live; the notice is used only on OK, as
        // checked afterwards.
        EXPECT_EQ(ui.waitNoticesOpened(), 0);
        control<QPushButton>(box, "OkButton")->click();
    });
    EXPECT_TRUE(applied);
    EXPECT_EQ(ui.lastWaitText(), QStringLiteral("Tabelle wird neu sortiert, bitte warten ..."));
    // The wait notice has been closed again by the time execute returns.
    EXPECT_FALSE(ui.waitNoticeShown());
    EXPECT_FALSE(module->TableFilter().isOpen());
    EXPECT_EQ(module->counters().AnzAusgewaehlt, top);
    // The selected rows are exactly the passing rows, not merely as many.
    EXPECT_EQ(rowsWhere("IFNULL(Ausgewaehlt, 0) <> 0 AND Bewertung > 1"), top);
    const QSettings file(settings, QSettings::IniFormat);
    // The tick is stored as 1 under the FilterOptionen/TFilterBox group of the INI file.
    EXPECT_EQ(file.value(QStringLiteral("FilterOptionen/TFilterBox/NurTop100ChkBox")).toInt(), 1);
}

// The open site reaches the box of pending services: only what its ledger does not have as
// accepted passes, and OK selects exactly that.
TEST_F(FilterBoxTest, PendingBoxReadsTheOpenSite)
{
    using pelvaro::site::LedgerEntry;
    using pelvaro::site::SubmissionLedger;
    pelvaro::site::SiteRecord site;
    site.TitleEdit = QStringLiteral("Bäckerei Sommer");
    for (const TDataModule1::StoreRow& row :
         module->readRowsMatching({QStringLiteral("Nr"), QStringLiteral("IndexNow")})) {
        LedgerEntry entry;
        entry.nr = row.values[0].toInt();
        // Each Nr divisible by 100 is recorded as failed, and every other row as accepted, so only
        // the failed ones count as pending.
        entry.outcome =
            entry.nr % 100 == 0 ? LedgerEntry::Outcome::Failed : LedgerEntry::Outcome::Accepted;
        // The fingerprint kind follows the row's IndexNow column.
        entry.fingerprint = row.values[1].toBool() ? SubmissionLedger::indexNowFingerprint(site)
                                                   : SubmissionLedger::siteFingerprint(site);
        site.ledger.record(entry);
    }
    const qsizetype failed = rowsWhere("Nr % 100 = 0");
    // Guards against a catalogue with no such rows, which would make the checks below pass
    // trivially.
    ASSERT_GT(failed, 0);
    const bool applied = run(
        [&](TFilterBox& box) {
            tick(control<QCheckBox>(box, "NurAusstehendeChkBox"));
            EXPECT_EQ(panel(box, 1), QStringLiteral("Filter aktiv"));
            EXPECT_EQ(panel(box, 2), countText(failed));
            control<QPushButton>(box, "OkButton")->click();
        },
        [&site] { return &site; });
    EXPECT_TRUE(applied);
    EXPECT_EQ(module->counters().AnzAusgewaehlt, failed);
    EXPECT_EQ(rowsWhere("IFNULL(Ausgewaehlt, 0) <> 0 AND Nr % 100 = 0"), failed);
}

TEST_F(FilterBoxTest, CountryListFollowsItsBoxAndTicksOnlyByTheBox)
{
    const char* const names[] = {
        "Unbekannt",      "Großbritannien",   "Südafrika",    "Rußland",
        "Italien",        "Spanien",          "Zypern",       "Canada",
        "Österreich",     "Belgien",          "Japan",        "Indien",
        "Schweiz",        "Schweden",         "Australien",   "USA",
        "Frankreich",     "Deutschland",      "Griechenland", "Neuseeland",
        "Brasilien",      "Norwegen",         "Island",       "Finnland",
        "Dänemark",       "Tschechoslowakei", "China",        "Niederlande",
        "Sonstige Länder"};
    run([&](TFilterBox& box) {
        auto* list = control<QListWidget>(box, "LaenderListeChkBox");
        ASSERT_EQ(list->count(), 29);
        // The row index is the flag code; row 17 is compared with CodeFuerFlagge = 17 below.
        for (int code = 0; code < list->count(); ++code) {
            EXPECT_EQ(list->item(code)->text(), QString::fromUtf8(names[code]));
            EXPECT_FALSE(list->item(code)->icon().isNull()) << code;
            EXPECT_EQ(list->visualItemRect(list->item(code)).height(), 30) << code;
        }
        // Four columns, filled top to bottom in code order.
        const auto column = [list](int code) { return list->visualItemRect(list->item(code)).x(); };
        // Codes 0 to 7 share the first column and 8 starts the next, so columns hold eight
        // entries; 24 to 28 fill the last.
        EXPECT_EQ(column(7), column(0));
        EXPECT_GT(column(8), column(7));
        EXPECT_GT(column(24), column(16));
        EXPECT_EQ(column(28), column(24));
        // The last entry is fully visible without scrolling.
        EXPECT_TRUE(list->rect().contains(list->visualItemRect(list->item(28))));

        // The list stays disabled until its limiting box is ticked, and it is drawn grey on the
        // window colour.
        EXPECT_FALSE(list->isEnabled());
        EXPECT_EQ(list->palette().color(QPalette::Disabled, QPalette::Text), QColor(192, 192, 192));
        EXPECT_EQ(list->palette().color(QPalette::Base), list->palette().color(QPalette::Window));

        auto* limit = control<QCheckBox>(box, "LaenderBegrenzungChkBox");
        tick(limit);
        EXPECT_TRUE(list->isEnabled());
        // Enabling the list alone filters nothing while no country is ticked.
        EXPECT_EQ(panel(box, 1), QStringLiteral("Kein Filter"));

        // A click on the name must not tick the entry; only the indicator does.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          itemPart(list, 17, QStyle::SE_ItemViewItemText));
        EXPECT_EQ(list->item(17)->checkState(), Qt::Unchecked) << "a name ticks nothing";
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          itemPart(list, 17, QStyle::SE_ItemViewItemCheckIndicator));
        EXPECT_EQ(list->item(17)->checkState(), Qt::Checked);
        EXPECT_EQ(panel(box, 1), QStringLiteral("Filter aktiv"));
        EXPECT_EQ(panel(box, 2), countText(rowsWhere("CodeFuerFlagge = 17")));

        // Unticking the limit disables the list and drops the country filter, but keeps the
        // country's own tick.
        tick(limit);
        EXPECT_FALSE(list->isEnabled());
        EXPECT_EQ(list->item(17)->checkState(), Qt::Checked);
        EXPECT_EQ(panel(box, 1), QStringLiteral("Kein Filter"));
        EXPECT_EQ(panel(box, 2), countText(604));
    });
}

TEST_F(FilterBoxTest, HelpAndCancelKeepSelectionAndTicksForTheNextOpening)
{
    // The predicate marks 20 rows as selected, which is the count checked after cancelling.
    module->setFieldOfRows(
        QStringLiteral("Ausgewaehlt"), true,
        pelvaro::test::rowsWhere(*module, [](qint64 r, int) { return r <= 20; }));
    module->recount();
    const SelectionCounters before = module->counters();
    const bool applied = run([&](TFilterBox& box) {
        control<QPushButton>(box, "HelpButton")->click();
        ASSERT_FALSE(ui.shown().empty());
        EXPECT_EQ(ui.shown().back().kind, ScriptedUiServices::Shown::Kind::Help);
        // Help opens context 9 and leaves the box open.
        EXPECT_EQ(ui.shown().back().helpContext, 9);
        EXPECT_TRUE(box.isVisible());

        control<QCheckBox>(box, "DirectoriesChkBox")->click();
        // The date is set before AbDatumChkBox is ticked.
        control<QDateEdit>(box, "DateTimePicker1")->setDate(QDate(2024, 3, 15));
        control<QCheckBox>(box, "AbDatumChkBox")->click();
        control<QPushButton>(box, "CancelButton")->click();
    });
    EXPECT_FALSE(applied);
    // Cancelling leaves the counters and the earlier selection untouched.
    EXPECT_EQ(module->counters(), before);
    EXPECT_EQ(rowsWhere("IFNULL(Ausgewaehlt, 0) <> 0"), 20);
    EXPECT_FALSE(module->TableFilter().isOpen());

    // Closing the window is a cancel too; the ticks and the date are back in the meantime.
    const bool again = run([&](TFilterBox& box) {
        EXPECT_TRUE(control<QCheckBox>(box, "DirectoriesChkBox")->isChecked());
        EXPECT_TRUE(control<QCheckBox>(box, "AbDatumChkBox")->isChecked());
        EXPECT_EQ(control<QDateEdit>(box, "DateTimePicker1")->date(), QDate(2024, 3, 15));
        EXPECT_EQ(panel(box, 1), QStringLiteral("Filter aktiv"));
        box.close();
    });
    EXPECT_FALSE(again);
    // The closed box still left its criteria behind: the directory category and the date bound.
    EXPECT_EQ(criteria.expression(),
              QStringLiteral("((Kategorie = 'V')) and (ZuletztRegistriert <=  '15.03.2024')"));
    EXPECT_EQ(rowsWhere("IFNULL(Ausgewaehlt, 0) <> 0"), 20);
}

TEST_F(FilterBoxTest, AFailingOkReachesTheErrorDisplayAndStillCleansUp)
{
    const bool applied = run([&](TFilterBox& box) {
        control<QCheckBox>(box, "NurTop100ChkBox")->click();
        // Something else closed the view behind the box's back.
        module->TableFilter().close();
        control<QPushButton>(box, "OkButton")->click();
        // The box closes even though applying failed.
        EXPECT_FALSE(box.isVisible());
    });
    EXPECT_FALSE(applied);
    // Exactly two things were shown, in order: the wait notice, then the error.
    ASSERT_EQ(ui.shown().size(), 2u);
    EXPECT_EQ(ui.shown().at(0).kind, ScriptedUiServices::Shown::Kind::WaitNotice);
    EXPECT_EQ(ui.shown().at(1).kind, ScriptedUiServices::Shown::Kind::GeneralError);
    EXPECT_EQ(ui.shown().at(1).text, QStringLiteral("Die Sicht TableFilter ist nicht geöffnet."));
    // The wait notice is closed again after the failure.
    EXPECT_FALSE(ui.waitNoticeShown());
    EXPECT_FALSE(module->TableFilter().isOpen());
    // Nothing was selected by the failed apply.
    EXPECT_EQ(module->counters().AnzAusgewaehlt, 0);
}

} // namespace
