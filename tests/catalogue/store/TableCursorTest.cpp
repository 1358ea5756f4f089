/*
 * Tests TableCursor, the in-memory row view over one table of the catalogue's Database, together
 * with Database's name collation, nested transactions and checks on opening. Each fixture test
 * writes a fresh catalogue with createCatalogue, opens m_db on it, and builds cursors with open(),
 * which sets the index and filter before opening. A cursor keeps its rows until refreshed, so
 * fileValue reads through a separate connection to see what posts wrote. The tests cover ordering,
 * filter texts, walking a filtered view while posting, the ends of navigation, master and detail
 * links, appends, key searches, held-back resets while controls are off, and transactions.
 */
#include "catalogue/store/TableCursor.h"

#include "CatalogueFixture.h"
#include "TestDirs.h"
#include "base/Error.h"
#include "catalogue/store/CatalogueDatabase.h"
#include "catalogue/store/Database.h"

#include <QFile>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <ostream>
#include <vector>

namespace pelvaro::catalogue::store {
namespace {

using namespace Qt::StringLiterals;
using test::engine;

// Ausgewaehlt=Null catches rows with no value at all, which the comparison with 'False' alone does
// not; rows D and F of ViewFilterTest rely on it.
const QString kNotSelected = u"(Ausgewaehlt='False') or (Ausgewaehlt=Null)"_s;
const QString kSelected = u"(Ausgewaehlt='True')"_s;
// Nurmanuell is spelt with a small m here and NurManuell in kManual. Both reach the same field, as
// the B result of ViewFilterTest shows.
const QString kAutomatic = u"(Nurmanuell='False') and (Ausgewaehlt='True')"_s;
const QString kManual = u"(NurManuell='True') and (Ausgewaehlt='True')"_s;

QStringList strings(std::initializer_list<const char*> items)
{
    QStringList list;
    for (const char* item : items)
        list << QString::fromUtf8(item);
    return list;
}

QString dataDir()
{
    return test::TestDirs::root() + u"/daten"_s;
}

// Builds one row for a table keyed by EngineID. The category and form-field helpers differ only in
// the names of the id, number and text fields.
QVariantMap row(const char* idField, int id, int engineId, int number, const QString& text,
                const char* numberField, const char* textField)
{
    return {{QLatin1String(idField), id},
            {QLatin1String("EngineID"), engineId},
            {QLatin1String(numberField), number},
            {QLatin1String(textField), text}};
}

QVariantMap category(int id, int engineId, int number, const QString& text)
{
    return row("KategorieID", id, engineId, number, text, "KategorieNrInVindrel",
               "KategorieInEngine");
}

QVariantMap formField(int id, int engineId, int number, const QString& text)
{
    return row("FelderID", id, engineId, number, text, "FeldNrInVindrel", "FeldNameInEngine");
}

// Comparing joined strings makes a gtest failure print the whole column at once.
std::string joined(const QStringList& values)
{
    return values.join(u", "_s).toStdString();
}

// The field's values of every row of the view, in the view's order.
std::string column(const TableCursor& cursor, const QString& field)
{
    QStringList values;
    // The index is looked up once and used for every row.
    const int index = cursor.fieldIndex(field);
    for (int r = 0; r < cursor.rowCount(); ++r)
        values << cursor.valueAt(r, index).toString();
    return joined(values);
}

// Reads a service's field through a connection of its own, so the test sees what reached
// the file rather than what a cursor remembers.
QVariant fileValue(const QString& field, int nr)
{
    // A connection of its own, separate from m_db, so it reads only what has been written to the
    // file.
    Database other;
    other.open(CatalogueDatabase::filePath(dataDir()), Database::Mode::OpenExisting);
    Statement query =
        other.prepare(u"SELECT %1 FROM dba WHERE Nr = ?"_s.arg(Database::quoted(field)));
    query.bind(1, nr);
    // A missing row gives a text marker rather than a null value, so it cannot pass an isNull
    // check by accident.
    return query.step() ? query.column(0) : QVariant(u"<keine Zeile>"_s);
}

class TableCursorTest : public ::testing::Test
{
protected:
    // Writes the catalogue anew with the given rows and then opens m_db on it. Cursors made
    // afterwards read this file.
    void create(const std::vector<QVariantMap>& dba, const std::vector<QVariantMap>& dbc = {},
                const std::vector<QVariantMap>& dbd = {})
    {
        test::createCatalogue(dataDir(), dba, dbc, dbd);
        m_db.open(CatalogueDatabase::filePath(dataDir()), Database::Mode::OpenExisting);
    }

    std::unique_ptr<TableCursor> open(const TableDef& table, const QString& indexName = {},
                                      const QString& filter = {})
    {
        auto cursor = std::make_unique<TableCursor>(m_db, table, u"Test"_s);
        cursor->setIndexName(indexName);
        // An empty filter leaves filtering off instead of setting an empty text.
        if (!filter.isEmpty()) {
            cursor->setFilter(filter);
            cursor->setFiltered(true);
        }
        cursor->open();
        return cursor;
    }

