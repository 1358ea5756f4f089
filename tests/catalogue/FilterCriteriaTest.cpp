/*
 * Tests how FilterCriteria turns ticked criteria, a date and a set of countries into the text of a
 * store filter, the bits it keeps, and the view filter and status texts made from that text. It
 * then checks in the sample catalogue that the same texts select the rows an independent count
 * finds. The parameterised cases fix each expression character for character. The catalogue test
 * goes the way the dialog goes: viewFilter on the expression, TableFilter's filter and switch, the
 * row count, then FilterAuswahlUebernehmen, whose counters are compared with the count.
 */
#include "catalogue/FilterCriteria.h"
#include "catalogue/TDataModule1.h"

#include "CatalogueFixture.h"
#include "ScriptedUiServices.h"
#include "TestDirs.h"

#include <gtest/gtest.h>

#include "CatalogueRows.h"

using pelvaro::catalogue::FilterCriteria;
using pelvaro::catalogue::TDataModule1;
using pelvaro::test::ScriptedUiServices;
using pelvaro::test::TestDirs;

namespace {

// One row of the expression table. The name becomes the test's name through the lambda given to
// INSTANTIATE_TEST_SUITE_P, and the ticked criteria are set true in the order listed.
struct ExpressionCase
{
    const char* name;
    std::vector<FilterCriteria::Criterion> ticked;
    // Each code is used as an index into an array of FilterCriteria::CountryCount flags, so it
    // must stay below that count.
    std::vector<int> countries;
    const char* expected;
};

class FilterExpressionText : public ::testing::TestWithParam<ExpressionCase>
{
};

} // namespace

// The pieces are joined exactly so, blanks included: the store reads the text as it stands.
TEST_P(FilterExpressionText, JoinsThePiecesAsTicked)
{
    const ExpressionCase& c = GetParam();
    FilterCriteria criteria;
    // Every case sets the date, but only a case that ticks RegisteredBefore shows it, written day
    // first with a four-digit year, as '07.12.2026'.
    criteria.setFilterDate(QDate(2026, 12, 7));
    for (const FilterCriteria::Criterion criterion : c.ticked)
        criteria.set(criterion, true);
    // Value-initialised to all false, so only the listed codes end up ticked when setCountries
    // takes the whole array.
    std::array<bool, FilterCriteria::CountryCount> countries{};
    for (const int code : c.countries)
        countries[size_t(code)] = true;
    criteria.setCountries(countries);
    EXPECT_EQ(criteria.expression(), QString::fromUtf8(c.expected));
}

