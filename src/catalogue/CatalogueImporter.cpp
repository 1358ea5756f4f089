/*
 * Builds the catalogue database from three CSV files, dba, dbc and dbd, in that order.
 * importDirectory creates a fresh database file beside the target and fills it in one transaction
 * through importInto. It then counts the dba rows and renames the file over the target, deleting
 * the partial file on any failure. importTable reads each file as UTF-8, maps its header columns
 * to schema fields and inserts every record through one prepared statement, converting cells with
 * convert(). Errors travel as Error and gain the file name and line once they leave a row.
 */
#include "catalogue/CatalogueImporter.h"

#include "base/DayNumber.h"
#include "base/Error.h"
#include "base/SystemError.h"
#include "catalogue/CsvReader.h"
#include "catalogue/store/CatalogueDatabase.h"
#include "catalogue/store/Database.h"
#include "catalogue/store/TableSchema.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <limits>

namespace pelvaro::catalogue {

using store::CatalogueSchema;
using store::Database;
using store::FieldDef;
using store::FieldType;
using store::TableDef;

namespace {

QString readText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Die Datei %1 kann nicht gelesen werden: %2")
                        .arg(path, base::SystemError::fromSystemText(file.errorString())));
    QByteArray bytes = file.readAll();
    // A UTF-8 byte order mark is dropped so it does not end up in the first header name.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    const QString text = QString::fromUtf8(bytes);
    // fromUtf8 turns invalid bytes into U+FFFD. The file is refused only when that character was
    // not already written in it as EF BF BD, so a genuine replacement character passes.
    if (text.contains(QChar::ReplacementCharacter) && !bytes.contains("\xEF\xBF\xBD"))
        throw Error(QStringLiteral("Die Datei %1 ist nicht in UTF-8 geschrieben.").arg(path));
    return text;
}

// Turns one cell into the value the store keeps; throws a message without file and line.
QVariant convert(const QString& cell, const FieldDef& field)
{
    // An empty cell gives an invalid QVariant for every field type, which importTable treats as a
    // missing key value.
    if (cell.isEmpty())
        return {};
    const auto bad = [&field, &cell](const QString& expected) {
        return Error(
            QStringLiteral("Der Wert \"%1\" im Feld %2 ist %3.").arg(cell, field.name, expected));
    };
    switch (field.type) {
    case FieldType::Text:
        // The length counts UTF-16 units, so a character outside the BMP counts twice against
        // field.size.
        if (cell.size() > field.size)
            throw Error(QStringLiteral("Der Text im Feld %1 ist länger als %2 Zeichen.")
                            .arg(field.name)
                            .arg(field.size));
        return cell;
    case FieldType::Boolean:
        // Only True and False, in any letter case, are accepted; they are stored as 1 and 0.
        if (cell.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return 1;
        if (cell.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return 0;
        throw bad(QStringLiteral("weder True noch False"));
    case FieldType::AutoIncrement:
    case FieldType::Integer:
    case FieldType::SmallInt: {
        bool ok = false;
        const qlonglong number = cell.trimmed().toLongLong(&ok);
        // The range follows the field's width in two's complement. SmallInt takes -32768 to 32767,
        // so 40000 is refused; the other integer types take the 32-bit range.
        const qlonglong limit = field.type == FieldType::SmallInt
                                    ? std::numeric_limits<qint16>::max()
                                    : std::numeric_limits<qint32>::max();
        if (!ok || number > limit || number < -limit - 1)
            throw bad(field.type == FieldType::SmallInt ? QStringLiteral("keine 16-Bit-Ganzzahl")
                                                        : QStringLiteral("keine 32-Bit-Ganzzahl"));
        return number;
    }
    case FieldType::DateTime: {
        QDateTime when = QDateTime::fromString(cell, Qt::ISODate);
        if (!when.isValid()) {
            const QDate date = QDate::fromString(cell, Qt::ISODate);
            if (date.isValid())
                when = QDateTime(date, QTime(0, 0));
        }
        // A cell under 10 characters is refused even when it parsed, so at least a full JJJJ-MM-TT
        // date is needed. A date without a time counts from midnight.
        if (!when.isValid() || cell.size() < 10)
            throw bad(QStringLiteral("kein Datum der Form JJJJ-MM-TT"));
        return base::DayNumber::fromDateTime(when);
    }
    }
    return cell;
}

void importTable(Database& db, const TableDef& table, const QString& path)
{
    const QString fileName = QFileInfo(path).fileName();
    const std::vector<CsvRecord> records = CsvReader::parse(readText(path), fileName);
    // An empty file gives no records at all, not even a header, and is refused.
    if (records.empty())
        throw Error(QStringLiteral("%1: die Datei enthält keine Kopfzeile.").arg(fileName));

    // Map each column to a field of the table.
    const CsvRecord& header = records.front();
    QList<int> fieldOfColumn;
    QStringList columns;
    for (const QString& name : header.fields) {
        // Header names are trimmed before the lookup, so spaces around a column name are allowed;
        // unknown and repeated names stop the import.
        const int index = table.fieldIndex(name.trimmed());
        if (index < 0)
            throw Error(QStringLiteral("%1, Zeile %2: unbekannte Spalte \"%3\".")
                            .arg(fileName)
                            .arg(header.line)
                            .arg(name));
        if (fieldOfColumn.contains(index))
            throw Error(QStringLiteral("%1, Zeile %2: die Spalte \"%3\" steht doppelt da.")
                            .arg(fileName)
                            .arg(header.line)
                            .arg(name));
        fieldOfColumn << index;
        columns << Database::quoted(table.fields.at(index).name);
    }
    // When the table has an auto-increment field, the file must carry it as a column, and further
    // down every row must give it a value.
    const FieldDef* key = table.autoIncrementField();
    if (key && !fieldOfColumn.contains(table.fieldIndex(key->name)))
        throw Error(QStringLiteral("%1, Zeile %2: die Spalte %3 fehlt.")
                        .arg(fileName)
                        .arg(header.line)
                        .arg(key->name));

    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    store::Statement insert =
        db.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                       .arg(Database::quoted(table.name), columns.join(QStringLiteral(", ")),
                            marks.join(QStringLiteral(", "))));
    for (size_t r = 1; r < records.size(); ++r) {
        const CsvRecord& record = records[r];
        try {
            // Every row needs exactly as many cells as the header, so cell c always maps through
            // fieldOfColumn[c].
            if (record.fields.size() != header.fields.size())
                throw Error(QStringLiteral("Die Zeile hat %1 statt %2 Felder.")
                                .arg(record.fields.size())
                                .arg(header.fields.size()));
            insert.reset();
            for (qsizetype c = 0; c < record.fields.size(); ++c) {
                const FieldDef& field = table.fields.at(fieldOfColumn.at(c));
                const QVariant value = convert(record.fields.at(c), field);
                if (key && field.name == key->name && !value.isValid())
                    throw Error(QStringLiteral("Das Feld %1 braucht einen Wert.").arg(key->name));
                // Parameters count from 1, so cell c binds to placeholder c + 1.
                insert.bind(int(c) + 1, value);
            }
            insert.step();
        } catch (const Error& e) {
            throw Error(
                QStringLiteral("%1, Zeile %2: %3").arg(fileName).arg(record.line).arg(e.message()));
        }
    }
}

} // namespace