    Database m_db;
};

// ---- order ----

TEST_F(TableCursorTest, StoreOrderIsInsertionOrderAndIndexesOrderByTheirFields)
{
    // The Nr values are inserted out of order, and the names mix case and umlauts, so store order,
    // number order and name order all differ.
    create({engine(5, u"apfel"_s), engine(2, u"Äpfel"_s), engine(9, u"Birne"_s),
            engine(1, u"ähnlich"_s), engine(7, u"Zebra"_s), engine(3, u"über"_s)});
    auto cursor = open(CatalogueSchema::dba());
    EXPECT_EQ(column(*cursor, u"Nr"_s), "5, 2, 9, 1, 7, 3");

    cursor->setIndexName(u"Primary"_s);
    EXPECT_EQ(column(*cursor, u"Nr"_s), "1, 2, 3, 5, 7, 9");

    // Umlauts sort with their base letter, case does not count; names equal but for case
    // and accents keep a fixed order.
    const std::string byName = "ähnlich, apfel, Äpfel, Birne, über, Zebra";
    // The index name matches without regard to case, and the cursor reports the schema's spelling,
    // IdxName.
    cursor->setIndexName(u"idxname"_s);
    EXPECT_EQ(cursor->indexName(), u"IdxName"_s);
    EXPECT_EQ(column(*cursor, u"Name"_s), byName);

    cursor->setIndexName({});
    // Order fields that match an index, in any case, select that index.
    cursor->setOrderFields({u"name"_s});
    EXPECT_EQ(cursor->indexName(), u"IdxName"_s);
    EXPECT_EQ(column(*cursor, u"Name"_s), byName);

    // Fields without an index of their own order as well; rows equal in them keep store order.
    cursor->setOrderFields({u"Kategorie"_s});
    EXPECT_TRUE(cursor->indexName().isEmpty());
    EXPECT_EQ(column(*cursor, u"Nr"_s), "5, 2, 9, 1, 7, 3");

    cursor->setIndexName({});
    EXPECT_EQ(column(*cursor, u"Nr"_s), "5, 2, 9, 1, 7, 3");
}

TEST_F(TableCursorTest, ListsIndexesAndRefusesUnknownNames)
{
    create({engine(1, u"Beta"_s), engine(2, u"Alpha"_s)});
    auto cursor = open(CatalogueSchema::dba(), u"IdxName"_s);

    // dba has exactly two indexes, each shown with its name and the field it orders by.
    QStringList indexes;
    for (const IndexDef& index : cursor->indexes())
        indexes << index.name + u':' + index.displayName();
    EXPECT_EQ(joined(indexes), "Primary:Nr, IdxName:Name");

    // Each refusal is an Error: an index dba does not have, a field list with one unknown name
    // among known ones, and reading an unknown field.
    EXPECT_THROW(cursor->setIndexName(u"IdxLand"_s), Error);
    EXPECT_THROW(cursor->setOrderFields({u"Name"_s, u"Gibtsnicht"_s}), Error);
    EXPECT_THROW(cursor->value(u"Gibtsnicht"_s), Error);
    // A refused order leaves the old one in place.
    EXPECT_EQ(cursor->indexName(), u"IdxName"_s);
    EXPECT_EQ(column(*cursor, u"Name"_s), "Alpha, Beta");

    // The dbd index named EngineID reports EngineID as its order fields.
    auto detail = open(CatalogueSchema::dbd(), u"EngineID"_s);
    EXPECT_EQ(detail->orderFields(), QStringList{u"EngineID"_s});
}

// compareFolded ignores case and accents and treats ß as ss, yet a lone ß sorts after s. A shorter
// prefix comes first. compareNames must be antisymmetric, agree with the folded result wherever
// that is non-zero, and still separate strings that differ but fold equal.
TEST(NameCollation, FoldsCaseAndAccents)
{
    struct Case
    {
        const char* a;
        const char* b;
        int folded; // sign of compareFolded
    };
    const Case cases[] = {
        {"Äpfel", "apfel", 0},
        {"Straße", "STRASSE", 0},
        {"Öl", "ol", 0},
        {"über", "Zebra", -1},
        {"ähnlich", "Apfel", -1},
        {"süd", "Süddeutscher", -1},
        {"Süddeutscher", "süd", 1},
        {"", "a", -1},
        {"ß", "s", 1},
        {"s", "ß", -1},
    };
    // Reduces any magnitude to -1, 0 or 1, since only the sign of a comparison is fixed.
    const auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        const QString a = QString::fromUtf8(c.a);
        const QString b = QString::fromUtf8(c.b);
        EXPECT_EQ(sign(Database::compareFolded(a, b)), c.folded);
        EXPECT_EQ(sign(Database::compareNames(a, b)), -sign(Database::compareNames(b, a)));
        // The full comparison only breaks ties; it never reverses the folded order.
        if (c.folded != 0) {
            EXPECT_EQ(sign(Database::compareNames(a, b)), c.folded);
        } else if (a != b) {
            // Names equal but for case or accents still get a non-zero order, so sorting them
            // gives one fixed result.
            EXPECT_NE(Database::compareNames(a, b), 0);
        }
    }
}

// ---- filters ----

struct ViewFilterCase
{
    QString filter;
    std::string names;
};

class ViewFilterTest : public TableCursorTest, public ::testing::WithParamInterface<ViewFilterCase>
{
};

TEST_P(ViewFilterTest, ShowsExactlyTheMatchingRowsAlsoWithoutValues)
{
    const QVariant none;
    // An empty QVariant stores NULL, so rows D, E and F carry a field with no value.
    create({
        engine(1, u"A"_s, {{u"Ausgewaehlt"_s, false}, {u"NurManuell"_s, false}}),
        engine(2, u"B"_s, {{u"Ausgewaehlt"_s, true}, {u"NurManuell"_s, false}}),
        engine(3, u"C"_s, {{u"Ausgewaehlt"_s, true}, {u"NurManuell"_s, true}}),
        engine(4, u"D"_s, {{u"Ausgewaehlt"_s, none}, {u"NurManuell"_s, false}}),
        engine(5, u"E"_s, {{u"Ausgewaehlt"_s, true}, {u"NurManuell"_s, none}}),
        engine(6, u"F"_s, {{u"Ausgewaehlt"_s, none}, {u"NurManuell"_s, true}}),
    });
    auto cursor = open(CatalogueSchema::dba(), u"IdxName"_s, GetParam().filter);
    EXPECT_EQ(column(*cursor, u"Name"_s), GetParam().names);
    // tableRecordCount counts the whole table, whatever the filter hides.
    EXPECT_EQ(cursor->tableRecordCount(), 6);
}

// A NULL matches neither 'True' nor 'False'. So E fails kAutomatic through its empty NurManuell,
// and D and F appear only under kNotSelected through its explicit Null test.
INSTANTIATE_TEST_SUITE_P(CatalogueViews, ViewFilterTest,
                         ::testing::Values(ViewFilterCase{kNotSelected, "A, D, F"},
                                           ViewFilterCase{kSelected, "B, C, E"},
                                           ViewFilterCase{kAutomatic, "B"},
                                           ViewFilterCase{kManual, "C"}));

TEST_F(TableCursorTest, FilterSwitchesOffAndOnAndSurvivesAMalformedText)
{
    create({engine(1, u"A"_s, {{u"Ausgewaehlt"_s, true}}), engine(2, u"B"_s),
            engine(3, u"C"_s, {{u"Ausgewaehlt"_s, true}})});
    auto cursor = open(CatalogueSchema::dba(), u"IdxName"_s, kSelected);
    EXPECT_EQ(column(*cursor, u"Name"_s), "A, C");

    cursor->setFiltered(false);
    EXPECT_EQ(column(*cursor, u"Name"_s), "A, B, C");
    cursor->setFiltered(true);
    EXPECT_EQ(column(*cursor, u"Name"_s), "A, C");

    // An unclosed bracket, an unknown field, and und in place of an operator are each refused. The
    // old filter text stays, and a refresh still shows its rows.
    for (const QString& bad : {u"(Ausgewaehlt='True'"_s, u"(Gibtsnicht='True')"_s,
                               u"(Ausgewaehlt='True') und (Nr=1)"_s}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_THROW(cursor->setFilter(bad), Error);
        EXPECT_EQ(cursor->filter(), kSelected);
        cursor->refresh();
        EXPECT_EQ(column(*cursor, u"Name"_s), "A, C");
    }

    // A filter set while filtering is off waits for the switch.
    cursor->setFiltered(false);
    // While filtering is off the new text is only stored, so all three rows stay. Switching on
    // then applies Nr>1 and leaves B and C.
    cursor->setFilter(u"(Nr>1)"_s);
    EXPECT_EQ(cursor->rowCount(), 3);
    cursor->setFiltered(true);
    EXPECT_EQ(column(*cursor, u"Name"_s), "B, C");
}

// ---- walking and posting ----

struct WalkCase
{
    QStringList order;
    // Each named row gets Ausgewaehlt false in its post and so drops out of the kSelected view.
    QStringList leaving; // names of the rows whose post takes them out of the view
};

// Builds the test name by joining without separators, for example order Ausgewaehlt, Name with
// Alpha and Charlie leaving gives AusgewaehltName_leaving_AlphaCharlie.
std::string walkName(const WalkCase& c)
{
    const QString name = c.order.join(QString()) + u"_leaving_"_s +
                         (c.leaving.isEmpty() ? u"none"_s : c.leaving.join(QString()));
    return name.toStdString();
}

// gtest calls this to print a case in failure messages, so they show the same short name.
void PrintTo(const WalkCase& c, std::ostream* out)
{
    *out << walkName(c);
}

// Two orders times five leaving sets make ten cases.
std::vector<WalkCase> walkCases()
{
    std::vector<WalkCase> cases;
    // The second order contains the field the walk changes, so posts also move rows.
    for (const QStringList& order : {strings({"Name"}), strings({"Ausgewaehlt", "Name"})})
        for (const QStringList& leaving :
             {strings({"Alpha", "Bravo", "Charlie", "Delta"}), QStringList(),
              strings({"Alpha", "Charlie"}), strings({"Bravo", "Delta"}), strings({"Delta"})})
            cases.push_back({order, leaving});
    return cases;
}

class WalkTest : public TableCursorTest, public ::testing::WithParamInterface<WalkCase>
{
};

// The walks over a filtered view post a change per row and only move on when the row is
// still there: a row that leaves puts the cursor on the one that followed it.
TEST_P(WalkTest, VisitsEveryRowOnceWhetherPostedRowsLeaveOrStay)
{
    const auto& [order, leaving] = GetParam();
    // Nicht is not selected and stays outside the view. The other four are inserted in an order
    // that differs from both name order and Nr order.
    create({engine(4, u"Delta"_s, {{u"Ausgewaehlt"_s, true}}),
            engine(1, u"Alpha"_s, {{u"Ausgewaehlt"_s, true}}), engine(9, u"Nicht"_s),
            engine(3, u"Charlie"_s, {{u"Ausgewaehlt"_s, true}}),
            engine(2, u"Bravo"_s, {{u"Ausgewaehlt"_s, true}})});
    auto cursor = std::make_unique<TableCursor>(m_db, CatalogueSchema::dba(), u"Walk"_s);
    cursor->setOrderFields(order);
    cursor->setFilter(kSelected);
    cursor->setFiltered(true);
    cursor->open();
    const QStringList all = strings({"Alpha", "Bravo", "Charlie", "Delta"});
    // All four share Ausgewaehlt true, so both orders show them by name.
    ASSERT_EQ(column(*cursor, u"Name"_s), joined(all));

    QStringList visited;
    // Stopping once more rows have been visited than exist turns a walk that repeats rows into a
    // failed check rather than an endless loop.
    for (cursor->first(); !cursor->eof() && visited.size() <= all.size();) {
        const QString name = cursor->value(u"Name"_s).toString();
        visited << name;
        cursor->edit();
        cursor->setValue(u"Bemerkung"_s, u"geprüft"_s);
        const bool leaves = leaving.contains(name);
        if (leaves)
            cursor->setValue(u"Ausgewaehlt"_s, false);
        cursor->post();
        // A row that left has already put the cursor on the row that followed it, so next here
        // would skip that row.
        if (!leaves)
            cursor->next();
    }
    EXPECT_EQ(joined(visited), joined(all));
    EXPECT_TRUE(cursor->eof());

    QStringList staying = all;
    for (const QString& name : leaving)
        staying.removeAll(name);
    EXPECT_EQ(column(*cursor, u"Name"_s), joined(staying));
    if (!staying.isEmpty()) {
        // After the walk the cursor is on the last row still in the view.
        EXPECT_EQ(cursor->position(), staying.size() - 1);
    }

    // In the file every row got the remark, and only the leaving rows hold 0 in Ausgewaehlt; the
    // others hold 1.
    for (const auto& [nr, name] :
         {std::pair{1, "Alpha"}, {2, "Bravo"}, {3, "Charlie"}, {4, "Delta"}}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(fileValue(u"Bemerkung"_s, nr).toString(), u"geprüft"_s);
        EXPECT_EQ(fileValue(u"Ausgewaehlt"_s, nr).toInt(),
                  leaving.contains(QLatin1String(name)) ? 0 : 1);
    }
    // The row outside the view was never touched.
    EXPECT_TRUE(fileValue(u"Bemerkung"_s, 9).isNull());
}

INSTANTIATE_TEST_SUITE_P(LeavingRows, WalkTest, ::testing::ValuesIn(walkCases()),
                         [](const auto& info) { return walkName(info.param); });

TEST_F(TableCursorTest, PostedValuesReachOtherViewsAfterRefresh)
{
    create({engine(1, u"Alpha"_s), engine(2, u"Bravo"_s, {{u"Ausgewaehlt"_s, true}})});
    auto notSelected = open(CatalogueSchema::dba(), u"IdxName"_s, kNotSelected);
    auto selected = open(CatalogueSchema::dba(), u"IdxName"_s, kSelected);

    notSelected->first();
    notSelected->edit();
    EXPECT_TRUE(notSelected->editing());
    // The field name is matched without regard to case, and the date-time number keeps its
    // fraction.
    notSelected->setValue(u"ausgewaehlt"_s, true);
    notSelected->setValue(u"ZuletztRegistriert"_s, 37012.5);
    // Before post, value reads the edit buffer.
    EXPECT_EQ(notSelected->value(u"Ausgewaehlt"_s), QVariant(true)); // the edit buffer
    notSelected->post();
    // The post moved the view's only row out of its filter, leaving the view empty and at eof.
    EXPECT_TRUE(notSelected->isEmpty());
    EXPECT_TRUE(notSelected->eof());

    // The other cursor still holds its old rows, so the change shows there only after refresh.
    EXPECT_EQ(selected->rowCount(), 1); // until refreshed
    selected->refresh();
    EXPECT_EQ(column(*selected, u"Name"_s), "Alpha, Bravo");
    ASSERT_TRUE(selected->moveTo(0));
    EXPECT_EQ(selected->value(u"ZuletztRegistriert"_s).toDouble(), 37012.5);
    EXPECT_EQ(fileValue(u"Ausgewaehlt"_s, 1).toInt(), 1);

    // A cancelled edit leaves both the row and the file alone; values can be cleared.
    selected->edit();
    selected->setValue(u"Bemerkung"_s, u"verworfen"_s);
    // cancel drops the buffered remark. The field reads as invalid, and the file keeps NULL.
    selected->cancel();
    EXPECT_FALSE(selected->value(u"Bemerkung"_s).isValid());
    selected->edit();
    // An empty QVariant clears the field, and post writes NULL to the file.
    selected->setValue(u"ZuletztRegistriert"_s, QVariant());
    selected->post();
    EXPECT_FALSE(selected->value(u"ZuletztRegistriert"_s).isValid());
    EXPECT_TRUE(fileValue(u"ZuletztRegistriert"_s, 1).isNull());
    EXPECT_TRUE(fileValue(u"Bemerkung"_s, 1).isNull());

    // setValue is refused outside an edit.
    EXPECT_THROW(selected->setValue(u"Bemerkung"_s, u"ohne edit"_s), Error);
}

// ---- navigation ----

TEST_F(TableCursorTest, NavigatesWithEofAndBofAtTheEnds)
{
    create({engine(1, u"A"_s), engine(2, u"B"_s), engine(3, u"C"_s)});
    auto cursor = open(CatalogueSchema::dba());
    int moves = 0;
    // Only real row changes are counted. The next that runs past the end only sets eof, and the
    // count stays 2.
    QObject::connect(cursor.get(), &TableCursor::currentRowChanged, [&moves] { ++moves; });

    cursor->first();
    EXPECT_TRUE(cursor->bof());
    EXPECT_FALSE(cursor->eof());
    cursor->next();
    cursor->next();
    EXPECT_EQ(cursor->position(), 2);
    EXPECT_FALSE(cursor->eof());
    EXPECT_EQ(moves, 2);

    cursor->next();
    EXPECT_TRUE(cursor->eof());
    // At eof the cursor stays on the last row, and its values can still be read.
    EXPECT_EQ(cursor->position(), 2);
    EXPECT_EQ(cursor->value(u"Name"_s).toString(), u"C"_s);
    EXPECT_EQ(moves, 2);

    cursor->prior();
    EXPECT_EQ(cursor->position(), 1);
    EXPECT_FALSE(cursor->eof());
    EXPECT_FALSE(cursor->bof());
    // A prior past the start sets bof and stays on row 0.
    cursor->prior();
    cursor->prior();
    EXPECT_TRUE(cursor->bof());
    EXPECT_EQ(cursor->position(), 0);
    EXPECT_EQ(cursor->value(u"Name"_s).toString(), u"A"_s);

    cursor->last();
    EXPECT_EQ(cursor->position(), 2);
    EXPECT_TRUE(cursor->moveTo(1));
    EXPECT_EQ(cursor->value(u"Name"_s).toString(), u"B"_s);
    // moveTo outside 0 to rowCount - 1 returns false and leaves the position as it was.
    EXPECT_FALSE(cursor->moveTo(3));
    EXPECT_FALSE(cursor->moveTo(-1));
    EXPECT_EQ(cursor->position(), 1);

    // A refresh stays on the current row.
    cursor->refresh();
    EXPECT_EQ(cursor->value(u"Name"_s).toString(), u"B"_s);
}

TEST_F(TableCursorTest, EmptyViewIsAtBothEnds)
{
    create({engine(1, u"A"_s)});
    // The only row is not selected, so the view starts empty.
    auto cursor = open(CatalogueSchema::dba(), u"IdxName"_s, kSelected);
    const auto atBothEnds = [&cursor] {
        EXPECT_TRUE(cursor->eof());
        EXPECT_TRUE(cursor->bof());
        EXPECT_EQ(cursor->position(), -1);
    };
    atBothEnds();
    // Every navigation step and a refresh keep an empty view at position -1 with both ends set.
    for (auto step : {&TableCursor::first, &TableCursor::next, &TableCursor::prior,
                      &TableCursor::last, &TableCursor::refresh}) {
        (cursor.get()->*step)();
        atBothEnds();
    }
    EXPECT_FALSE(cursor->moveTo(0));
    EXPECT_THROW(cursor->value(u"Name"_s), Error);
    EXPECT_THROW(cursor->edit(), Error);

    // After close even first is refused.
    cursor->close();
    EXPECT_THROW(cursor->first(), Error);
}

// ---- master and detail ----

TEST_F(TableCursorTest, DetailShowsTheRowsOfTheMastersCurrentService)
{
    // Category 4 belongs to EngineID 7, which no service has, and service 2 has no categories.
    create({engine(3, u"Drei"_s), engine(1, u"Eins"_s), engine(2, u"Zwei"_s)},
           {category(1, 1, 4, u"eins-b"_s), category(2, 3, 1, u"drei-a"_s),
            category(3, 1, 2, u"eins-a"_s), category(4, 7, 1, u"verwaist"_s),
            category(5, 1, 9, u"eins-c"_s)});
    auto master = open(CatalogueSchema::dba());
    auto detail = std::make_unique<TableCursor>(m_db, CatalogueSchema::dbc(), u"TableKategorien"_s);
    detail->setIndexName(u"EngineID"_s);
    // The detail shows the rows whose EngineID equals the master's current Nr, and it follows
    // every move of the master.
    detail->setMasterLink(master.get(), u"EngineID"_s, u"Nr"_s);
    detail->setReadOnly(true);
    detail->open();

    const QString text = u"KategorieInEngine"_s;
    // The master has no index, so it starts on Drei, the first row in store order.
    EXPECT_EQ(column(*detail, text), "drei-a");
    master->next();
    // Rows equal in EngineID keep store order (IDs 1, 3, 5) rather than sorting by their number
    // field.
    EXPECT_EQ(column(*detail, text), "eins-b, eins-a, eins-c");
    EXPECT_TRUE(detail->bof());
    master->next();
    EXPECT_TRUE(detail->isEmpty());
    EXPECT_TRUE(detail->eof());

    // The walks move the master with its screen updates off; the detail follows all the same.
    master->disableControls();
    master->first();
    EXPECT_EQ(column(*detail, text), "drei-a");
    master->setIndexName(u"Primary"_s);
    // findKey moves the master through its Primary index while controls are off, and the detail
    // still follows.
    ASSERT_TRUE(master->findKey({1}));
    EXPECT_EQ(column(*detail, text), "eins-b, eins-a, eins-c");
    master->enableControls();

    detail->first();
    // The detail was made read-only, so edit is refused.
    EXPECT_THROW(detail->edit(), Error);

    master->setFilter(u"(Nr>100)"_s);
    master->setFiltered(true);
    EXPECT_TRUE(master->isEmpty());
    EXPECT_TRUE(detail->isEmpty());
    // Once the master is closed, a refresh still leaves the detail empty.
    master->close();
    detail->refresh();
    EXPECT_TRUE(detail->isEmpty());
}

TEST_F(TableCursorTest, RefusedAppendsAddNothing)
{
    create({engine(1, u"A"_s)}, {}, {formField(1, 1, 1, u"url"_s)});
    struct Case
    {
        const TableDef* table;
        QString message;
        bool readOnly;
    };
    // One writable and one read-only table. In both, the refusal text set on the cursor is exactly
    // the message of the Error thrown.
    const Case cases[] = {
        {&CatalogueSchema::dba(), u"Nicht kritischer Fehler-Nr. 88211!"_s, false},
        {&CatalogueSchema::dbd(), u"Nicht kritischer Fehler-Nr. 88214!"_s, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        auto cursor = open(*c.table);
        cursor->setReadOnly(c.readOnly);
        cursor->setAppendRefusal(c.message);
        const int before = cursor->tableRecordCount();
        try {
            cursor->append({{u"EngineID"_s, 1}});
            ADD_FAILURE() << "append was not refused";
        } catch (const Error& error) {
            EXPECT_EQ(error.message(), c.message);
        }
        // Neither the table nor the view gained a row.
        EXPECT_EQ(cursor->tableRecordCount(), before);
        cursor->refresh();
        EXPECT_EQ(cursor->rowCount(), before);
    }
}

TEST_F(TableCursorTest, AppendAssignsTheNextNumberAndStandsOnTheNewRow)
{
    create({engine(5, u"Alpha"_s), engine(12, u"Zulu"_s), engine(2, u"Bravo"_s)});
    auto cursor = open(CatalogueSchema::dba(), u"IdxName"_s);
    cursor->first();
    // The cursor is on the first row when the new row is added.
    cursor->append({{u"Name"_s, u"Mike"_s}, {u"ausgewaehlt"_s, true}});

    EXPECT_EQ(cursor->value(u"Name"_s).toString(), u"Mike"_s);
    // The new Nr is the highest existing one plus one: 12 + 1 = 13, not the row count.
    EXPECT_EQ(cursor->value(u"Nr"_s).toInt(), 13);
    // The cursor moves to the new row at its place in name order: Alpha, Bravo, Mike gives
    // position 2.
    EXPECT_EQ(cursor->position(), 2);
    EXPECT_EQ(column(*cursor, u"Name"_s), "Alpha, Bravo, Mike, Zulu");
    EXPECT_EQ(fileValue(u"Name"_s, 13).toString(), u"Mike"_s);
    EXPECT_EQ(fileValue(u"Ausgewaehlt"_s, 13).toInt(), 1);

    // New rows go to the end of the store order.
    cursor->setIndexName({});
    // In store order the new row comes after all existing ones.
    EXPECT_EQ(column(*cursor, u"Nr"_s), "5, 12, 2, 13");

    auto fields = open(CatalogueSchema::dbd());
    fields->append({{u"EngineID"_s, 13}, {u"FeldNameInEngine"_s, u"url"_s}});
    // In an empty dbd the first FelderID is 1 and the next is 2.
    EXPECT_EQ(fields->value(u"FelderID"_s).toInt(), 1);
    fields->append({{u"EngineID"_s, 13}, {u"FeldNameInEngine"_s, u"email"_s}});
    EXPECT_EQ(fields->value(u"FelderID"_s).toInt(), 2);
}

// ---- searching ----

TEST_F(TableCursorTest, FindKeyOnTheCurrentOrder)
{
    create({engine(5, u"Alpha"_s), engine(12, u"Zulu"_s), engine(2, u"Bravo"_s)});
    auto cursor = open(CatalogueSchema::dba(), u"Primary"_s);
    ASSERT_TRUE(cursor->findKey({12}));
    EXPECT_EQ(cursor->value(u"Name"_s).toString(), u"Zulu"_s);
    // Primary orders 2, 5, 12, so Zulu's key 12 is at position 2.
    EXPECT_EQ(cursor->position(), 2);

    cursor->first();
    // A key that is not found returns false and leaves the cursor where it was.
    EXPECT_FALSE(cursor->findKey({7}));
    EXPECT_EQ(cursor->position(), 0);
    // The text 2 is converted to the number before the search.
    EXPECT_TRUE(cursor->findKey({u"2"_s})); // as the number it stands for
    EXPECT_EQ(cursor->value(u"Name"_s).toString(), u"Bravo"_s);

    cursor->setIndexName({});
    // Without an index there is no key to search, so findKey is refused.
    EXPECT_THROW(cursor->findKey({2}), Error);
}

TEST_F(TableCursorTest, FindNearestIgnoresCaseAndAccents)
{
    create({engine(1, u"Zeitung Online"_s), engine(2, u"Suchmaschine Nord"_s),
            engine(3, u"Süddeutscher Katalog"_s), engine(4, u"Alpha Suche"_s),
            engine(5, u"Öko-Verzeichnis"_s)});
    auto cursor = open(CatalogueSchema::dba(), u"IdxName"_s);
    ASSERT_EQ(
        column(*cursor, u"Name"_s),
        "Alpha Suche, Öko-Verzeichnis, Suchmaschine Nord, Süddeutscher Katalog, Zeitung Online");
    // findNearest lands on the first row whose folded name is not less than the folded text. b
    // lands on Öko because oko comes after b. The empty text lands on the first row. A text beyond
    // every name lands on the last row.
    const std::pair<QString, QString> cases[] = {
        {u"süd"_s, u"Süddeutscher Katalog"_s}, {u"SUD"_s, u"Süddeutscher Katalog"_s},
        {u"such"_s, u"Suchmaschine Nord"_s},   {u"oko"_s, u"Öko-Verzeichnis"_s},
        {u"b"_s, u"Öko-Verzeichnis"_s},        {u""_s, u"Alpha Suche"_s},
        {u"zz"_s, u"Zeitung Online"_s},        {u"Zeitung Online!"_s, u"Zeitung Online"_s},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text.toStdString());
        // Each search starts from the same row, so one result cannot depend on the one before.
        cursor->moveTo(2);
        cursor->findNearest(text);
        EXPECT_EQ(cursor->value(u"Name"_s).toString(), expected);
    }

    cursor->setIndexName(u"Primary"_s);
    // In Primary order the text 3 is searched as the number.
    cursor->findNearest(u"3"_s);
    EXPECT_EQ(cursor->value(u"Nr"_s).toInt(), 3);

    auto empty = open(CatalogueSchema::dba(), u"IdxName"_s, kSelected);
    // On an empty view the search throws nothing and the position stays -1.
    EXPECT_NO_THROW(empty->findNearest(u"a"_s));
    EXPECT_EQ(empty->position(), -1);
}

// ---- screen updates ----

TEST_F(TableCursorTest, ScreenUpdatesOffHoldBackResetsUntilTheLastEnable)
{
    create({engine(1, u"A"_s, {{u"Ausgewaehlt"_s, true}}),
            engine(2, u"B"_s, {{u"Ausgewaehlt"_s, true}})});
    auto cursor = open(CatalogueSchema::dba(), u"IdxName"_s, kSelected);
    int resets = 0;
    QObject::connect(cursor.get(), &TableCursor::rowsReset, [&resets] { ++resets; });

    cursor->first();
    cursor->edit();
    cursor->setValue(u"Bemerkung"_s, u"x"_s);
    cursor->post();
    // With controls enabled, a single post emits exactly one reset.
    EXPECT_EQ(resets, 1);

    resets = 0;
    // Disabling nests. After two disables and the ScreenUpdatesOff scope, one enable still leaves
    // one level, so the post, the refresh and setFiltered emit nothing yet.
    cursor->disableControls();
    cursor->disableControls();
    {
        ScreenUpdatesOff off(*cursor);
        cursor->edit();
        cursor->setValue(u"Ausgewaehlt"_s, false);
        cursor->post();
        cursor->refresh();
    }
    cursor->enableControls();
    cursor->setFiltered(false);
    EXPECT_EQ(resets, 0);
    EXPECT_TRUE(cursor->controlsDisabled());

    cursor->enableControls();
    // The last enable emits one reset for everything held back.
    EXPECT_EQ(resets, 1);
    EXPECT_FALSE(cursor->controlsDisabled());
    cursor->enableControls(); // one too many changes nothing
    EXPECT_EQ(resets, 1);
    EXPECT_FALSE(cursor->controlsDisabled());
}

// ---- transactions and the connection ----

TEST_F(TableCursorTest, NestedTransactionsReachTheFileOnlyAtTheOutermostEnd)
{
    create({engine(1, u"A"_s)});
    // The row starts with Bewertung 2, as the first file check shows.
    const auto setRating = [this](int rating) {
        Statement update = m_db.prepare(u"UPDATE dba SET Bewertung = ? WHERE Nr = 1"_s);
        update.bind(1, rating);
        update.step();
    };

    m_db.begin();
    m_db.begin();
    setRating(3);
    // The inner commit only ends a level. The transaction is still open, and the file still reads
    // 2.
    m_db.commit();
    EXPECT_TRUE(m_db.inTransaction());
    EXPECT_EQ(fileValue(u"Bewertung"_s, 1).toInt(), 2);
    m_db.commit();
    EXPECT_FALSE(m_db.inTransaction());
    EXPECT_EQ(fileValue(u"Bewertung"_s, 1).toInt(), 3);

    // An inner rollback dooms the whole transaction, whatever the outer end says.
    m_db.begin();
    setRating(4);
    m_db.begin();
    setRating(1);
    m_db.rollback();
    // After an inner rollback the outer commit ends the transaction without writing. Both 4 and 1
    // are lost, and 3 remains.
    m_db.commit();
    EXPECT_FALSE(m_db.inTransaction());
    EXPECT_EQ(fileValue(u"Bewertung"_s, 1).toInt(), 3);

    // Transaction undoes its work when destroyed without commit. The throw after the inner commit
    // unwinds the outer one, which drops both 0 and 4.
    try {
        Transaction outer(m_db);
        setRating(0);
        {
            Transaction inner(m_db);
            setRating(4);
            inner.commit();
        }
        throw Error(u"Abbruch"_s);
    } catch (const Error&) {
    }
    EXPECT_FALSE(m_db.inTransaction());
    EXPECT_EQ(fileValue(u"Bewertung"_s, 1).toInt(), 3);

    {
        Transaction scope(m_db);
        setRating(4);
        scope.commit();
    }
    EXPECT_EQ(fileValue(u"Bewertung"_s, 1).toInt(), 4);

    // A new transaction after a doomed one starts clean.
    m_db.begin();
    // After the doomed transaction, a fresh begin and commit write normally again.
    setRating(1);
    m_db.commit();
    EXPECT_EQ(fileValue(u"Bewertung"_s, 1).toInt(), 1);
}

TEST_F(TableCursorTest, OpeningRefusesMissingAndForeignFiles)
{
    const QString missing = test::TestDirs::root() + u"/fehlt.db"_s;
    Database db;
    // OpenExisting on a missing path throws, leaves the Database closed and creates no file.
    EXPECT_THROW(db.open(missing, Database::Mode::OpenExisting), Error);
    EXPECT_FALSE(db.isOpen());
    EXPECT_FALSE(QFile::exists(missing));

    const QString foreign = test::TestDirs::root() + u"/text.db"_s;
    QFile file(foreign);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 2048 bytes of x are not a database file, so opening is refused.
    file.write(QByteArray(2048, 'x'));
    file.close();
    EXPECT_THROW(db.open(foreign, Database::Mode::OpenExisting), Error);
    EXPECT_FALSE(db.isOpen());

    // CreateIfMissing creates the file. verifySchema accepts the new schema, then refuses it once
    // dbd is dropped.
    db.open(missing, Database::Mode::CreateIfMissing);
    CatalogueDatabase::createSchema(db);
    EXPECT_NO_THROW(CatalogueDatabase::verifySchema(db));
    db.exec(u"DROP TABLE dbd"_s);
    EXPECT_THROW(CatalogueDatabase::verifySchema(db), Error);
}

} // namespace
} // namespace pelvaro::catalogue::store
