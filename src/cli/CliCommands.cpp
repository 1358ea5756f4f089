/*
 * Runs pelvaro-cli without a window: run reads the global --home option, dispatch picks a command
 * class by the first word (and, for two commands, the second) and hands it the streams, the shared
 * ConsoleUiServices and callbacks. openCatalogue and readStandardInput go to the commands as
 * lambdas on this object, so a command opens the catalogue only when it needs one and sees input
 * set by setStandardInput. m_home decides both the program directory and the settings file. A
 * pelvaro::Error escaping any command is caught in run and ends with Refused.
 */
#include "cli/CliCommands.h"

#include "base/Error.h"
#include "base/FileTexts.h"
#include "base/ProgramPaths.h"
#include "base/SettingsStore.h"
#include "base/SystemError.h"
#include "catalogue/TDataModule1.h"
#include "cli/CatalogueCommands.h"
#include "cli/CliHelp.h"
#include "cli/CliReports.h"
#include "cli/ConsoleUiServices.h"
#include "cli/CrawlCommands.h"
#include "cli/DemoServer.h"
#include "cli/IndexNowCommands.h"
#include "cli/ReportModule.h"
#include "cli/SiteCommands.h"
#include "cli/SubmitCommands.h"
#include "cli/ToolCommands.h"
#include "cli/UpdateCommands.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

