#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QCommandLineParser;
class QTextStream;

namespace pelvaro::cli {

// What every command of pelvaro-cli shares: its output streams, its arguments read with a
// QCommandLineParser, its errors ("Fehler: " and the German reason) and its exit status.
class CliCommand
{
public:
    // One table for all commands; the help and the manual page give it as well.
    enum Status : int
    {
        Done = 0,          // done, nothing failed
        Refused = 1,       // refused, or failed before anything was done
        PartlyFailed = 2,  // done, but some services failed or were held back
        AllFailed = 3,     // done, and every service failed
        Interrupted = 130, // stopped by Ctrl+C after what was done had been filed
    };

    // The status of work done for services: how many took it, how many failed and how many
    // were held back for a later run.
    static Status outcomeStatus(int succeeded, int failed, int heldBack);

    CliCommand(QTextStream& out, QTextStream& err) : m_out(out), m_err(err) {}
    virtual ~CliCommand() = default;
    CliCommand(const CliCommand&) = delete;
    CliCommand& operator=(const CliCommand&) = delete;

    // Reads `arguments`, what follows the words of `command` ("site new"), with `parser`,
    // which holds the command's own options. Returns the status to end with when the command
    // must not go on: its help was asked for (printed), or the arguments are wrong (said on
    // standard error). Else std::nullopt, with between `minimum` and `maximum` positional
    // arguments in parser.positionalArguments().
    std::optional<int> parse(QCommandLineParser& parser, const QString& command,
                             const QStringList& arguments, qsizetype minimum, qsizetype maximum);

    // For a command made of several ("site new", "site show"): the word after it is
    // missing, "--help" or unknown. Prints the command's help or the error (`expected` when
    // the word is missing) and returns the status to end with.
    int unknownSubcommand(const QString& command, const QStringList& arguments,
                          const QString& expected);

    // "Fehler: reason" on standard error; returns Refused.
    int fail(const QString& reason);
    // The same with the command's synopsis after it, for arguments that do not fit.
    int usageError(const QString& reason);
    // "Fehler: reason" on standard error, for a command that decides its status otherwise.
    void error(const QString& reason);

protected:
    QTextStream& m_out;
    QTextStream& m_err;

private:
    QString m_command;
};

} // namespace pelvaro::cli
