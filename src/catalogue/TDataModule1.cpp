/*
 * Holds the catalogue's database connection and eight TableCursor views on it. Six views read the
 * services table dba: four filtered lists of unselected, selected, automatic and manual services,
 * the filter view, and the unfiltered TableTMP. The other two are read-only detail views linked to
 * TableTMP's current Nr. open must succeed before anything else is used; it also fills the four
 * counters, which the selection operations then move by delta or, after a failure, take anew by
 * recount. Bulk changes run as single UPDATE statements built by setField, mostly inside bulk and
 * a ListRefresh that refreshes the list views afterwards, on failure too. The read helpers return
 * rows of dba or of a mapping table in rowid order.
 */
#include "catalogue/TDataModule1.h"

#include "catalogue/store/FilterExpression.h"

#include "base/Error.h"
#include "base/UiServices.h"
#include "catalogue/CatalogueImporter.h"
#include "catalogue/store/CatalogueDatabase.h"
#include "site/SiteRecord.h"

#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

namespace pelvaro::catalogue {

using store::CatalogueSchema;
using store::ScreenUpdatesOff;
using store::TableCursor;

namespace {

QString nothingMarkedText()
{
    return QStringLiteral("Es ist kein Eintrag markiert.");
}

// A null or missing value counts as false, as in the views' filters.
bool isTrue(const QVariant& value)
{
    return value.isValid() && value.toBool();
}

// Runs the refresh of the four list views after an operation, also when it failed.
template <typename Operation> void withListRefresh(TDataModule1& module, Operation&& operation)
{
    const TDataModule1::ListRefresh refresh(module);
    operation();
}

} // namespace

// Every view reads through m_db, which is not open yet; open opens the views after the connection.
TDataModule1::TDataModule1(base::UiServices& ui, QObject* parent) : QObject(parent), m_ui(ui)
{
    m_tmp = makeView(CatalogueSchema::dba(), QStringLiteral("TableTMP"));
    m_engines = makeView(CatalogueSchema::dba(), QStringLiteral("TableEngines"));
    m_engToSend = makeView(CatalogueSchema::dba(), QStringLiteral("TableEngToSend"));
    m_filter = makeView(CatalogueSchema::dba(), QStringLiteral("TableFilter"));
    m_manuell = makeView(CatalogueSchema::dba(), QStringLiteral("TableManuellSenden"));
    m_automatisch = makeView(CatalogueSchema::dba(), QStringLiteral("TableAutomatischSenden"));
    m_kategorien = makeView(CatalogueSchema::dbc(), QStringLiteral("TableKategorien"));
    m_felder = makeView(CatalogueSchema::dbd(), QStringLiteral("TableFelder"));

    // Rows with no Ausgewaehlt value count as unselected and so appear in TableEngines.
    m_engines->setFilter(QStringLiteral("(Ausgewaehlt='False') or (Ausgewaehlt=Null)"));
    m_engToSend->setFilter(QStringLiteral("(Ausgewaehlt='True')"));
    m_automatisch->setFilter(QStringLiteral("(Nurmanuell='False') and (Ausgewaehlt='True')"));
    m_manuell->setFilter(QStringLiteral("(NurManuell='True') and (Ausgewaehlt='True')"));
    for (TableCursor* view :
         {m_engines.get(), m_engToSend.get(), m_automatisch.get(), m_manuell.get()}) {
        view->setFiltered(true);
        view->setOrderFields({QStringLiteral("Name")});
    }
    // The detail views show the rows whose EngineID equals the Nr of TableTMP's current row,
    // ordered by the EngineID index. open does not open them.
    for (TableCursor* detail : {m_kategorien.get(), m_felder.get()}) {
        detail->setIndexName(QStringLiteral("EngineID"));
        detail->setMasterLink(m_tmp.get(), QStringLiteral("EngineID"), QStringLiteral("Nr"));
        detail->setReadOnly(true);
    }
    m_engines->setAppendRefusal(QStringLiteral("Nicht kritischer Fehler-Nr. 88211!"));
    m_engToSend->setAppendRefusal(QStringLiteral("Nicht kritischer Fehler-Nr. 88212!"));
    m_kategorien->setAppendRefusal(QStringLiteral("Nicht kritischer Fehler-Nr. 88213!"));
    m_felder->setAppendRefusal(QStringLiteral("Nicht kritischer Fehler-Nr. 88214!"));
}

TDataModule1::~TDataModule1()
{
    // The views go before the connection they read through.
    m_felder.reset();
    m_kategorien.reset();
    m_automatisch.reset();
    m_manuell.reset();
    m_filter.reset();
    m_engToSend.reset();
    m_engines.reset();
    m_tmp.reset();
}

std::unique_ptr<TableCursor> TDataModule1::makeView(const store::TableDef& table,
                                                    const QString& name)
{
    auto view = std::make_unique<TableCursor>(m_db, table, name);
    view->setObjectName(name);
    return view;
}

QStringList TDataModule1::viewNames()
{
    return {QStringLiteral("TableEngines"),
            QStringLiteral("TableEngToSend"),
            QStringLiteral("TableAutomatischSenden"),
            QStringLiteral("TableManuellSenden"),
            QStringLiteral("TableFilter"),
            QStringLiteral("TableTMP"),
            QStringLiteral("TableKategorien"),
            QStringLiteral("TableFelder")};
}

// Names compare without regard to case. An unknown name throws Error, which AnzahlDatensaetze
// turns into -1 while LinkInfoHolen and EintragAbwaehlen pass it on.
TableCursor& TDataModule1::view(const QString& name)
{
    for (TableCursor* v : {m_engines.get(), m_engToSend.get(), m_automatisch.get(), m_manuell.get(),
                           m_filter.get(), m_tmp.get(), m_kategorien.get(), m_felder.get()})
        if (v->viewName().compare(name, Qt::CaseInsensitive) == 0)
            return *v;
    throw Error(QStringLiteral("Unbekannte Sicht \"%1\".").arg(name));
}

QString TDataModule1::openFailureText()
{
    return QStringLiteral(
        "Fehler Nr. 12911 \n\nMögliche Ursache für diesen Fehler: Die Anwendung wurde nicht "
        "ordnungsgemäß beendet.\nStarten Sie Ihren Computer neu und rufen Sie anschließend "
        "Pelvaro! erneut auf.\nSollte der Fehler dann weiterhin bestehen, wenden Sie sich bitte "
        "an die technische Hotline!\n\nDie Anwendung wird nun beendet!");
}

QString TDataModule1::missingCatalogueText(const QString& path)
{
    return QStringLiteral(
               "Fehler Nr. 12911 \n\nDer Suchdienst-Katalog fehlt: Die Datei %1 ist nicht "
               "vorhanden.\n\nSo beheben Sie den Fehler: Installieren Sie Pelvaro! erneut, oder "
               "kopieren Sie den mitgelieferten Katalog pelvarodaten.db (nach der Installation "
               "des Pakets unter /usr/share/pelvaro/daten) in den Ordner %2 und starten Sie "
               "Pelvaro! dann noch einmal.\n\nDie Anwendung wird nun beendet!")
        .arg(QDir::toNativeSeparators(path),
             QDir::toNativeSeparators(QFileInfo(path).absolutePath()));
}

QString TDataModule1::sizeWarningText(int count)
{
    return QStringLiteral("Fehler Nr. 12912 (%1)- Die Datenbank ist beschädigt. \nBitte wenden "
                          "Sie sich an die technische Hotline.\nEs wird empfohlen, die "
                          "Anwendung zu beenden und die Datenbankdateien erneut zu installieren!")
        .arg(count);
}

bool TDataModule1::open(const QString& dataDirectory, const QString& catalogueVersion)
{
    try {
        // OpenExisting makes a missing file fail here rather than create an empty catalogue; the
        // catch below then reports the file's path.
        m_db.open(store::CatalogueDatabase::filePath(dataDirectory),
                  store::Database::Mode::OpenExisting);
        // The schema is upgraded before it is verified, and the connection is configured only once
        // the schema has passed the check.
        store::CatalogueDatabase::upgradeSchema(m_db);
        store::CatalogueDatabase::verifySchema(m_db);
        store::CatalogueDatabase::configureConnection(m_db);
        m_tmp->open();
        m_engines->open();
        m_engToSend->open();
        m_filter->open();
        m_manuell->open();
        m_automatisch->open();
        recount();
        // A negative counter is AnzahlDatensaetze's -1, a view that could not be walked, and it
        // counts as a failed open.
        if (m_counters.AnzNichtAusgewaehlt < 0 || m_counters.AnzAusgewaehlt < 0)
            throw Error(QStringLiteral("Die Sichten können nicht gezählt werden."));
        // The size check runs only without a catalogue version. A size other than
        // ShippedCatalogueSize only warns, and open still returns true.
        if (catalogueVersion.isEmpty()) {
            const int size = m_tmp->tableRecordCount();
            if (size != ShippedCatalogueSize)
                m_ui.warning(sizeWarningText(size));
        }
    } catch (const Error&) {
        for (TableCursor* v : {m_engines.get(), m_engToSend.get(), m_automatisch.get(),
                               m_manuell.get(), m_filter.get(), m_tmp.get()})
            v->close();
        m_db.close();
        const QString path = store::CatalogueDatabase::filePath(dataDirectory);
        m_ui.warning(QFileInfo::exists(path) ? openFailureText() : missingCatalogueText(path));
        return false;
    }
    return true;
}

// Returns -1 for an unknown or closed view or a failed walk, otherwise the number of rows the view
// shows under its current filter.
int TDataModule1::AnzahlDatensaetze(const QString& viewName)
{
    try {
        TableCursor& v = view(viewName);
        if (!v.isOpen())
            return -1;
        const ScreenUpdatesOff quiet(v);
        // The position is read before the walk moves the cursor. A negative one means no row was
        // marked, and the cursor stays where the walk ended.
        const int marked = v.position();
        int count = 0;
        // Counting by walking keeps the number true to what the view shows.
        for (v.first(); !v.eof() && !v.isEmpty(); v.next())
            ++count;
        // The user's marked row stays marked.
        if (marked >= 0)
            v.moveTo(marked);
        return count;
    } catch (const Error&) {
        return -1;
    }
}

void TDataModule1::recount()
{
    m_counters.AnzNichtAusgewaehlt = AnzahlDatensaetze(QStringLiteral("TableEngines"));
    m_counters.AnzAusgewaehlt = AnzahlDatensaetze(QStringLiteral("TableEngToSend"));
    m_counters.AnzAutomatisch = AnzahlDatensaetze(QStringLiteral("TableAutomatischSenden"));
    m_counters.AnzManuell = AnzahlDatensaetze(QStringLiteral("TableManuellSenden"));
}

void TDataModule1::refreshListViews()
{
    for (TableCursor* v :
         {m_engines.get(), m_engToSend.get(), m_manuell.get(), m_automatisch.get()})
        if (v->isOpen())
            v->refresh();
}

int TDataModule1::replaceCatalogue(const QString& sourceDirectory)
{
    // What the user made of the services stays theirs across the update.
    struct Kept
    {
        qint64 nr;
        QVariant selected;
        QVariant manualOnly;
        QVariant lastRegistered;
    };
    std::vector<Kept> kept;
    {
        // The user's values are read before the transaction, from the catalogue about to be
        // replaced.
        store::Statement read = m_db.prepare(
            QStringLiteral("SELECT Nr, Ausgewaehlt, NurManuell, ZuletztRegistriert FROM dba"));
        while (read.step())
            kept.push_back({read.columnInt64(0), read.column(1), read.column(2), read.column(3)});
    }
    int services = 0;
    m_db.begin();
    try {
        // Detail tables go first, then dba, all inside the transaction, so a failed import leaves
        // the old catalogue after the rollback.
        for (const char* table : {"dbd", "dbc", "dba"})
            m_db.exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        CatalogueImporter::importInto(m_db, sourceDirectory);
        store::Statement update =
            m_db.prepare(QStringLiteral("UPDATE dba SET Ausgewaehlt = ?, NurManuell = ?, "
                                        "ZuletztRegistriert = ? WHERE Nr = ?"));
        // Values are restored by Nr. A service missing from the new catalogue matches no row and
        // its values are dropped; a new service keeps what the import gave it.
        for (const Kept& k : kept) {
            update.bindAll({k.selected, k.manualOnly, k.lastRegistered, k.nr});
            update.step();
            // reset lets the one prepared statement run again with the next service's values.
            update.reset();
        }
        store::Statement count = m_db.prepare(QStringLiteral("SELECT COUNT(*) FROM dba"));
        count.step();
        services = int(count.columnInt64(0));
        m_db.commit();
    } catch (...) {
        // Any exception, not only Error, rolls back. The views are refreshed on the restored table
        // and the exception goes on to the caller without a recount.
        m_db.rollback();
        refreshAllViews();
        throw;
    }
    refreshAllViews();
    // The counters are taken anew, since the import may change every list.
    recount();
    return services;
}

void TDataModule1::refreshAllViews()
{
    for (TableCursor* v :
         {m_tmp.get(), m_engines.get(), m_engToSend.get(), m_filter.get(), m_manuell.get(),
          m_automatisch.get(), m_kategorien.get(), m_felder.get()})
        if (v->isOpen())
            v->refresh();
}

// Reads the current row of the named view. The info stays empty when the view is closed or empty,
// or when the row lacks a name or URL; an empty ManuellURL is allowed.
TURLHyperLinkInfo TDataModule1::LinkInfoHolen(const QString& viewName)
{
    TURLHyperLinkInfo info;
    TableCursor& v = view(viewName);
    if (!v.isOpen() || v.isEmpty())
        return info;
    const QString name = v.value(QStringLiteral("Name")).toString();
    const QString url = v.value(QStringLiteral("URL")).toString();
    if (name.isEmpty() || url.isEmpty())
        return info;
    info.Name = name;
    info.URL = url;
    info.ManuellURL = v.value(QStringLiteral("ManuellURL")).toString();
    return info;
}

// Writes through the view's current row, the one the user marked.
void TDataModule1::setSelected(TableCursor& view, bool selected)
{
    view.edit();
    view.setValue(QStringLiteral("Ausgewaehlt"), selected);
    view.post();
}

// Selects the marked row of TableEngines. The counters move by one before the row is written, the
// manual or automatic one chosen by the row's NurManuell. An empty list throws Error, and the
// lists are refreshed either way.
void TDataModule1::EintragAuswaehlen()
{
    withListRefresh(*this, [this] {
        TableCursor& v = *m_engines;
        if (v.isEmpty())
            throw Error(nothingMarkedText());
        const bool manual = isTrue(v.value(QStringLiteral("NurManuell")));
        --m_counters.AnzNichtAusgewaehlt;
        ++m_counters.AnzAusgewaehlt;
        ++(manual ? m_counters.AnzManuell : m_counters.AnzAutomatisch);
        setSelected(v, true);
    });
}

// Unselects the marked row of any named view, for example TableEngToSend or TableManuellSenden,
// moving the counters the opposite way.
void TDataModule1::EintragAbwaehlen(const QString& viewName)
{
    withListRefresh(*this, [this, &viewName] {
        TableCursor& v = view(viewName);
        if (v.isEmpty())
            throw Error(nothingMarkedText());
        const bool manual = isTrue(v.value(QStringLiteral("NurManuell")));
        --m_counters.AnzAusgewaehlt;
        ++m_counters.AnzNichtAusgewaehlt;
        --(manual ? m_counters.AnzManuell : m_counters.AnzAutomatisch);
        setSelected(v, false);
    });
}

namespace {

// How the views read a boolean: a row without a value counts as false.
const QString SelectedSql = QStringLiteral("IFNULL(Ausgewaehlt, 0) <> 0");
// The rows changeAllSelections(true) changes; SelectedSql names those changeAllSelections(false)
// changes.
const QString NotSelectedSql = QStringLiteral("IFNULL(Ausgewaehlt, 0) = 0");

} // namespace

// The bulk selection operations change the table in one statement: TableTMP, which they
// walk, is shown by no list, so nothing watches the rows one by one, and the counters
// move by what the statement is about to change.
void TDataModule1::AllesAuswaehlen()
{
    changeAllSelections(true);
}

void TDataModule1::AllesNichtAuswaehlen()
{
    changeAllSelections(false);
}

void TDataModule1::changeAllSelections(bool selected)
{
    try {
        withListRefresh(*this, [this, selected] {
            // Only rows not yet in the target state are counted and updated. For example,
            // selecting all with 10 unselected rows, 3 of them manual, moves AnzNichtAusgewaehlt
            // down by 10, AnzAusgewaehlt up by 10, AnzManuell up by 3 and AnzAutomatisch up by 7.
            const QString changing = selected ? NotSelectedSql : SelectedSql;
            int rows = 0;
            int manual = 0;
            bulk([&] {
                // Count and update run in the same bulk, so the count is of the rows the update
                // then changes. The outer IFNULL gives 0 for the manual sum when no row matches.
                store::Statement count = m_db.prepare(
                    QStringLiteral(
                        "SELECT COUNT(*), IFNULL(SUM(IFNULL(NurManuell, 0) <> 0), 0) FROM dba "
                        "WHERE ") +
                    changing);
                count.step();
                rows = int(count.columnInt64(0));
                manual = int(count.columnInt64(1));
                setField(QStringLiteral("Ausgewaehlt"), selected, changing);
            });
            const int sign = selected ? 1 : -1;
            m_counters.AnzNichtAusgewaehlt -= sign * rows;
            m_counters.AnzAusgewaehlt += sign * rows;
            m_counters.AnzManuell += sign * manual;
            m_counters.AnzAutomatisch += sign * (rows - manual);
        });
    } catch (...) {
        // Whatever reached the file, the counters tell it.
        recount();
        throw;
    }
}

void TDataModule1::FilterAuswahlUebernehmen()
{
    TableCursor& v = *m_filter;
    try {
        const ScreenUpdatesOff quiet(v);
        withListRefresh(*this, [this, &v] {
            if (!v.isOpen())
                throw Error(TableCursor::notOpenText(v.viewName()));
            bulk([this, &v] {
                // First every row unselected, then the rows that pass the filter selected:
                // the filter sees the table as the first step left it.
                setField(QStringLiteral("Ausgewaehlt"), false,
                         QStringLiteral("Ausgewaehlt IS NOT 0"));
                // The clearing step also matches NULL, since NULL IS NOT 0 holds, so rows without
                // a value are written as false too. Filtering is switched on before the condition
                // is read, so the selection follows the view's current filter text, and
                // conditionSql fills parameters with the values for its placeholders.
                v.setFiltered(true);
                QVariantList parameters;
                const QString condition = v.conditionSql(parameters);
                setField(QStringLiteral("Ausgewaehlt"), true, condition, parameters);
            });
            // The filter view is refreshed inside the ListRefresh, so it shows the new selection
            // together with the lists.
            v.refresh();
        });
    } catch (...) {
        recount();
        throw;
    }
    // Both success and failure end in a recount, since this change moves the counters by no delta.
    recount();
}

// Writes the Ausstehend column of the services read below. Rows whose Nr and IndexNow flag need a
// submission according to the site's ledger become true, the others false.
void TDataModule1::markPending(const site::SiteRecord& record)
{
    const QString listed = QStringLiteral("Nr IN (SELECT value FROM json_each(?))");
    // Taken once: each reads the whole site, and the filter dialog asks on every click.
    const QByteArray sitePrint = site::SubmissionLedger::siteFingerprint(record);
    const QByteArray indexNowPrint = site::SubmissionLedger::indexNowFingerprint(record);
    QList<qint64> pending;
    QList<qint64> done;
    for (const StoreRow& row : readRows({QStringLiteral("Nr"), QStringLiteral("IndexNow")})) {
        const qint32 nr = row.values[0].toInt();
        const bool indexNow = row.values[1].toBool();
        (record.ledger.needsSubmission(nr, indexNow, sitePrint, indexNowPrint) ? pending : done)
            .append(nr);
    }
    bulk([&] {
        // Each list goes out as one JSON array parameter, so two statements suffice however many
        // services there are; an empty list sends none.
        if (!pending.isEmpty())
            setField(QStringLiteral("Ausstehend"), true, listed, {jsonList(pending)});
        if (!done.isEmpty())
            setField(QStringLiteral("Ausstehend"), false, listed, {jsonList(done)});
    });
}

// Builds an UPDATE on dba with the field's schema name. The value is parameter 1 and the
// condition's own parameters follow from 2, so a condition may use only positional placeholders.
// An empty condition updates every row, and a field not in the schema throws before any SQL is
// run.
int TDataModule1::setField(const QString& field, const QVariant& value, const QString& condition,
                           const QVariantList& parameters)
{
    const store::TableDef& table = CatalogueSchema::dba();
    const store::FieldDef* def = table.field(field);
    if (!def)
        throw Error(TableCursor::noFieldText(table.name, field));
    QString sql = QStringLiteral("UPDATE %1 SET %2 = ?")
                      .arg(store::Database::quoted(table.name), store::Database::quoted(def->name));
    if (!condition.isEmpty())
        sql += QStringLiteral(" WHERE ") + condition;
    const store::CachedStatement update = m_db.cached(sql);
    update->bind(1, value);
    update->bindAll(parameters, 2);
    // A statement that fails leaves no row changed (SQLite undoes it as a whole).
    update->step();
    m_db.touch(table.name);
    // sqlite3_changes counts the rows of the latest UPDATE on this connection, here the one just
    // run, including matched rows that already held the value.
    return sqlite3_changes(m_db.handle());
}

int TDataModule1::setFieldMatching(const QString& field, const QVariant& value,
                                   const QString& filterExpression)
{
    // A blank expression updates every row.
    if (filterExpression.trimmed().isEmpty())
        return setField(field, value);
    // The dialog's filter syntax is compiled against the dba schema into a WHERE clause and its
    // bound values.
    const store::CompiledFilter filter =
        store::FilterExpression::compile(filterExpression, CatalogueSchema::dba());
    return setField(field, value, filter.whereSql, filter.parameters);
}

int TDataModule1::setFieldForNumbers(const QString& field, const QVariant& value,
                                     const QList<qint64>& numbers)
{
    // An empty list returns 0 without running a statement.
    if (numbers.isEmpty())
        return 0;
    return setField(field, value, QStringLiteral("Nr IN (SELECT value FROM json_each(?))"),
                    {jsonList(numbers)});
}

void TDataModule1::clearSiteDates()
{
    // Only rows with a Nr and a date are touched; the change count is discarded.
    setField(QStringLiteral("ZuletztRegistriert"), QVariant(),
             QStringLiteral("Nr IS NOT NULL AND ZuletztRegistriert IS NOT NULL"));
}

// Like setFieldForNumbers, but by rowid, as read into StoreRow::rowid.
int TDataModule1::setFieldOfRows(const QString& field, const QVariant& value,
                                 const QList<qint64>& rowids)
{
    if (rowids.isEmpty())
        return 0;
    return setField(field, value, QStringLiteral("rowid IN (SELECT value FROM json_each(?))"),
                    {jsonList(rowids)});
}

void TDataModule1::setFieldOfRow(const QString& field, const QVariant& value, qint64 rowid)
{
    setField(field, value, QStringLiteral("rowid = ?"), {rowid});
}

namespace {

// The columns of the named fields for a SELECT, rowid first when asked for.
QStringList selectColumns(const store::TableDef& table, const QStringList& fields,
                          QList<const store::FieldDef*>& defs)
{
    // defs grows in step with columns, one schema entry per field in the caller's order, so result
    // column i converts with defs[i]. An unknown field throws before any SQL is built.
    QStringList columns;
    for (const QString& field : fields) {
        const store::FieldDef* def = table.field(field);
        if (!def)
            throw Error(TableCursor::noFieldText(table.name, field));
        defs << def;
        columns << store::Database::quoted(def->name);
    }
    return columns;
}

} // namespace

std::vector<TDataModule1::StoreRow> TDataModule1::readRowsMatching(const QStringList& fields,
                                                                   const QString& filterExpression,
                                                                   int limit)
{
    // A blank expression reads every row, up to limit.
    if (filterExpression.trimmed().isEmpty())
        return readRows(fields, {}, {}, limit);
    const store::CompiledFilter filter =
        store::FilterExpression::compile(filterExpression, CatalogueSchema::dba());
    return readRows(fields, filter.whereSql, filter.parameters, limit);
}

std::vector<TDataModule1::StoreRow> TDataModule1::readRowsForNumbers(const QStringList& fields,
                                                                     const QList<qint64>& numbers)
{
    // An empty list returns no rows without a query.
    if (numbers.isEmpty())
        return {};
    return readRows(fields, QStringLiteral("Nr IN (SELECT value FROM json_each(?))"),
                    {jsonList(numbers)});
}

// Reads the rows the view's current filter passes, in rowid order regardless of the view's own
// sort.
std::vector<TDataModule1::StoreRow> TDataModule1::readRowsOf(const store::TableCursor& view,
                                                             const QStringList& fields)
{
    QVariantList parameters;
    const QString condition = view.conditionSql(parameters);
    return readRows(fields, condition, parameters);
}

TDataModule1::ListRefresh::~ListRefresh() noexcept(false)
{
    // m_uncaught holds the count of exceptions in flight when the guard was made. An equal count
    // means the scope ends normally, and a refresh failure reaches the caller.
    if (std::uncaught_exceptions() == m_uncaught) {
        m_module.refreshListViews();
        return;
    }
    // During unwinding, a second exception leaving a destructor would call std::terminate, so
    // refresh errors are swallowed here.
    try {
        m_module.refreshListViews();
    } catch (...) {
        // The failure under way is the one to report.
    }
}

std::vector<TDataModule1::StoreRow> TDataModule1::readRows(const QStringList& fields,
                                                           const QString& condition,
                                                           const QVariantList& parameters,
                                                           int limit)
{
    const store::TableDef& table = CatalogueSchema::dba();
    QList<const store::FieldDef*> defs;
    // rowid is column 0 and the fields follow from 1, so values[i] is read from column i + 1.
    const QStringList columns =
        QStringList{QStringLiteral("rowid")} + selectColumns(table, fields, defs);
    const store::CachedStatement query = m_db.cached(
        QStringLiteral("SELECT %1 FROM %2%3 ORDER BY rowid LIMIT ?")
            .arg(columns.join(QStringLiteral(", ")), store::Database::quoted(table.name),
                 condition.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condition));
    query->bindAll(parameters);
    // LIMIT is bound after the condition's parameters, for example at 2 for a condition with one
    // parameter; SQLite treats a negative limit as no limit.
    query->bind(int(parameters.size()) + 1, limit);
    std::vector<StoreRow> rows;
    while (query->step()) {
        StoreRow row;
        row.rowid = query->columnInt64(0);
        row.values.reserve(defs.size());
        for (qsizetype i = 0; i < defs.size(); ++i)
            row.values.append(TableCursor::fromStore(query->column(int(i) + 1), *defs.at(i)));
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<QVariantList> TDataModule1::mappingRows(const QString& tableName, int engineId,
                                                    const QStringList& fields,
                                                    const QString& condition,
                                                    const QVariantList& parameters, int limit)
{
    const store::TableDef* table = CatalogueSchema::table(tableName);
    // Only schema tables other than dba count as mapping tables; any other name throws.
    if (!table || table == &CatalogueSchema::dba())
        throw Error(QStringLiteral("Unbekannte Zuordnungstabelle \"%1\".").arg(tableName));
    QList<const store::FieldDef*> defs;
    const QStringList columns = selectColumns(*table, fields, defs);
    // The caller's condition is bracketed so that an OR inside it cannot lift the EngineID
    // restriction. Its parameters follow the EngineID from 2, and the limit is bound last.
    const store::CachedStatement query = m_db.cached(
        QStringLiteral("SELECT %1 FROM %2 WHERE EngineID = ?%3 ORDER BY EngineID, rowid LIMIT ?")
            .arg(columns.join(QStringLiteral(", ")), store::Database::quoted(table->name),
                 condition.isEmpty() ? QString()
                                     : QStringLiteral(" AND (") + condition + QLatin1Char(')')));
    query->bind(1, engineId);
    query->bindAll(parameters, 2);
    query->bind(int(parameters.size()) + 2, limit);
    std::vector<QVariantList> rows;
    while (query->step()) {
        QVariantList values;
        values.reserve(defs.size());
        for (qsizetype i = 0; i < defs.size(); ++i)
            values.append(TableCursor::fromStore(query->column(int(i)), *defs.at(i)));
        rows.push_back(std::move(values));
    }
    return rows;
}

void TDataModule1::limitPageCache(int kibibytes)
{
    // A negative size counts KiB, not pages.
    m_db.exec(QStringLiteral("PRAGMA cache_size = -%1").arg(kibibytes));
}

// Maps each service's EngineID to its text for the given category number.
QHash<int, QString> TDataModule1::categoryTexts(int categoryNumber)
{
    QList<const store::FieldDef*> defs;
    const QStringList columns =
        selectColumns(CatalogueSchema::dbc(),
                      {QStringLiteral("EngineID"), QStringLiteral("KategorieInEngine")}, defs);
    // In the table's own order, so that the first row of a service is the one the index
    // EngineID gives first.
    const store::CachedStatement query = m_db.cached(
        QStringLiteral("SELECT %1 FROM %2 WHERE KategorieNrInVindrel = ? ORDER BY rowid")
            .arg(columns.join(QStringLiteral(", ")),
                 store::Database::quoted(CatalogueSchema::dbc().name)));
    query->bind(1, categoryNumber);
    QHash<int, QString> texts;
    while (query->step()) {
        const int engine = TableCursor::fromStore(query->column(0), *defs.at(0)).toInt();
        // When a service has several rows for the category, the first by rowid wins.
        if (!texts.contains(engine))
            texts.insert(engine, TableCursor::fromStore(query->column(1), *defs.at(1)).toString());
    }
    return texts;
}

// For example {4, 17} gives "[4,17]" and an empty list gives "[]", the form json_each reads in the
// IN conditions.
QString TDataModule1::jsonList(const QList<qint64>& numbers)
{
    QString text = QStringLiteral("[");
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        if (i > 0)
            text += QLatin1Char(',');
        text += QString::number(numbers.at(i));
    }
    return text + QLatin1Char(']');
}

} // namespace pelvaro::catalogue