void CatalogueImporter::importInto(Database& db, const QString& sourceDirectory)
{
    importTable(db, CatalogueSchema::dba(), sourceDirectory + QStringLiteral("/dba.csv"));
    importTable(db, CatalogueSchema::dbc(), sourceDirectory + QStringLiteral("/dbc.csv"));
    importTable(db, CatalogueSchema::dbd(), sourceDirectory + QStringLiteral("/dbd.csv"));
}

int CatalogueImporter::importDirectory(const QString& sourceDirectory, const QString& dataDirectory)
{
    if (!QDir().mkpath(dataDirectory))
        throw Error(
            QStringLiteral("Das Verzeichnis %1 kann nicht angelegt werden.").arg(dataDirectory));
    const QString target = store::CatalogueDatabase::filePath(dataDirectory);
    // The new catalogue is built under the target name plus ".neu", so the existing catalogue
    // stays untouched until the rename. A leftover from an earlier failed run is removed first.
    const QString building = target + QStringLiteral(".neu");
    QFile::remove(building);
    int services = 0;
    try {
        Database db;
        db.open(building, Database::Mode::CreateIfMissing);
        // One transaction covers the schema and all three tables; an exception leaves it
        // uncommitted.
        store::Transaction transaction(db);
        store::CatalogueDatabase::createSchema(db);
        importInto(db, sourceDirectory);
        store::Statement count = db.prepare(QStringLiteral("SELECT COUNT(*) FROM dba"));
        count.step();
        services = int(count.columnInt64(0));
        transaction.commit();
        db.close();
    } catch (...) {
        QFile::remove(building);
        throw;
    }
    try {
        // releaseForReplacement runs before the rename. If it throws, the new file is deleted and
        // the old catalogue stays in place.
        store::CatalogueDatabase::releaseForReplacement(target);
    } catch (...) {
        QFile::remove(building);
        throw;
    }
    // The new catalogue replaces the old one in a single step, so a reader never sees half.
    if (std::rename(QFile::encodeName(building).constData(),
                    QFile::encodeName(target).constData()) != 0) {
        QFile::remove(building);
        throw Error(QStringLiteral("Der Katalog %1 kann nicht ersetzt werden.").arg(target));
    }
    return services;
}

} // namespace pelvaro::catalogue