// The cases fix the order of the parts. The kinds come first, in one or-bracket in the order V, S,
// A, whatever order they were ticked in. Then come the registration check, the date, the
// countries, and Ausstehend last. Each further country wraps the chain so far in another bracket:
// 0, 17, 28 gives ((0 or 17) or 28), while one country stands alone as (CodefuerFlagge = 5).
// LimitCountries without a country, or countries without LimitCountries, add nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, FilterExpressionText,
    ::testing::Values(
        ExpressionCase{"Nothing", {}, {}, ""},
        ExpressionCase{"KindsAndNotRegistered",
                       {FilterCriteria::Directories, FilterCriteria::SpiderEngines,
                        FilterCriteria::NotRegistered},
                       {},
                       "((Kategorie = 'V') or (Kategorie = 'S')) and (ZuletztRegistriert = null)"},
        ExpressionCase{
            "AllKindsInOrder",
            {FilterCriteria::Other, FilterCriteria::SpiderEngines, FilterCriteria::Directories},
            {},
            "((Kategorie = 'V') or (Kategorie = 'S') or (Kategorie = 'A'))"},
        ExpressionCase{"TopAlone", {FilterCriteria::Top100}, {}, "(Bewertung > 1)"},
        ExpressionCase{"DateWithFourDigitYear",
                       {FilterCriteria::NotRegistered, FilterCriteria::RegisteredBefore},
                       {},
                       "(ZuletztRegistriert = null) and (ZuletztRegistriert <=  '07.12.2026')"},
        ExpressionCase{"CountriesNest",
                       {FilterCriteria::Other, FilterCriteria::LimitCountries},
                       {0, 17, 28},
                       "((Kategorie = 'A')) and (((CodefuerFlagge = 0) or (CodefuerFlagge = "
                       "17)) or (CodefuerFlagge = 28))"},
        ExpressionCase{
            "NotAcceptedAlone", {FilterCriteria::NotAccepted}, {}, "(Ausstehend = 'True')"},
        ExpressionCase{"NotAcceptedLast",
                       {FilterCriteria::NotAccepted, FilterCriteria::LimitCountries,
                        FilterCriteria::NotRegistered, FilterCriteria::Directories},
                       {5},
                       "((Kategorie = 'V')) and (ZuletztRegistriert = null) and (CodefuerFlagge = "
                       "5) and (Ausstehend = 'True')"},
        ExpressionCase{"CountryBoxWithoutCountries", {FilterCriteria::LimitCountries}, {}, ""},
        ExpressionCase{"CountriesWithoutTheirBox", {}, {3}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Clearing a criterion removes its bit, so Top100 set and cleared leaves only LimitCountries' 128;
// NotAccepted then adds 256.
TEST(FilterCriteria, BitsAndWhatTheViewGets)
{
    FilterCriteria criteria;
    criteria.set(FilterCriteria::Top100, true);
    criteria.set(FilterCriteria::LimitCountries, true);
    criteria.set(FilterCriteria::Top100, false);
    EXPECT_EQ(criteria.bits(), 128);
    criteria.set(FilterCriteria::NotAccepted, true);
    EXPECT_EQ(criteria.bits(), 128 + 256);

    // An empty expression does not become an empty filter text. The view gets (Kategorie = 'X')
    // with filtering off, so it still shows every row.
    const FilterCriteria::ViewFilter none = FilterCriteria::viewFilter(QString());
    EXPECT_EQ(none.text, QStringLiteral("(Kategorie = 'X')"));
    EXPECT_FALSE(none.filtered);
    EXPECT_EQ(none.status, QStringLiteral("Kein Filter"));
    const FilterCriteria::ViewFilter some =
        FilterCriteria::viewFilter(QStringLiteral("(Bewertung > 1)"));
    EXPECT_EQ(some.text, QStringLiteral("(Bewertung > 1)"));
    EXPECT_TRUE(some.filtered);
    EXPECT_EQ(some.status, QStringLiteral("Filter aktiv"));
    // matchesText only formats the count it is given into the status text.
    EXPECT_EQ(FilterCriteria::matchesText(42), QStringLiteral("Anz. passender Datensätze: 42"));
}

// The store refuses a date it cannot read, so such a date never reaches the expression; the
// criterion starts with the picker's design-time date rather than with none.
TEST(FilterCriteria, KeepsTheLastUsableDate)
{
    FilterCriteria criteria;
    criteria.set(FilterCriteria::RegisteredBefore, true);
    // Before any setFilterDate the criterion filters with 01.01.1999.
    EXPECT_EQ(criteria.expression(), QStringLiteral("(ZuletztRegistriert <=  '01.01.1999')"));
    EXPECT_TRUE(criteria.setFilterDate(QDate(2026, 12, 7)));
    // A null date, a day that does not exist, and years outside 1000 to 9999 are each refused with
    // false. The 07.12.2026 set before stays in the expression.
    for (const QDate& bad :
         {QDate(), QDate(2026, 2, 30), QDate(10000, 1, 1), QDate(999, 12, 31), QDate(-5, 1, 1)})
        EXPECT_FALSE(criteria.setFilterDate(bad)) << bad.toString(Qt::ISODate).toStdString();
    EXPECT_EQ(criteria.expression(), QStringLiteral("(ZuletztRegistriert <=  '07.12.2026')"));
}

// What the texts select in the sample catalogue, read back through an independent view.
TEST(FilterCriteria, TextsSelectInTheCatalogue)
{
    // Writes the sample catalogue into the program directory's daten folder and opens it there, so
    // the counts below come from its 604 entries.
    const QString data = TestDirs::programDir() + QStringLiteral("/daten");
    pelvaro::test::installSampleCatalogue(data);
    ScriptedUiServices ui;
    TDataModule1 module(ui);
    ASSERT_TRUE(module.open(data, QString()));
    // TableTMP is read row by row as the independent count. Bewertung above 1 counts as top, and
    // Kategorie V or S counts toward the kinds case.
    auto& all = module.TableTMP();
    const int rating = all.fieldIndex(QStringLiteral("Bewertung"));
    const int kind = all.fieldIndex(QStringLiteral("Kategorie"));
    int top = 0, directoriesAndEngines = 0;
    for (int row = 0; row < all.rowCount(); ++row) {
        top += all.valueAt(row, rating).toInt() > 1;
        const QString k = all.valueAt(row, kind).toString();
        directoriesAndEngines += k == QLatin1String("V") || k == QLatin1String("S");
    }
    // Both must be real parts of the catalogue, or the checks below would prove nothing.
    ASSERT_GT(top, 0);
    ASSERT_LT(top, 604);
    ASSERT_GT(directoriesAndEngines, top / 2);
    ASSERT_LT(directoriesAndEngines, 604);

    // Sets the view as the dialog does, with filter text and switch from viewFilter, and reads the
    // count while the switch is in that state. It then turns filtering on without condition before
    // FilterAuswahlUebernehmen.
    const auto apply = [&module](const FilterCriteria& criteria) {
        const FilterCriteria::ViewFilter filter = FilterCriteria::viewFilter(criteria.expression());
        module.TableFilter().setFilter(filter.text);
        module.TableFilter().setFiltered(filter.filtered);
        // With nothing ticked, filtering is off at this point, so the count is the whole table.
        const int matches = module.TableFilter().rowCount();
        module.TableFilter().setFilter(filter.text);
        // Forced on even for an empty expression, so the (Kategorie = 'X') placeholder is what the
        // selection step sees. That is why nothing ticked selects no entry at the end.
        module.TableFilter().setFiltered(true);
        module.FilterAuswahlUebernehmen();
        return matches;
    };

    FilterCriteria onlyTop;
    onlyTop.set(FilterCriteria::Top100, true);
    EXPECT_EQ(apply(onlyTop), top);
    EXPECT_EQ(module.counters().AnzAusgewaehlt, top);

    FilterCriteria kinds;
    kinds.set(FilterCriteria::Directories, true);
    kinds.set(FilterCriteria::SpiderEngines, true);
    EXPECT_EQ(apply(kinds), directoriesAndEngines);
    EXPECT_EQ(module.counters().AnzAusgewaehlt, directoriesAndEngines);

    // Pending services, as markPending leaves the column: only those marked true pass.
    module.setFieldMatching(QStringLiteral("Ausstehend"), false);
    // setFieldMatching has just cleared Ausstehend everywhere, so afterwards only rows whose Nr is
    // a multiple of 5 are pending. The returned value is taken as the number the filter must
    // match.
    const int pending = module.setFieldOfRows(
        QStringLiteral("Ausstehend"), true,
        pelvaro::test::rowsWhere(module, [](qint64, int nr) { return nr % 5 == 0; }));
    ASSERT_GT(pending, 0);
    FilterCriteria notAccepted;
    notAccepted.set(FilterCriteria::NotAccepted, true);
    EXPECT_EQ(apply(notAccepted), pending);
    EXPECT_EQ(module.counters().AnzAusgewaehlt, pending);

    // Nothing ticked counts every entry, and OK then selects none.
    EXPECT_EQ(apply(FilterCriteria()), 604);
    // The placeholder filter is active during the selection step and matches no Kategorie, so
    // nothing is selected although 604 were counted.
    EXPECT_EQ(module.counters().AnzAusgewaehlt, 0);
}
