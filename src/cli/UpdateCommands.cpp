/*
 * Runs the update subcommands. run hands the arguments after the first to info, compare or check.
 * compare prints whether one version is newer than the other. info loads the settings, fetches one
 * update information page and prints its fields as NAME=value lines. check loads the settings,
 * builds an UpdateSequence and updates the catalogue or the program into a download folder.
 * AnsweringConsole takes the place of the window's questions, and transfer progress goes to
 * standard error through LoopTransferDisplay.
 */
#include "cli/UpdateCommands.h"

#include "base/SettingsStore.h"
#include "catalogue/TDataModule1.h"
#include "cli/ArchiveModule.h"
#include "cli/ConsoleUiServices.h"
#include "updates/LoopTransferDisplay.h"
#include "updates/TWebFileInfo.h"
#include "updates/UpdateSequence.h"

#include <QCommandLineParser>
#include <QDir>
#include <QTextStream>

namespace pelvaro::cli {

using base::MessageAnswer;
using base::MessageButtons;
using base::MessageKind;
using updates::TWebFileInfo;

namespace {

// The console door with the questions answered as the command line says: every question
// Yes (and the save dialog's proposed name taken) or every question No. Each question is
// printed with the answer it got.
class AnsweringConsole : public ConsoleUiServices
{
public:
    // m_out is the stream the questions and their answers go to; the base class gets both streams
    // for every other box.
    AnsweringConsole(QTextStream& out, QTextStream& err, bool yes)
        : ConsoleUiServices(out, err), m_out(out), m_yes(yes)
    {
    }

    // Only Yes/No and Yes/No/Cancel questions are answered here, and Cancel is never the answer;
    // any other box goes to the base class unchanged.
    MessageAnswer showMessage(MessageKind kind, const QString& title, const QString& text,
                              MessageButtons buttons) override
    {
        if (buttons != MessageButtons::YesNo && buttons != MessageButtons::YesNoCancel)
            return ConsoleUiServices::showMessage(kind, title, text, buttons);
        m_out << text << '\n' << (m_yes ? "-> Ja" : "-> Nein") << '\n';
        m_out.flush();
        return m_yes ? MessageAnswer::Yes : MessageAnswer::No;
    }