namespace pelvaro::cli {

CliCommands::CliCommands(QTextStream& out, QTextStream& err)
    : CliCommand(out, err), m_ui(std::make_unique<ConsoleUiServices>(out, err))
{
}

CliCommands::~CliCommands() = default;

QString CliCommands::usage()
{
    return CliHelp::usage();
}

int CliCommands::run(const QStringList& arguments)
{
    // Global options count only before the command: after it, every word belongs to the
    // command, so "--home" there can be the value of one of its options.
    QCommandLineParser parser;
    // Once the command word appears, every later word is positional and passes through to the
    // command, so "site new x.sit --home y" leaves "--home" to it.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    const QCommandLineOption home(QStringLiteral("home"), QString(), QStringLiteral("VERZEICHNIS"));
    parser.addOption(home);
    // A minimum of 0 and a maximum of the argument count mean parse never rejects the number of
    // words here; only help and unknown options end early.
    if (const std::optional<int> end = parse(parser, QString(), arguments, 0, arguments.size()))
        return *end;
    if (parser.isSet(home)) {
        m_home = parser.value(home);
        // "--home=" or an empty quoted value reaches here as an empty string and is refused.
        if (m_home.isEmpty())
            return usageError(QStringLiteral("--home erwartet ein Verzeichnis."));
    }
    const QStringList words = parser.positionalArguments();
    if (words.isEmpty()) {
        // A missing command prints the whole usage rather than usageError's short call line.
        m_err << QStringLiteral("Fehler: Es fehlt ein Befehl.\n\n") << usage();
        m_err.flush();
        return Refused;
    }
    try {
        return dispatch(words.first(), words.mid(1));
    } catch (const Error& e) {
        return fail(e.message());
    }
}

int CliCommands::dispatch(const QString& command, const QStringList& arguments)
{
    const auto openCatalogue = [this] { return this->openCatalogue(); };
    // value(0) yields an empty string when the command has no further words.
    const QString sub = arguments.value(0);
    // These two pairs must be checked before the general "site" and "indexnow" branches; below
    // them they would reach SiteCommands or IndexNowCommands instead of CrawlCommands.
    if ((command == QLatin1String("site") && sub == QLatin1String("crawl")) ||
        (command == QLatin1String("indexnow") && sub == QLatin1String("submit"))) {
        CrawlCommands commands(m_out, m_err, settingsFile(), openCatalogue);
        return command == QLatin1String("site") ? commands.crawl(arguments.mid(1))
                                                : commands.indexNowSubmit(arguments.mid(1));
    }
    if (command == QLatin1String("site"))
        return SiteCommands(m_out, m_err, *m_ui, openCatalogue,
                            [this] { return readStandardInput(); })
            .run(arguments);
    if (command == QLatin1String("catalogue"))
        return CatalogueCommands(m_out, m_err, *m_ui, programDirectory(), openCatalogue)
            .catalogue(arguments);
    if (command == QLatin1String("selection"))
        return CatalogueCommands(m_out, m_err, *m_ui, programDirectory(), openCatalogue)
            .selection(arguments);
    if (command == QLatin1String("report"))
        return reportCommand(arguments);
    if (command == QLatin1String("metatags"))
        return ToolCommands(m_out, m_err).metatags(arguments, [this] {
            return readStandardInput();
        });
    if (command == QLatin1String("ping"))
        return ToolCommands(m_out, m_err).ping(arguments);
    if (command == QLatin1String("update"))
        return UpdateCommands(m_out, m_err, settingsFile(), openCatalogue).run(arguments);
    if (command == QLatin1String("indexnow"))
        return IndexNowCommands(m_out, m_err, settingsFile()).run(arguments);
    if (command == QLatin1String("demo-server"))
        return DemoServer::runCommand(arguments, m_out, m_err);
    if (command == QLatin1String("prepare") || command == QLatin1String("submit")) {
        SubmitCommands commands(*m_ui, m_out, m_err, programDirectory(), settingsFile(),
                                openCatalogue);
        return command == QLatin1String("prepare") ? commands.prepare(arguments)
                                                   : commands.submit(arguments);
    }
    // m_command is still empty from the global parse here, so the error carries the general call
    // line.
    return usageError(QStringLiteral("Unbekannter Befehl \"%1\".").arg(command));
}

QByteArray CliCommands::readStandardInput()
{
    // Input given by setStandardInput is returned on every call; otherwise the process's standard
    // input is read to its end.
    if (m_stdinSet)
        return m_stdin;
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        throw Error(QStringLiteral("Die Standardeingabe kann nicht gelesen werden."));
    return in.readAll();
}

QString CliCommands::programDirectory() const
{
    // Recomputed on each call from m_home, so it always follows the --home option read in run.
    return base::ProgramPaths::fromEnvironment(m_home).programDirectory();
}

QString CliCommands::settingsFile() const
{
    // A folder named for one call keeps its own settings, so a trial there (another
    // catalogue version, other waits, other recent files) leaves the user's alone.
    return m_home.isEmpty() ? base::SettingsStore::defaultFilePath()
                            : base::SettingsStore::filePathIn(programDirectory());
}

std::unique_ptr<catalogue::TDataModule1> CliCommands::openCatalogue()
{
    // Each failure below calls problems.refused() before returning nullptr, matching the contract
    // that the error was already printed.
    ConsoleUiServices::HeldProblems problems(*m_ui);
    base::SettingsStore settings(settingsFile());
    // Settings that cannot be read stop the opening before the data directory is touched.
    if (!settings.LoadSettings()) {
        m_ui->error(base::SettingsStore::readErrorText());
        problems.refused();
        return nullptr;
    }
    // A user of an installed program may call the command line before the window ever
    // ran; the catalogue is copied from the installation then, as the window's start does.
    const base::ProgramPaths paths(programDirectory());
    // mkpath also succeeds for a directory that already exists, so seeding is attempted on every
    // opening where the directory is available.
    if (QDir().mkpath(paths.dataDirectory()))
        paths.seedDataDirectory(base::ProgramPaths::installedDataDirectory());
    auto module = std::make_unique<catalogue::TDataModule1>(*m_ui);
    // The catalogue version comes from the settings file chosen by settingsFile, so a --home
    // directory can open another version.
    if (!module->open(paths.dataDirectory(), settings.settings().catalogueVersion)) {
        problems.refused();
        return nullptr;
    }
    // A command reads most of the catalogue once; SQLite's default cache would keep all of it
    // (over 1 MiB of a submit's peak memory), while 256 KiB hold what is read again.
    module->limitPageCache(256);
    return module;
}

int CliCommands::reportCommand(const QStringList& arguments)
{
    // "text" is the only subcommand of report; a missing word, "--help" or any other word goes to
    // unknownSubcommand.
    if (arguments.value(0) != QLatin1String("text"))
        return unknownSubcommand(QStringLiteral("report"), arguments,
                                 QStringLiteral("report erwartet text DATEI.rtf."));
    QCommandLineParser parser;
    if (const std::optional<int> end =
            parse(parser, QStringLiteral("report text"), arguments.mid(1), 1, 1))
        return *end;
    const QString path = parser.positionalArguments().first();
    // A missing path or a directory gets the not-found text before any attempt to open it.
    if (!QFileInfo(path).isFile())
        return fail(base::FileTexts::notFound() + QStringLiteral(" (%1)").arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Die Datei %1 kann nicht gelesen werden: %2")
                        .arg(path, base::SystemError::fromSystemText(file.errorString())));
    // The reports come from a separately loaded module; when it cannot be had, its own problem
    // text becomes the error.
    CliReports* reports = ReportModule::reports();
    if (!reports)
        return fail(ReportModule::problem());
    m_out << reports->rtfParagraphText(file.readAll());
    m_out.flush();
    return Done;
}

} // namespace pelvaro::cli
