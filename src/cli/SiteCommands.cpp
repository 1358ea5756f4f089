/*
 * Carries out the site subcommands new, show and value on site files. new builds a record from
 * JSON, fills one undated entry per catalogued service and writes it. show prints a file's record
 * as indented JSON, and value prints one numbered field as a run would send it. The catalogue is
 * opened only through the injected opener, and only new and field 7 of value need it; a null
 * result ends the command as Refused. Unreadable site files throw Error from readSiteFile.
 */
#include "cli/SiteCommands.h"

#include "base/Error.h"
#include "base/SystemError.h"
#include "catalogue/CatalogueSiteDates.h"
#include "catalogue/ServiceCategories.h"
#include "catalogue/TDataModule1.h"
#include "cli/ConsoleUiServices.h"
#include "cli/SiteJson.h"
#include "site/FieldValues.h"
#include "site/SiteFile.h"
#include "site/SiteRecord.h"

#include <QCommandLineParser>
#include <QFile>
#include <QJsonDocument>
#include <QTextStream>

namespace pelvaro::cli {

using site::SiteRecord;

namespace {

// Turns a failed read into an Error carrying the reader's message, so callers need no failure
// branch.
SiteRecord readSiteFile(const QString& path)
{
    site::SiteFile::ReadResult read = site::SiteFile::read(path);
    if (read.failure != site::SiteFile::Failure::None)
        throw Error(read.message);
    return read.record;
}

// Field 7 is the category in a service's own wording, so it is the only field that needs a service
// number.
constexpr int CategoryField = 7;

} // namespace

SiteCommands::SiteCommands(QTextStream& out, QTextStream& err, ConsoleUiServices& ui,
                           OpenCatalogue openCatalogue, ReadInput readInput)
    : CliCommand(out, err), m_ui(ui), m_openCatalogue(std::move(openCatalogue)),
      m_readInput(std::move(readInput))
{
}

int SiteCommands::run(const QStringList& arguments)
{
    const QString sub = arguments.value(0);
    if (sub == QLatin1String("new"))
        return siteNew(arguments.mid(1));
    if (sub == QLatin1String("show"))
        return show(arguments.mid(1));
    if (sub == QLatin1String("value"))
        return value(arguments.mid(1));
    return unknownSubcommand(QStringLiteral("site"), arguments,
                             QStringLiteral("site erwartet new, show, value oder crawl."));
}

int SiteCommands::siteNew(const QStringList& arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption from(QStringLiteral("from"), QString(), QStringLiteral("DATEI.json"));
    parser.addOption(from);
    if (const std::optional<int> end = parse(parser, QStringLiteral("site new"), arguments, 1, 1))
        return *end;
    const QString target = parser.positionalArguments().first();

    QByteArray json;
    if (!parser.isSet(from)) {
        // Without --from, the JSON comes from the injected input reader.
        json = m_readInput();
    } else {
        QFile file(parser.value(from));
        if (!file.open(QIODevice::ReadOnly))
            return fail(
                QStringLiteral("Die Datei %1 kann nicht gelesen werden: %2")
                    .arg(file.fileName(), base::SystemError::fromSystemText(file.errorString())));
        json = file.readAll();
    }

    SiteRecord record = SiteJson::fromJson(SiteJson::parseObject(json));
    // As "Speichern" in the window writes a new site: one date entry per catalogued
    // service, none of them with a date yet. Only read from the catalogue: its dates may
    // belong to the site a window beside us has open.
    const std::unique_ptr<catalogue::TDataModule1> module = m_openCatalogue();
    if (!module)
        return Refused;
    catalogue::CatalogueSiteDates(*module, m_ui).collectDates(record);
    // collectDates may bring dates from the catalogue; they are zeroed so the new file starts with
    // every service undated.
    for (site::EngineDateEntry& entry : record.dates)
        entry.date = 0.0;
    const QString failure = site::SiteFile::write(target, record);
    if (!failure.isEmpty())
        return fail(
            QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2").arg(target, failure));
    return Done;
}

int SiteCommands::show(const QStringList& arguments)
{
    QCommandLineParser parser;
    if (const std::optional<int> end = parse(parser, QStringLiteral("site show"), arguments, 1, 1))
        return *end;
    const SiteRecord record = readSiteFile(parser.positionalArguments().first());
    m_out << QString::fromUtf8(
        QJsonDocument(SiteJson::toJson(record)).toJson(QJsonDocument::Indented));
    m_out.flush();
    return Done;
}

int SiteCommands::value(const QStringList& arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption service(QStringLiteral("service"), QString(), QStringLiteral("NR"));
    parser.addOption(service);
    if (const std::optional<int> end = parse(parser, QStringLiteral("site value"), arguments, 2, 2))
        return *end;
    // The second positional argument is the field number; the first is the site file, which is
    // read only after every argument checks out.
    const QString numberText = parser.positionalArguments().at(1);
    bool ok = false;
    const int number = numberText.toInt(&ok);
    if (!ok)
        return fail(QStringLiteral("\"%1\" ist keine Feldnummer.").arg(numberText));
    std::optional<int> serviceNr;
    if (parser.isSet(service)) {
        serviceNr = parser.value(service).toInt(&ok);
        if (!ok)
            return fail(QStringLiteral("\"%1\" ist keine Nummer eines Suchdienstes.")
                            .arg(parser.value(service)));
    }
    // Checked before the file is read, so a missing --service fails without touching the file.
    if (number == CategoryField && !serviceNr)
        return fail(QStringLiteral("Die Feldnummer 7 ist die Kategorie im Wortlaut eines "
                                   "Suchdienstes: Geben Sie dessen Nummer mit --service NR an."));
    const SiteRecord record = readSiteFile(parser.positionalArguments().first());

    std::optional<QString> value;
    if (number == CategoryField) {
        // The text a run would send to this service: its own word for the site's category.
        const std::unique_ptr<catalogue::TDataModule1> module = m_openCatalogue();
        if (!module)
            return Refused;
        catalogue::store::TableCursor& services = module->TableTMP();
        // The table may already be open from earlier use of the module; it is opened only when it
        // is not.
        if (!services.isOpen())
            services.open();
        const int nrField = services.fieldIndex(QStringLiteral("Nr"));
        int row = 0;
        // A linear search by the Nr column; running off the end means there is no such service.
        while (row < services.rowCount() && services.valueAt(row, nrField).toInt() != *serviceNr)
            ++row;
        if (row == services.rowCount())
            return fail(
                QStringLiteral("Es gibt keinen Suchdienst mit der Nummer %1.").arg(*serviceNr));
        // The cursor is placed on the service's row before the categories and FeldWert are
        // consulted.
        services.moveTo(row);
        const catalogue::ServiceCategories categories(*module);
        value = site::FieldValues::FeldWert(record, number, &categories);
    } else {
        value = site::FieldValues::FeldWert(record, number, nullptr);
    }
    // FeldWert yields nothing for a number it does not know, such as 0 or 47; the message names
    // the valid range.
    if (!value)
        return fail(QStringLiteral("Die Feldnummer %1 bezeichnet keinen Wert der Kenndaten "
                                   "(gültig sind 1 bis 46).")
                        .arg(number));
    m_out << *value << '\n';
    m_out.flush();
    return Done;
}

} // namespace pelvaro::cli