    std::optional<base::SaveFileChoice>
    getSaveFileChoice(const base::FileDialogRequest& request) override
    {
        // Prints the proposed folder, then as the answer either that folder or Abbrechen.
        m_out << request.title << ": " << QDir::toNativeSeparators(request.directory) << '\n'
              << "-> "
              << (m_yes ? QDir::toNativeSeparators(request.directory) : QStringLiteral("Abbrechen"))
              << '\n';
        m_out.flush();
        if (!m_yes)
            return std::nullopt;
        // Yes takes the request's directory and filter unchanged.
        return base::SaveFileChoice{request.directory, request.selectedFilter};
    }

private:
    QTextStream& m_out;
    bool m_yes;
};

} // namespace

UpdateCommands::UpdateCommands(QTextStream& out, QTextStream& err, QString settingsPath,
                               OpenCatalogue openCatalogue)
    : CliCommand(out, err), m_settingsPath(std::move(settingsPath)),
      m_openCatalogue(std::move(openCatalogue))
{
}

int UpdateCommands::run(const QStringList& arguments)
{
    const QString sub = arguments.value(0);
    if (sub == QLatin1String("info"))
        return info(arguments.mid(1));
    if (sub == QLatin1String("compare"))
        return compare(arguments.mid(1));
    if (sub == QLatin1String("check"))
        return check(arguments.mid(1));
    return unknownSubcommand(QStringLiteral("update"), arguments,
                             QStringLiteral("update erwartet info, compare oder check."));
}

int UpdateCommands::compare(const QStringList& arguments)
{
    QCommandLineParser parser;
    if (const std::optional<int> end =
            parse(parser, QStringLiteral("update compare"), arguments, 2, 2))
        return *end;
    // parse was given two as both the least and the most count, so both positions are there.
    const QStringList versions = parser.positionalArguments();
    // The answer is the output; both answers are a comparison done.
    m_out << (TWebFileInfo::IsNewerVersion(versions.at(0), versions.at(1),
                                           updates::TWebFileInfoVersionFormat::wfivBuildNumber)
                  ? "true"
                  : "false")
          << '\n';
    m_out.flush();
    return Done;
}

int UpdateCommands::info(const QStringList& arguments)
{
    QCommandLineParser parser;
    if (const std::optional<int> end =
            parse(parser, QStringLiteral("update info"), arguments, 1, 1))
        return *end;
    const QString address = parser.positionalArguments().first();
    base::SettingsStore settings(m_settingsPath);
    if (!settings.LoadSettings())
        return fail(base::SettingsStore::readErrorText());
    // The questions go to standard error and are answered No, so standard output holds only the
    // NAME=value lines.
    AnsweringConsole ui(m_err, m_err, false);
    updates::LoopTransferDisplay display([this](const QString& line) {
        m_err << line << '\n';
        m_err.flush();
    });
    TWebFileInfo info(ui, display);
    const base::Settings& s = settings.settings();
    info.setConnection(submit::ConnectionSettings::from(s));
    info.setHomeURL(address);
    // An address that setHomeURL does not take leaves HomeURL empty, and it is refused before
    // anything is fetched.
    if (info.HomeURL().isEmpty())
        return fail(QStringLiteral("\"%1\" ist keine http://-Adresse.").arg(address));
    if (!info.FetchInfo()) {
        error(info.LastError());
        // A failed fetch ends with the same status check gives when its one update fails.
        return outcomeStatus(0, 1, 0);
    }
    // Printed in this fixed order, one NAME=value line each.
    const std::pair<const char*, QString> values[] = {
        {"ProductName", info.ProductName()},       {"ProductVersion", info.ProductVersion()},
        {"ProductDateStr", info.ProductDateStr()}, {"ProductAuthor", info.ProductAuthor()},
        {"DownloadURL", info.DownloadURL()},       {"ProductReadMe", info.ProductReadMe()},
        {"RunParams", info.RunParams()},
    };
    for (const auto& [name, value] : values)
        m_out << name << '=' << value << '\n';
    m_out.flush();
    return Done;
}

int UpdateCommands::check(const QStringList& arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption serverOption(QStringLiteral("server"), QString(),
                                          QStringLiteral("ADRESSE"));
    const QCommandLineOption yesOption(QStringLiteral("yes"));
    const QCommandLineOption noOption(QStringLiteral("no"));
    const QCommandLineOption toOption(QStringLiteral("to"), QString(),
                                      QStringLiteral("VERZEICHNIS"));
    parser.addOptions({serverOption, yesOption, noOption, toOption});
    if (const std::optional<int> end =
            parse(parser, QStringLiteral("update check"), arguments, 1, 1))
        return *end;
    const QString what = parser.positionalArguments().first();
    if (what != QLatin1String("catalogue") && what != QLatin1String("program"))
        return usageError(QStringLiteral("update check erwartet catalogue oder program."));
    // Of --yes and --no, the last one given counts.
    const QStringList named = parser.optionNames();
    // Example: with --yes --no, yes is at 0 and no at 1, so yes is false; with neither option
    // lastYes is -1 and yes is false, the same as --no.
    const auto lastYes = named.lastIndexOf(QStringLiteral("yes"));
    const bool yes = lastYes >= 0 && lastYes > named.lastIndexOf(QStringLiteral("no"));
    // Without --to the current folder takes the downloads; the folder must already exist, as it is
    // not made here.
    const QString folder = parser.isSet(toOption) ? parser.value(toOption) : QDir::currentPath();
    if (!QDir(folder).exists())
        return fail(QStringLiteral("Das Verzeichnis %1 gibt es nicht.").arg(folder));

    base::SettingsStore settings(m_settingsPath);
    if (!settings.LoadSettings())
        return fail(base::SettingsStore::readErrorText());
    // Here the questions and their answers go to standard output, as part of what check reports.
    AnsweringConsole ui(m_out, m_err, yes);
    updates::LoopTransferDisplay display([this](const QString& line) {
        m_err << line << '\n';
        m_err.flush();
    });
    updates::UpdateSequence sequence(ui, settings, display);
    // The server is set only when --server was given.
    if (parser.isSet(serverOption))
        sequence.setServer(parser.value(serverOption));
    // The folder is made absolute before it is handed on, so a relative --to is resolved against
    // the current folder at this point.
    sequence.setDownloadDirectory(QDir(folder).absolutePath());

    updates::UpdateResult result;
    if (what == QLatin1String("catalogue")) {
        // Refused before anything is fetched when the archives could not be installed.
        if (const QString problem = ArchiveModule::problem(); !problem.isEmpty())
            return fail(problem);
        sequence.setCatalogueInstaller(&ArchiveModule::install);
        const std::unique_ptr<catalogue::TDataModule1> module = m_openCatalogue();
        // A null module means its error was already printed, so only the status is returned.
        if (!module)
            return Refused;
        ConsoleUiServices::HeldProblems problems(ui);
        result = sequence.updateCatalogue(*module);
        // refused() is called only when the update failed.
        if (result.failed)
            problems.refused();
        // After a catalogue refresh, prints the catalogue version from the settings and the number
        // of records in TableEngines.
        if (result.outcome == updates::UpdateOutcome::RefreshCatalogue)
            m_out << "IDNSDV=" << settings.settings().catalogueVersion << '\n'
                  << "Suchdienste=" << module->AnzahlDatensaetze(QStringLiteral("TableEngines"))
                  << '\n';
    } else {
        ConsoleUiServices::HeldProblems problems(ui);
        result = sequence.updateProgram();
        if (result.failed)
            problems.refused();
        // The program update asked for the program to end; the line tells a script so.
        if (result.outcome == updates::UpdateOutcome::EndProgram)
            m_out << "Programmende angefordert\n";
    }
    m_out.flush();
    // Reading, downloading or installing failed: the one thing asked for could not be had.
    return result.failed ? outcomeStatus(0, 1, 0) : Done;
}

} // namespace pelvaro::cli
