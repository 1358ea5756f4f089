/*
 * Tests FilterSession, which ties a FilterCriteria to TDataModule1's TableFilter view and to a
 * settings file. Clicking boxes, ticking countries and moving the picker date rewrite the criteria
 * and the view filter together, while count() and statusText() read the view. apply() turns the
 * filtered view into the Ausgewaehlt column and the counters, and save(), load() and the
 * constructor carry the ticks through an INI group. The fixture works on the sample catalogue in a
 * real file and finds the expected rows by SQL straight from table dba. The pending case adds a
 * site source whose ledger sets Ausstehend before counting and before selecting.
 */
#include "catalogue/FilterSession.h"

#include "base/DayNumber.h"
#include "catalogue/TDataModule1.h"
#include "site/SiteRecord.h"

#include "CatalogueFixture.h"
#include "ScriptedUiServices.h"
#include "TestDirs.h"

#include <QSettings>

#include <gtest/gtest.h>

#include "CatalogueRows.h"

#include <memory>

using pelvaro::base::DayNumber;
using pelvaro::catalogue::FilterCriteria;
using pelvaro::catalogue::FilterSession;
using pelvaro::catalogue::SelectionCounters;
using pelvaro::catalogue::TDataModule1;
using pelvaro::site::LedgerEntry;
using pelvaro::site::SiteRecord;
using pelvaro::site::SubmissionLedger;
using pelvaro::test::ScriptedUiServices;
using pelvaro::test::TestDirs;

namespace {

// The sample catalogue (604 entries, none selected, none registered yet) in a real file.
class FilterSessionTest : public testing::Test
{
protected:
    // Each test gets a new TDataModule1 on the catalogue installSampleCatalogue has just written.
    // The ASSERT ends the test at once if the file will not open.
    void SetUp() override
    {
        settings = TestDirs::settingsFile();
        const QString data = TestDirs::programDir() + QStringLiteral("/daten");
        pelvaro::test::installSampleCatalogue(data);
        module = std::make_unique<TDataModule1>(ui);
        ASSERT_TRUE(module->open(data, QString()));
    }

    // The session works on the fixture's own criteria, so tests can read the criteria after the
    // session has changed them. Destroying the session closes TableFilter again.
    std::unique_ptr<FilterSession> open()
    {
        return std::make_unique<FilterSession>(ui, *module, criteria, settings);
    }
    // The store positions of the entries that meet an SQL condition, read past every view
    // and past the filter language under test.
    QList<qint64> rowsWhere(const char* condition)
    {
        // The condition is pasted into the SQL text as it stands. Rows come back in ascending
        // rowid, the same order selectedRows uses, so the two lists compare directly.
        QList<qint64> rows;
        auto query = module->database().prepare(
            QStringLiteral("SELECT rowid FROM dba WHERE %1 ORDER BY rowid")
                .arg(QString::fromUtf8(condition)));
        while (query.step())
            rows << query.columnInt64(0);
        return rows;
    }
    // IFNULL makes a row with no value count as not selected.
    QList<qint64> selectedRows() { return rowsWhere("IFNULL(Ausgewaehlt, 0) <> 0"); }
    // Writes raw text under the session's group, so tests can plant values that save() itself
    // would not write.
    void writeSetting(const QString& key, const QString& value)
    {
        QSettings file(settings, QSettings::IniFormat);
        file.setValue(FilterSession::settingsGroup() + QLatin1Char('/') + key, value);
    }

