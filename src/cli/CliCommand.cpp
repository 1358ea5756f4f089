/*
 * Gives every command its option parsing, its error lines and its exit statuses. parse reads a
 * command's words with QCommandLineParser and turns each parser complaint into a German usage
 * error; unknownSubcommand covers commands made of several words. parse and unknownSubcommand
 * record the command in m_command, and usageError looks its synopsis up from that, so one of them
 * must run first for the command's own call line to appear. fail, usageError and error all flush
 * standard output before writing "Fehler:" to standard error.
 */
#include "cli/CliCommand.h"

#include "cli/CliHelp.h"

#include <QCommandLineParser>
#include <QRegularExpression>
#include <QTextStream>

namespace pelvaro::cli {

// Example: (5,0,0) gives Done and (0,2,0) gives AllFailed, while (3,1,0) and (0,0,2) give
// PartlyFailed; held-back services alone never count as every one failing.
CliCommand::Status CliCommand::outcomeStatus(int succeeded, int failed, int heldBack)
{
    if (failed == 0 && heldBack == 0)
        return Done;
    return succeeded == 0 && failed > 0 ? AllFailed : PartlyFailed;
}

std::optional<int> CliCommand::parse(QCommandLineParser& parser, const QString& command,
                                     const QStringList& arguments, qsizetype minimum,
                                     qsizetype maximum)
{
    m_command = command;
    const QCommandLineOption help(QStringList{QStringLiteral("help"), QStringLiteral("h")});
    parser.addOption(help);
    // "-threads" reads as "--threads", not as six one-letter options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // The parser wants a program name before the arguments; its own error texts are English
    // and are not shown.
    if (!parser.parse(QStringList{QStringLiteral("pelvaro-cli")} + arguments)) {
        if (!parser.unknownOptionNames().isEmpty()) {
            const QString name = parser.unknownOptionNames().first();
            // A one-letter name gets one dash and a longer one two, so "x" is shown as "-x" and
            // "threads" as "--threads".
            const QString shown =
                (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
            // "--home" written after the command gets its own hint, because run only accepts it
            // before the command word.
            if (name == QLatin1String("home"))
                return usageError(QStringLiteral("%1 ist eine globale Option und steht vor dem "
                                                 "Befehl.")
                                      .arg(shown));
            return usageError(QStringLiteral("Unbekannte Option %1.").arg(shown));
        }
        // The only other complaints name one option: a value is missing after it, or it was
        // given one with "=" although it takes none.
        static const QRegularExpression quoted(QStringLiteral("'([^']*)'"));
        // The option is the first single-quoted part of the parser's error text; when it also
        // stands alone among the arguments, its value was missing, otherwise it was given one it
        // does not take.
        const QString option = quoted.match(parser.errorText()).captured(1);
        if (arguments.contains(option))
            return usageError(QStringLiteral("%1 erwartet einen Wert.").arg(option));
        return usageError(QStringLiteral("%1 nimmt keinen Wert.").arg(option));
    }
    if (parser.isSet(help)) {
        // An empty command is the global parse from run, so the help there is the whole usage
        // rather than one command's part.
        m_out << (command.isEmpty() ? CliHelp::usage() : CliHelp::commandHelp(command));
        m_out.flush();
        return Done;
    }
    const qsizetype count = parser.positionalArguments().size();
    if (count < minimum)
        return usageError(QStringLiteral("Es fehlen Angaben."));
    if (count > maximum)
        return usageError(QStringLiteral("Zu viele Angaben: \"%1\".")
                              .arg(parser.positionalArguments().at(maximum)));
    return std::nullopt;
}

int CliCommand::unknownSubcommand(const QString& command, const QStringList& arguments,
                                  const QString& expected)
{
    m_command = command;
    // With no word after the command, `expected` is the reason; "--help" or "-h" as the first word
    // prints the command's help and ends with Done.
    if (arguments.isEmpty())
        return usageError(expected);
    const QString& word = arguments.first();
    if (word == QLatin1String("--help") || word == QLatin1String("-h")) {
        m_out << CliHelp::commandHelp(command);
        m_out.flush();
        return Done;
    }
    return usageError(QStringLiteral("Unbekannter Befehl \"%1 %2\".").arg(command, word));
}

int CliCommand::fail(const QString& reason)
{
    error(reason);
    return Refused;
}

int CliCommand::usageError(const QString& reason)
{
    // Flushing standard output first keeps what was already printed ahead of the error when both
    // streams reach the same terminal.
    m_out.flush();
    m_err << QStringLiteral("Fehler: ") << reason << '\n';
    const QString synopsis = CliHelp::synopsis(m_command);
    // The synopsis is empty when m_command is empty or names no entry of the help, and the general
    // call line is shown instead.
    if (synopsis.isEmpty())
        m_err << QStringLiteral("Aufruf: pelvaro-cli [--home VERZEICHNIS] BEFEHL ...\n"
                                "Mehr mit: pelvaro-cli --help\n");
    else
        m_err << QStringLiteral("Aufruf: pelvaro-cli %1\n").arg(synopsis)
              << QStringLiteral("Mehr mit: pelvaro-cli %1 --help\n").arg(m_command);
    m_err.flush();
    return Refused;
}

void CliCommand::error(const QString& reason)
{
    m_out.flush();
    m_err << QStringLiteral("Fehler: ") << reason << '\n';
    m_err.flush();
}

} // namespace pelvaro::cli
