/*
 * Runs the command line's catalogue and selection subcommands. catalogue chooses import, counts,
 * list, filter-text or select by its first argument, and selection chooses save or load. Each
 * subcommand parses its own options with parse and returns that result when parse ends it early.
 * It then opens the catalogue through the injected opener and returns Refused if nothing came
 * back. Commands that change the selection print the four counters afterwards, and filter-text
 * checks its options with tick before it opens the catalogue.
 */
#include "cli/CatalogueCommands.h"

#include "base/FileTexts.h"
#include "base/ProgramPaths.h"
#include "catalogue/CatalogueImporter.h"
#include "catalogue/FilterCriteria.h"
#include "catalogue/SelectionFile.h"
#include "catalogue/TDataModule1.h"
#include "cli/ConsoleUiServices.h"

#include <QCommandLineParser>
#include <QDate>
#include <QTextStream>

#include <array>

namespace pelvaro::cli {

using catalogue::FilterCriteria;

CatalogueCommands::CatalogueCommands(QTextStream& out, QTextStream& err, ConsoleUiServices& ui,
                                     QString programDirectory, OpenCatalogue openCatalogue)
    : CliCommand(out, err), m_ui(ui), m_programDirectory(std::move(programDirectory)),
      m_openCatalogue(std::move(openCatalogue))
{
}

// Chooses by the first argument and passes the rest on. A missing first argument gives an empty
// string and ends in unknownSubcommand.
int CatalogueCommands::catalogue(const QStringList& arguments)
{
    const QString sub = arguments.value(0);
    if (sub == QLatin1String("import"))
        return import(arguments.mid(1));
    if (sub == QLatin1String("counts"))
        return counts(arguments.mid(1));
    if (sub == QLatin1String("list"))
        return list(arguments.mid(1));
    if (sub == QLatin1String("filter-text"))
        return filterText(arguments.mid(1));
    if (sub == QLatin1String("select"))
        return select(arguments.mid(1));
    return unknownSubcommand(
        QStringLiteral("catalogue"), arguments,
        QStringLiteral("catalogue erwartet import, counts, list, filter-text oder select."));
}

void CatalogueCommands::printCounts(const catalogue::TDataModule1& module)
{
    const catalogue::SelectionCounters& c = module.counters();
    // Prints one name=value line for each of the four counters.
    m_out << "AnzNichtAusgewaehlt=" << c.AnzNichtAusgewaehlt << '\n'
          << "AnzAusgewaehlt=" << c.AnzAusgewaehlt << '\n'
          << "AnzAutomatisch=" << c.AnzAutomatisch << '\n'
          << "AnzManuell=" << c.AnzManuell << '\n';
    m_out.flush();
}

int CatalogueCommands::import(const QStringList& arguments)
{
    QCommandLineParser parser;
    if (const std::optional<int> end =
            parse(parser, QStringLiteral("catalogue import"), arguments, 1, 1))
        return *end;
    // Imports into the data directory derived from the program directory; the message reports the
    // importer's service count and that directory.
    const QString dataDirectory = base::ProgramPaths(m_programDirectory).dataDirectory();
    const int services = catalogue::CatalogueImporter::importDirectory(
        parser.positionalArguments().first(), dataDirectory);
    m_out << QStringLiteral("Katalog mit %1 Suchdiensten nach %2 eingelesen.\n")
                 .arg(services)
                 .arg(dataDirectory);
    m_out.flush();
    return Done;
}

int CatalogueCommands::counts(const QStringList& arguments)
{
    QCommandLineParser parser;
    if (const std::optional<int> end =
            parse(parser, QStringLiteral("catalogue counts"), arguments, 0, 0))
        return *end;
    // An empty pointer from the opener ends the command with Refused.
    const std::unique_ptr<catalogue::TDataModule1> module = m_openCatalogue();
    if (!module)
        return Refused;
    printCounts(*module);
    return Done;
}

int CatalogueCommands::list(const QStringList& arguments)
{
    QCommandLineParser parser;
    if (const std::optional<int> end =
            parse(parser, QStringLiteral("catalogue list"), arguments, 0, 1))
        return *end;
    const std::unique_ptr<catalogue::TDataModule1> module = m_openCatalogue();
    if (!module)
        return Refused;
    // The view name defaults to TableEngines. Only views over the dba table are listed; any other
    // view fails with a message naming it.
    catalogue::store::TableCursor& view =
        module->view(parser.positionalArguments().value(0, QStringLiteral("TableEngines")));
    if (view.table().name != QLatin1String("dba"))
        return fail(QStringLiteral("Die Sicht %1 zeigt keine Suchdienste.").arg(view.viewName()));
    // Opened if needed before any row is read.
    if (!view.isOpen())
        view.open();
    // Prints one line per row: the number, a tab, and the name.
    const int nr = view.fieldIndex(QStringLiteral("Nr"));
    const int name = view.fieldIndex(QStringLiteral("Name"));
    for (int row = 0; row < view.rowCount(); ++row)
        m_out << view.valueAt(row, nr).toInt() << '\t' << view.valueAt(row, name).toString()
              << '\n';
    m_out.flush();
    return Done;
}

int CatalogueCommands::filterText(const QStringList& arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption kinds(QStringLiteral("kinds"), QString(), QStringLiteral("VSA"));
    const QCommandLineOption notRegistered(QStringLiteral("not-registered"));
    const QCommandLineOption top(QStringLiteral("top"));
    const QCommandLineOption before(QStringLiteral("before"), QString(),
                                    QStringLiteral("JJJJ-MM-TT"));
    const QCommandLineOption countries(QStringLiteral("countries"), QString(),
                                       QStringLiteral("N,N,..."));
    parser.addOptions({kinds, notRegistered, top, before, countries});
    if (const std::optional<int> end =
            parse(parser, QStringLiteral("catalogue filter-text"), arguments, 0, 0))
        return *end;

    // Gives nullopt for an option that was not given, so tick can tell an absent option from one
    // given with an empty value.
    const auto valueOf = [&parser](const QCommandLineOption& option) {
        return parser.isSet(option) ? std::optional(parser.value(option)) : std::nullopt;
    };
    FilterCriteria criteria;
    // The options are checked and turned into criteria before the catalogue is opened.
    if (const QString problem = tick(criteria, parser.value(kinds), parser.isSet(notRegistered),
                                     parser.isSet(top), valueOf(before), valueOf(countries));
        !problem.isEmpty())
        return fail(problem);

    const std::unique_ptr<catalogue::TDataModule1> module = m_openCatalogue();
    if (!module)
        return Refused;
    // Counted as the dialog counts: nothing ticked switches the filter off, so every entry
    // counts. Only the filter view changes, never a row.
    const QString expression = criteria.expression();
    // Turns the expression into the filter text and the on/off flag that the cursor takes.
    const FilterCriteria::ViewFilter filter = FilterCriteria::viewFilter(expression);
    catalogue::store::TableCursor& view = module->TableFilter();
    view.setFilter(filter.text);
    view.setFiltered(filter.filtered);
    if (!view.isOpen())
        view.open();
    // Prints the expression, then Treffer= followed by the filtered view's row count.
    m_out << expression << '\n' << QStringLiteral("Treffer=%1").arg(view.rowCount()) << '\n';
    m_out.flush();
    return Done;
}

// Returns an empty string on success, or the German message for the first problem found. When a
// problem is returned, criteria may already hold the ticks set before it.
QString CatalogueCommands::tick(FilterCriteria& criteria, const QString& kinds, bool notRegistered,
                                bool top, const std::optional<QString>& before,
                                const std::optional<QString>& countries)
{
    // Each letter ticks its kind, and repeated letters just tick it again: VVS ticks Directories
    // and SpiderEngines. An empty value ticks no kind.
    for (const QChar letter : kinds) {
        if (letter == QLatin1Char('V'))
            criteria.set(FilterCriteria::Directories, true);
        else if (letter == QLatin1Char('S'))
            criteria.set(FilterCriteria::SpiderEngines, true);
        else if (letter == QLatin1Char('A'))
            criteria.set(FilterCriteria::Other, true);
        else
            return QStringLiteral("--kinds kennt nur V, S und A, nicht \"%1\".").arg(letter);
    }
    // Both flags are always set, to false when their option is absent.
    criteria.set(FilterCriteria::NotRegistered, notRegistered);
    criteria.set(FilterCriteria::Top100, top);
    if (before) {
        // Only the ISO form YYYY-MM-DD is read. A valid date that setFilterDate rejects gets the
        // same message as a malformed one.
        const QDate date = QDate::fromString(*before, Qt::ISODate);
        // The dialog's picker offers no other years, and the store reads no others back.
        if (!date.isValid() || !criteria.setFilterDate(date))
            return QStringLiteral("--before erwartet ein Datum JJJJ-MM-TT zwischen 1000-01-01 und "
                                  "9999-12-31.");
        criteria.set(FilterCriteria::RegisteredBefore, true);
    }
    if (countries) {
        // Starts all false, so only the listed codes are ticked. A list with no parts, such as " ,
        // ", still turns LimitCountries on with no country ticked.
        std::array<bool, FilterCriteria::CountryCount> ticked{};
        for (const QString& part :
             countries->trimmed().split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            bool ok = false;
            const int code = part.trimmed().toInt(&ok);
            // Each trimmed part must be a whole number from 0 to CountryCount - 1: "2, 7" ticks
            // codes 2 and 7, while "-1" or "x" returns the message quoting that part.
            if (!ok || code < 0 || code >= FilterCriteria::CountryCount)
                return QStringLiteral("\"%1\" ist kein Ländercode (0 bis %2).")
                    .arg(part)
                    .arg(FilterCriteria::CountryCount - 1);
            ticked[size_t(code)] = true;
        }
        criteria.set(FilterCriteria::LimitCountries, true);
        criteria.setCountries(ticked);
    }
    return {};
}

int CatalogueCommands::select(const QStringList& arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption all(QStringLiteral("all"));
    const QCommandLineOption none(QStringLiteral("none"));
    const QCommandLineOption numbers(QStringLiteral("nr"), QString(), QStringLiteral("N[,N...]"));
    const QCommandLineOption filter(QStringLiteral("filter"), QString(),
                                    QStringLiteral("AUSDRUCK"));
    parser.addOptions({all, none, numbers, filter});
    if (const std::optional<int> end =
            parse(parser, QStringLiteral("catalogue select"), arguments, 0, 0))
        return *end;
    // Counts the options given; none, or more than one, is a usage error, reported before the
    // catalogue is opened.
    const int given = int(parser.isSet(all)) + int(parser.isSet(none)) +
                      int(parser.isSet(numbers)) + int(parser.isSet(filter));
    if (given != 1)
        return usageError(QStringLiteral("catalogue select erwartet genau eine der Angaben --all, "
                                         "--none, --nr N[,N...] oder --filter AUSDRUCK."));

    const std::unique_ptr<catalogue::TDataModule1> module = m_openCatalogue();
    if (!module)
        return Refused;
    if (parser.isSet(all)) {
        module->AllesAuswaehlen();
    } else if (parser.isSet(none)) {
        module->AllesNichtAuswaehlen();
    } else if (parser.isSet(filter)) {
        // The --filter value goes to TableFilter as a filter expression, unchanged, and the
        // entries it lets through become the selection.
        module->TableFilter().setFilter(parser.value(filter));
        module->TableFilter().setFiltered(true);
        module->FilterAuswahlUebernehmen();
    } else if (const int status = selectNumbers(*module, parser.value(numbers)); status != Done) {
        return status;
    }
    printCounts(*module);
    return Done;
}

int CatalogueCommands::selectNumbers(catalogue::TDataModule1& module, const QString& numbers)
{
    catalogue::store::TableCursor& engines = module.TableEngines();
    catalogue::store::TableCursor& selected = module.TableEngToSend();
    // The Nr column's index is taken from TableEngines and used for both cursors, so both must
    // have Nr at the same position.
    const int nrField = engines.fieldIndex(QStringLiteral("Nr"));
    // A linear search that returns -1 when no row has that number.
    const auto rowOf = [nrField](const catalogue::store::TableCursor& view, int nr) {
        for (int row = 0; row < view.rowCount(); ++row)
            if (view.valueAt(row, nrField).toInt() == nr)
                return row;
        return -1;
    };
    // Every number is checked before anything changes, so a typo selects nothing.
    QList<int> toSelect;
    // Unlike --countries, empty parts are not skipped: "3,,4" fails on the empty part.
    for (const QString& part : numbers.split(QLatin1Char(','))) {
        bool ok = false;
        const int nr = part.trimmed().toInt(&ok);
        if (!ok)
            return fail(QStringLiteral("\"%1\" ist keine Nummer eines Suchdienstes.").arg(part));
        if (rowOf(engines, nr) >= 0)
            toSelect << nr;
        else if (rowOf(selected, nr) < 0)
            return fail(QStringLiteral("Es gibt keinen Suchdienst mit der Nummer %1.").arg(nr));
    }
    // Each number is looked up again just before its selection instead of reusing the first pass's
    // rows, because the cursor's rows can change as entries are selected.
    for (const int nr : toSelect) {
        const int row = rowOf(engines, nr);
        if (row < 0)
            continue; // named twice
        // EintragAuswaehlen works on the cursor's current row, so the cursor is moved there first.
        engines.moveTo(row);
        module.EintragAuswaehlen();
    }
    return Done;
}

// Only save or load is accepted; the file path is the single positional argument after it.
int CatalogueCommands::selection(const QStringList& arguments)
{
    const QString sub = arguments.value(0);
    if (sub != QLatin1String("save") && sub != QLatin1String("load"))
        return unknownSubcommand(
            QStringLiteral("selection"), arguments,
            QStringLiteral("selection erwartet save DATEI.suc oder load DATEI.suc."));
    QCommandLineParser parser;
    if (const std::optional<int> end =
            parse(parser, QStringLiteral("selection ") + sub, arguments.mid(1), 1, 1))
        return *end;
    const std::unique_ptr<catalogue::TDataModule1> module = m_openCatalogue();
    if (!module)
        return Refused;
    const QString path = parser.positionalArguments().first();
    if (sub == QLatin1String("save")) {
        // save returns an empty string on success, or a reason that is wrapped into the text for a
        // failed save.
        const QString failure = catalogue::SelectionFile::save(*module, path);
        if (!failure.isEmpty())
            return fail(base::FileTexts::saveFailed(path, failure));
        // Success is reported through the console UI services' information call.
        m_ui.information(base::FileTexts::saved(path));
        return Done;
    }
    // Only NotFound fails here; any other load result goes on to print the counters.
    if (catalogue::SelectionFile::load(*module, path) ==
        catalogue::SelectionFile::LoadResult::NotFound)
        return fail(base::FileTexts::notFound());
    printCounts(*module);
    return Done;
}

} // namespace pelvaro::cli
