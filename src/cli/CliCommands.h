#pragma once

#include "cli/CliCommand.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

class QTextStream;

namespace pelvaro::catalogue {
class TDataModule1;
}

namespace pelvaro::cli {

class ConsoleUiServices;

// pelvaro-cli: the program's functions without a window. The global options come before the
// command; each command reads its own arguments, prints its result on standard output and
// its errors, in German, on standard error, and ends with a status of CliCommand::Status.
class CliCommands : public CliCommand
{
public:
    CliCommands(QTextStream& out, QTextStream& err);
    ~CliCommands() override;

    // arguments without the program name.
    int run(const QStringList& arguments);
    // Standard input, read by "site new" and "metatags generate"; tests replace it.
    void setStandardInput(const QByteArray& input)
    {
        m_stdin = input;
        m_stdinSet = true;
    }

    static QString usage();

private:
    int dispatch(const QString& command, const QStringList& arguments);
    int reportCommand(const QStringList& arguments);
    // Opens the catalogue of the program directory; nullptr after its error was printed.
    std::unique_ptr<catalogue::TDataModule1> openCatalogue();
    QString programDirectory() const;
    // The user's settings, or with --home the settings of that program directory.
    QString settingsFile() const;
    QByteArray readStandardInput();

    std::unique_ptr<ConsoleUiServices> m_ui;
    QString m_home;
    QByteArray m_stdin;
    bool m_stdinSet = false;
};

} // namespace pelvaro::cli
