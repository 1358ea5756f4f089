/*
 * Builds catalogue databases for tests. engine() gives one service row with defaults that extra
 * can override. createCatalogue() writes a fresh database file from three row lists through
 * insertRows(), all inside one transaction. installSampleCatalogue() instead copies the catalogue
 * the build prepared.
 */
#include "CatalogueFixture.h"

#include "catalogue/store/CatalogueDatabase.h"
#include "catalogue/store/Database.h"
#include "catalogue/store/TableSchema.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace pelvaro::test {

using catalogue::store::CatalogueDatabase;
using catalogue::store::CatalogueSchema;
using catalogue::store::Database;
using catalogue::store::TableDef;

QVariantMap engine(int nr, const QString& name, const QVariantMap& extra)
{
    // Default values for every column a service row needs; a key in extra replaces the default of
    // the same name, and a key not listed here is added.
    QVariantMap row{
        {QStringLiteral("Nr"), nr},
        {QStringLiteral("Name"), name},
        {QStringLiteral("URL"), QStringLiteral("http://www.dienst%1.example/").arg(nr)},
        {QStringLiteral("ManuellURL"),
         QStringLiteral("http://www.dienst%1.example/anmelden").arg(nr)},
        {QStringLiteral("Action"), QStringLiteral("http://www.dienst%1.example/add.cgi").arg(nr)},
        {QStringLiteral("Kategorie"), QStringLiteral("S")},
        {QStringLiteral("Methode"), QStringLiteral("G")},
        {QStringLiteral("Status"), 0},
        {QStringLiteral("NurManuell"), false},
        {QStringLiteral("Bewertung"), 2},
        {QStringLiteral("KostetGeld"), false},
        {QStringLiteral("Ausgewaehlt"), false},
        {QStringLiteral("CodeFuerFlagge"), 17},
        {QStringLiteral("Ref"), false},
    };
    // insert() overwrites existing keys, so extra wins over the defaults, e.g. extra
    // {"Ausgewaehlt": true} yields a selected service.
    for (auto it = extra.constBegin(); it != extra.constEnd(); ++it)
        row.insert(it.key(), it.value());
    return row;
}

namespace {

// Inserts each map as one row, naming only the columns the map holds; columns and values come from
// the same pass over the map, so they stay paired.
void insertRows(Database& db, const TableDef& table, const std::vector<QVariantMap>& rows)
{
    for (const QVariantMap& row : rows) {
        QStringList columns;
        QStringList marks;
        QVariantList values;
        for (auto it = row.constBegin(); it != row.constEnd(); ++it) {
            const auto* field = table.field(it.key());
            // A key that is not a field of the table fails the test and leaves insertRows at once,
            // so the later rows for this table are not written.
            ASSERT_NE(field, nullptr) << it.key().toStdString();
            columns << Database::quoted(field->name);
            marks << QStringLiteral("?");
            values << it.value();
        }
        // Names are quoted through Database::quoted while values go in as bound parameters, one
        // "?" per column.
        auto insert =
            db.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                           .arg(Database::quoted(table.name), columns.join(QLatin1Char(',')),
                                marks.join(QLatin1Char(','))));
        insert.bindAll(values);
        insert.step();
    }
}

} // namespace

// Removing the old file first ensures the database holds exactly the given rows, in list order,
// and nothing from an earlier call.
void createCatalogue(const QString& dataDirectory, const std::vector<QVariantMap>& dba,
                     const std::vector<QVariantMap>& dbc, const std::vector<QVariantMap>& dbd)
{
    QDir().mkpath(dataDirectory);
    const QString path = CatalogueDatabase::filePath(dataDirectory);
    QFile::remove(path);
    Database db;
    db.open(path, Database::Mode::CreateIfMissing);
    // Schema and all three tables are written inside one transaction and committed together at the
    // end.
    db.begin();
    CatalogueDatabase::createSchema(db);
    insertRows(db, CatalogueSchema::dba(), dba);
    insertRows(db, CatalogueSchema::dbc(), dbc);
    insertRows(db, CatalogueSchema::dbd(), dbd);
    db.commit();
}

void installSampleCatalogue(const QString& dataDirectory)
{
    QDir().mkpath(dataDirectory);
    const QString target = CatalogueDatabase::filePath(dataDirectory);
    QFile::remove(target);
    // The build prepares the sample catalogue in the binary directory; the test's data directory
    // gets a private copy.
    ASSERT_TRUE(QFile::copy(
        CatalogueDatabase::filePath(QStringLiteral(PELVARO_BINARY_DIR "/daten")), target))
        << "the build prepares the sample catalogue";
    // Owner read and write are set so the tests can change the copy whatever permissions the copy
    // carried over.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
}

QString sampleCatalogueSource()
{
    return QStringLiteral(PELVARO_SOURCE_DIR "/resources/catalogue");
}

} // namespace pelvaro::test