    ScriptedUiServices ui;
    std::unique_ptr<TDataModule1> module;
    FilterCriteria criteria;
    QString settings;
};

TEST_F(FilterSessionTest, NothingTickedCountsEveryEntryAndOkSelectsNone)
{
    // Everything is selected first, so an empty selection after apply shows that OK also clears
    // what was selected before.
    module->AllesAuswaehlen();
    {
        const auto session = open();
        EXPECT_TRUE(module->TableFilter().isOpen());
        EXPECT_EQ(session->statusText(), QStringLiteral("Kein Filter"));
        // With nothing ticked, the view carries the placeholder text but filtering is off, so it
        // counts all 604 entries.
        EXPECT_EQ(session->countText(), QStringLiteral("Anz. passender Datensätze: 604"));
        EXPECT_EQ(module->TableFilter().filter(), QStringLiteral("(Kategorie = 'X')"));
        EXPECT_FALSE(module->TableFilter().filtered());

        session->apply();
        // apply puts up the wait notice with this text, and it is down again by the time apply
        // returns.
        EXPECT_EQ(ui.lastWaitText(), QStringLiteral("Tabelle wird neu sortiert, bitte warten ..."));
        EXPECT_FALSE(ui.waitNoticeShown());
    }
    // Leaving the block destroys the session, and with it the view is closed.
    EXPECT_FALSE(module->TableFilter().isOpen());
    EXPECT_TRUE(selectedRows().isEmpty());
    EXPECT_EQ(module->counters(), (SelectionCounters{604, 0, 0, 0}));
}

struct SelectCase
{
    const char* name;
    std::vector<FilterCriteria::Criterion> clicked;
    std::vector<int> countries;
    const char* passing; // SQL over table dba
};

class FilterSessionSelects : public FilterSessionTest,
                             public testing::WithParamInterface<SelectCase>
{
};

// What the status bar counts is what OK then selects, and nothing else stays selected.
TEST_P(FilterSessionSelects, OkSelectsExactlyWhatTheStatusCounts)
{
    const SelectCase& c = GetParam();
    // The expected rows come from plain SQL, not from the filter language under test.
    const QList<qint64> passing = rowsWhere(c.passing);
    // A case that passes all or nothing would prove little.
    ASSERT_GT(passing.size(), 0);
    ASSERT_LT(passing.size(), 604);
    // Every third rowid is selected beforehand. Some of these fall outside the passing set, so
    // apply must also clear selections, not only add them.
    module->setFieldOfRows(
        QStringLiteral("Ausgewaehlt"), true,
        pelvaro::test::rowsWhere(*module, [](qint64 r, int) { return r % 3 == 0; }));
    // recount brings the counters in line with the column written just before.
    module->recount();

    const auto session = open();
    for (const FilterCriteria::Criterion box : c.clicked)
        session->click(box, true);
    for (const int code : c.countries)
        session->setCountryTicked(code, true);
    EXPECT_EQ(session->statusText(), QStringLiteral("Filter aktiv"));
    EXPECT_EQ(session->count(), passing.size());

    session->apply();
    // Exact equality shows both halves: every passing row is selected, and each row selected
    // beforehand that does not pass has been cleared.
    EXPECT_EQ(selectedRows(), passing);
    EXPECT_EQ(module->counters().AnzAusgewaehlt, passing.size());
    EXPECT_EQ(module->counters().AnzNichtAusgewaehlt, 604 - passing.size());
}

// CodeFuerFlagge differs in case from the CodefuerFlagge of the filter text; SQLite matches column
// names without regard to case.
INSTANTIATE_TEST_SUITE_P(
    Cases, FilterSessionSelects,
    testing::Values(SelectCase{"TopOnly", {FilterCriteria::Top100}, {}, "Bewertung IN (2, 3, 4)"},
                    SelectCase{"EveryKindButOther",
                               {FilterCriteria::Directories, FilterCriteria::SpiderEngines},
                               {},
                               "Kategorie IN ('V', 'S')"},
                    SelectCase{"OtherAmongTopNotRegistered",
                               {FilterCriteria::Other, FilterCriteria::Top100,
                                FilterCriteria::NotRegistered},
                               {},
                               "Kategorie = 'A' AND Bewertung > 1 AND ZuletztRegistriert IS NULL"},
                    SelectCase{"TwoCountries",
                               {FilterCriteria::LimitCountries},
                               {0, 17},
                               "CodeFuerFlagge IN (0, 17)"}),
    [](const auto& info) { return std::string(info.param.name); });

// The three kinds together cover the whole sample catalogue, so every entry passes.
TEST_F(FilterSessionTest, AllThreeKindsSelectEveryEntryOfThem)
{
    const auto session = open();
    for (const FilterCriteria::Criterion kind :
         {FilterCriteria::Directories, FilterCriteria::SpiderEngines, FilterCriteria::Other})
        session->click(kind, true);
    // Filtering stays on even though the three kinds between them match every entry.
    EXPECT_EQ(module->TableFilter().filter(),
              QStringLiteral("((Kategorie = 'V') or (Kategorie = 'S') or (Kategorie = 'A'))"));
    EXPECT_TRUE(module->TableFilter().filtered());
    session->apply();
    EXPECT_EQ(selectedRows(), rowsWhere("Kategorie IN ('V', 'S', 'A')"));
    // All 604 pass, so every entry of the sample carries one of the three kinds.
    EXPECT_EQ(module->counters().AnzAusgewaehlt, 604);
}

TEST_F(FilterSessionTest, CountriesCountOnlyWhileTheirBoxIsTicked)
{
    const auto session = open();
    EXPECT_FALSE(session->countriesEnabled());
    // A country ticked while its box is off changes neither the filter nor the status.
    session->setCountryTicked(17, true);
    EXPECT_EQ(session->statusText(), QStringLiteral("Kein Filter"));

    session->click(FilterCriteria::LimitCountries, true);
    EXPECT_TRUE(session->countriesEnabled());
    EXPECT_EQ(session->count(), rowsWhere("CodeFuerFlagge = 17").size());

    session->setCountryTicked(17, false);
    // The box with no country ticked adds nothing.
    EXPECT_EQ(criteria.expression(), QString());
    EXPECT_EQ(session->statusText(), QStringLiteral("Kein Filter"));
    EXPECT_EQ(session->count(), 604);

    session->setCountryTicked(3, true);
    // Unticking the box turns the country part off but keeps the tick on country 3 for the next
    // time the box is ticked.
    session->click(FilterCriteria::LimitCountries, false);
    EXPECT_FALSE(session->countriesEnabled());
    EXPECT_TRUE(session->isCountryTicked(3));
    EXPECT_EQ(session->count(), 604);
}

TEST_F(FilterSessionTest, ThePickersDateCountsOnlyWhenTheBoxIsClicked)
{
    // Ten entries registered in 2020, five more in 2024.
    module->setFieldOfRows(
        QStringLiteral("ZuletztRegistriert"), DayNumber::fromDate(QDate(2020, 6, 1)),
        pelvaro::test::rowsWhere(*module, [](qint64 r, int) { return r <= 10; }));
    module->setFieldOfRows(
        QStringLiteral("ZuletztRegistriert"), DayNumber::fromDate(QDate(2024, 6, 1)),
        pelvaro::test::rowsWhere(*module, [](qint64 r, int) { return r > 10 && r <= 15; }));
    const auto session = open();
    session->setPickerDate(QDate(2021, 1, 1));
    session->click(FilterCriteria::RegisteredBefore, true);
    EXPECT_EQ(module->TableFilter().filter(),
              QStringLiteral("(ZuletztRegistriert <=  '01.01.2021')"));
    // Only the ten 2020 entries count. Entries with no registration date do not pass the <=
    // comparison.
    EXPECT_EQ(session->count(), 10);

    // Moving the picker after the click does not reach the criteria. The criterion keeps the date
    // it was clicked with, and the count stays 10.
    session->setPickerDate(QDate(2025, 1, 1));
    EXPECT_EQ(criteria.filterDate(), QDate(2021, 1, 1));
    EXPECT_EQ(session->count(), 10);
    session->setPickerDate(QDate());
    // An invalid date is ignored by the picker, which keeps 2025.
    EXPECT_EQ(session->pickerDate(), QDate(2025, 1, 1)) << "no date is no date to keep";

    session->click(FilterCriteria::RegisteredBefore, false);
    // Clicking the box again takes the picker's current date, 01.01.2025. The 2024 entries now
    // pass as well: 10 + 5 = 15.
    session->click(FilterCriteria::RegisteredBefore, true);
    EXPECT_EQ(session->count(), 15);
}

TEST_F(FilterSessionTest, CancelLeavesTheSelectionButKeepsTheTicks)
{
    // Rowids 1 to 20 are marked selected.
    module->setFieldOfRows(
        QStringLiteral("Ausgewaehlt"), true,
        pelvaro::test::rowsWhere(*module, [](qint64 r, int) { return r <= 20; }));
    module->recount();
    const SelectionCounters before = module->counters();
    const QList<qint64> selected = selectedRows();
    {
        const auto session = open();
        session->click(FilterCriteria::Top100, true);
        session->click(FilterCriteria::Directories, true);
        // save writes the ticks, but without apply the session ends as a cancel.
        session->save();
    }
    // The counters are unchanged, and a recount from the file gives the same values, so nothing
    // reached the Ausgewaehlt column.
    EXPECT_EQ(module->counters(), before);
    module->recount();
    EXPECT_EQ(module->counters(), before);
    EXPECT_EQ(selectedRows(), selected);

    // The criteria outlive the session, so a session opened on them again shows the ticks and
    // filters with them at once.
    EXPECT_EQ(criteria.bits(), FilterCriteria::Top100 | FilterCriteria::Directories);
    const auto again = open();
    EXPECT_TRUE(again->isTicked(FilterCriteria::Top100));
    EXPECT_TRUE(again->isTicked(FilterCriteria::Directories));
    // A kind and Top100 are combined with and.
    EXPECT_EQ(again->count(), rowsWhere("Kategorie = 'V' AND Bewertung > 1").size());
}

// A restored date box takes the restored picker date, and the country part is made from the
// restored country ticks: what the box shows is what it filters with.
TEST_F(FilterSessionTest, TheTicksComeBackFromTheSettingsFile)
{
    FilterSession::State saved;
    {
        const auto session = open();
        session->setPickerDate(QDate(2024, 3, 15));
        session->click(FilterCriteria::RegisteredBefore, true);
        session->click(FilterCriteria::LimitCountries, true);
        session->setCountryTicked(0, true);
        session->setCountryTicked(17, true);
        // Moved after the click: the criterion still has 15 March.
        session->setPickerDate(QDate(2025, 5, 5));
        EXPECT_TRUE(session->save());
        saved = session->state();
    }
    {
        const QSettings file(settings, QSettings::IniFormat);
        // The keys sit under FilterOptionen/TFilterBox/. Boxes are stored as 1 or 0, the date as
        // dd.MM.yyyy, and each country as LaenderListeChkBox/ followed by its code.
        const auto value = [&file](const char* key) {
            return file.value(QStringLiteral("FilterOptionen/TFilterBox/") + QLatin1String(key))
                .toString();
        };
        EXPECT_EQ(value("AbDatumChkBox"), QStringLiteral("1"));
        EXPECT_EQ(value("LaenderBegrenzungChkBox"), QStringLiteral("1"));
        EXPECT_EQ(value("DirectoriesChkBox"), QStringLiteral("0"));
        EXPECT_EQ(value("DateTimePicker1"), QStringLiteral("05.05.2025"));
        EXPECT_EQ(value("LaenderListeChkBox/17"), QStringLiteral("1"));
        EXPECT_EQ(value("LaenderListeChkBox/3"), QStringLiteral("0"));
    }

    // The next program run starts with empty criteria; a stale bit must not survive either.
    FilterCriteria fresh;
    fresh.set(FilterCriteria::Top100, true);
    // The constructor loads the ticks into the given criteria and replaces the stale Top100 bit.
    // The criterion's date becomes the saved picker date, 05.05.2025, not the 15 March the first
    // session filtered with.
    const FilterSession session(ui, *module, fresh, settings);
    EXPECT_EQ(session.state(), saved);
    EXPECT_EQ(fresh.bits(), FilterCriteria::RegisteredBefore | FilterCriteria::LimitCountries);
    EXPECT_EQ(fresh.filterDate(), QDate(2025, 5, 5));
    EXPECT_EQ(module->TableFilter().filter(),
              QStringLiteral("(ZuletztRegistriert <=  '05.05.2025') and ((CodefuerFlagge = 0) "
                             "or (CodefuerFlagge = 17))"));
}

TEST_F(FilterSessionTest, MistypedValuesTickNothingAndABadDateIsTheDesignDate)
{
    // Of these values only the number 2 ticks its box, as the Kategorie = 'A' part of the expected
    // filter shows. ja, true and an empty value leave their boxes unticked.
    writeSetting(QStringLiteral("DirectoriesChkBox"), QStringLiteral("ja"));
    writeSetting(QStringLiteral("SpiderEnginesChkBox"), QStringLiteral("true"));
    writeSetting(QStringLiteral("OtherChkBox"), QStringLiteral("2"));
    writeSetting(QStringLiteral("NurFehlerhafteRegChkBox"), QString());
    writeSetting(QStringLiteral("AbDatumChkBox"), QStringLiteral("1"));
    // 31 February does not exist, so the picker falls back to 01.01.1999 and the date part filters
    // with that.
    writeSetting(QStringLiteral("DateTimePicker1"), QStringLiteral("31.02.2020"));
    writeSetting(QStringLiteral("LaenderBegrenzungChkBox"), QStringLiteral("1"));
    writeSetting(QStringLiteral("LaenderListeChkBox/5"), QStringLiteral("1"));
    // x does not tick country 6, while 1 ticks country 5.
    writeSetting(QStringLiteral("LaenderListeChkBox/6"), QStringLiteral("x"));

    const auto session = open();
    const FilterSession::State& state = session->state();
    // The box of pending services came later: a file without it leaves it unticked.
    EXPECT_EQ(state.boxes,
              (std::array<bool, 8>{false, false, true, false, false, true, true, false}));
    EXPECT_EQ(state.pickerDate, QDate(1999, 1, 1));
    EXPECT_TRUE(state.countries[5]);
    EXPECT_FALSE(state.countries[6]);
    EXPECT_EQ(module->TableFilter().filter(),
              QStringLiteral("((Kategorie = 'A')) and (ZuletztRegistriert <=  '01.01.1999') and "
                             "(CodefuerFlagge = 5)"));
}

// The box of services that still need the site marks them from the open site's ledger before
// it counts and before OK selects; a site edited since makes its form services pending again.
TEST_F(FilterSessionTest, PendingServicesComeFromTheOpenSitesLedger)
{
    // Services whose Nr is a multiple of 10 get IndexNow and are treated as endpoints below; all
    // other services are form services.
    module->setFieldOfRows(
        QStringLiteral("IndexNow"), true,
        pelvaro::test::rowsWhere(*module, [](qint64, int nr) { return nr % 10 == 0; }));
    QList<qint32> forms;
    QList<qint32> endpoints;
    for (const TDataModule1::StoreRow& row :
         module->readRowsMatching({QStringLiteral("Nr"), QStringLiteral("IndexNow")}))
        (row.values[1].toBool() ? endpoints : forms).append(row.values[0].toInt());
    ASSERT_GE(forms.size(), 4);
    ASSERT_GE(endpoints.size(), 2);
    // Every service read, forms and endpoints together.
    const int all = int(forms.size() + endpoints.size());

    SiteRecord site;
    site.TitleEdit = QStringLiteral("Bäckerei Sommer");
    site.URLEdit = QStringLiteral("https://www.example.org/");
    site.indexNowKey = QStringLiteral("key-0123456789");
    // Records one ledger entry for a service. The fingerprint ties the entry to the state of the
    // site it was made for.
    const auto sent = [&site](qint32 nr, LedgerEntry::Outcome outcome, const QByteArray& print) {
        LedgerEntry entry;
        entry.nr = nr;
        entry.outcome = outcome;
        entry.fingerprint = print;
        site.ledger.record(entry);
    };
    const QByteArray formPrint = SubmissionLedger::siteFingerprint(site);
    const QByteArray indexNowPrint = SubmissionLedger::indexNowFingerprint(site);
    sent(forms[0], LedgerEntry::Outcome::Accepted, formPrint);
    sent(forms[1], LedgerEntry::Outcome::Accepted, formPrint);
    sent(forms[2], LedgerEntry::Outcome::Failed, formPrint);
    // Accepted, but with a fingerprint unequal to the site's current one, so this form service
    // still counts as pending.
    sent(forms[3], LedgerEntry::Outcome::Accepted, "an older site");
    sent(endpoints[0], LedgerEntry::Outcome::AcceptedPending, indexNowPrint);
    sent(endpoints[1], LedgerEntry::Outcome::TooManyRequests, indexNowPrint);
    // Only these three count as done: the two forms accepted with the current fingerprint, and the
    // endpoint accepted as pending. A failure, a foreign fingerprint, TooManyRequests or no entry
    // at all leave a service pending, hence all - 3.
    const QList<qint64> upToDate = rowsWhere(QStringLiteral("Nr IN (%1, %2, %3)")
                                                 .arg(forms[0])
                                                 .arg(forms[1])
                                                 .arg(endpoints[0])
                                                 .toUtf8()
                                                 .constData());
    ASSERT_EQ(upToDate.size(), 3);

    const SiteRecord* open = &site;
    const auto session = this->open();
    // The source returns whatever the local pointer holds when it is called, so setting the
    // pointer to null later changes the answer.
    session->setSiteSource([&open] { return open; });
    session->click(FilterCriteria::NotAccepted, true);
    EXPECT_EQ(module->TableFilter().filter(), QStringLiteral("(Ausstehend = 'True')"));
    EXPECT_EQ(session->count(), all - 3);
    // Counting wrote Ausstehend into the file: exactly the up-to-date services are left without
    // it.
    EXPECT_EQ(rowsWhere("IFNULL(Ausstehend, 0) = 0"), upToDate);

    // Edited after the last run: the form services want it again, the endpoint does not.
    site.DescriptionMemo = QStringLiteral("Frisches Brot jeden Morgen");
    // apply marks again from the ledger, so the changed description makes forms 0 and 1 pending.
    // Only endpoint 0 stays unselected: all - 1.
    session->apply();
    EXPECT_EQ(selectedRows().size(), all - 1);
    EXPECT_EQ(rowsWhere("IFNULL(Ausgewaehlt, 0) = 0"),
              rowsWhere(QStringLiteral("Nr = %1").arg(endpoints[0]).toUtf8().constData()));
    EXPECT_EQ(module->counters().AnzAusgewaehlt, all - 1);

    // Without an open site nothing is known to be done: every service is pending.
    open = nullptr;
    session->setSiteSource([&open] { return open; });
    EXPECT_EQ(session->count(), all);
    // Every Ausstehend is cleared by hand, yet apply with an empty source still selects every
    // service. An empty source is therefore handled like a source that yields no site.
    session->setSiteSource({});
    module->setFieldMatching(QStringLiteral("Ausstehend"), false);
    session->apply();
    EXPECT_EQ(module->counters().AnzAusgewaehlt, all);

    // The tick is kept for the next opening like the others.
    EXPECT_TRUE(session->save());
    // Index 7 of the loaded boxes is the NotAccepted box, as boxes() maps it.
    EXPECT_TRUE(FilterSession::load(settings).boxes[7]);
    EXPECT_EQ(FilterSession::boxes()[7], FilterCriteria::NotAccepted);
}

struct StoredDateCase
{
    const char* name;
    // With nullptr the key is never written, which differs from the empty-text case.
    const char* text; // nullptr: no value at all
    QDate expected;
};

class FilterSessionStoredDate : public FilterSessionTest,
                                public testing::WithParamInterface<StoredDateCase>
{
};

TEST_P(FilterSessionStoredDate, ReadsOnlyARealDate)
{
    if (GetParam().text)
        writeSetting(FilterSession::pickerName(), QString::fromUtf8(GetParam().text));
    EXPECT_EQ(FilterSession::load(settings).pickerDate, GetParam().expected);
}

// Only dd.MM.yyyy with a real day and a four-digit year is read. A missing value, an empty one, a
// nonexistent day, words and a two-digit year all give 01.01.1999.
INSTANTIATE_TEST_SUITE_P(
    Cases, FilterSessionStoredDate,
    testing::Values(StoredDateCase{"Missing", nullptr, QDate(1999, 1, 1)},
                    StoredDateCase{"Empty", "", QDate(1999, 1, 1)},
                    StoredDateCase{"NoSuchDay", "30.02.2021", QDate(1999, 1, 1)},
                    StoredDateCase{"Words", "gestern", QDate(1999, 1, 1)},
                    StoredDateCase{"TwoDigitYear", "07.12.26", QDate(1999, 1, 1)},
                    StoredDateCase{"Good", "07.12.2026", QDate(2026, 12, 7)}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
