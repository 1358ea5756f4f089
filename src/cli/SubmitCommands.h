#pragma once

#include "cli/CliCommand.h"
#include "submit/SubmissionRun.h"
#include "submit/SubmissionScheduler.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QTextStream;

namespace pelvaro::base {
class SettingsStore;
struct Settings;
} // namespace pelvaro::base
namespace pelvaro::catalogue {
class TDataModule1;
}
namespace pelvaro::site {
class SiteDocument;
struct SiteRecord;
} // namespace pelvaro::site

namespace pelvaro::submit {
class SubmissionSession;
}

namespace pelvaro::cli {

class ConsoleUiServices;
class InterruptWatch;

// "prepare" and "submit": a submission run without a window.
class SubmitCommands : public CliCommand
{
public:
    // Opens the program directory's catalogue; nullptr after its error was printed.
    using OpenCatalogue = std::function<std::unique_ptr<catalogue::TDataModule1>()>;

    SubmitCommands(ConsoleUiServices& ui, QTextStream& out, QTextStream& err,
                   const QString& programDirectory, const QString& settingsFile,
                   OpenCatalogue openCatalogue);

    int prepare(const QStringList& arguments);
    int submit(const QStringList& arguments);

    // A result line as the command line prints it: "+" or "-", TAB, the line with its CR
    // shown as a TAB.
    static QString printable(bool success, const QString& line);

private:
    struct Options
    {
        QString sitePath; // absolute
        std::optional<int> threads;
        submit::ConnectionSettings::Overrides connection; // --proxy, --ca-file
        submit::SubmissionRun::Clock today = submit::SubmissionRun::systemClock();
        QString reportPath;
        QString standardReportPath;
        bool json = false;
    };
    // What the run's lines said so far.
    struct Tally
    {
        int succeeded = 0;
        int failed = 0;
        int heldBack = 0;
    };

    // The options, or the status to end with when they are wrong or only help was asked for.
    std::optional<int> readOptions(const QStringList& arguments, Options& options);
    // Why the options cannot be used before anything is done; empty when they can.
    QString optionProblem(const Options& options, const QString& certificates) const;
    // From the site file to the filed outcome; returns the status.
    int run(catalogue::TDataModule1& module, const Options& options, InterruptWatch& interrupts);
    // Opens the site file as the window does and makes the checks before a run; false after
    // saying why the run cannot start.
    bool openSite(site::SiteDocument& document, submit::SubmissionRun& run, const Options& options);
    // For the JSON lines: which services of the list are IndexNow endpoints, and the
    // addresses they are sent.
    void noteIndexNowServices(const submit::SendList& list, const site::SiteRecord& record);
    // The outcome, the site's ledger and file, the services' waits; false after saying what
    // could not be kept.
    bool fileOutcome(submit::SubmissionSession& session, site::SiteDocument& document,
                     const Options& options);
    void printSummary(int status, bool interrupted, const QString& indexNowStop);
    // Prints one result line (text or JSON) and counts it.
    void printResult(bool success, const QString& line);
    // The scheduler without a window: every result line printed as it is filed, Ctrl+C as
    // the window's "Abbrechen", until the run ends.
    void send(const submit::SendList& list, QStringList& success, QStringList& failures,
              const submit::SubmissionScheduler::Settings& settings, InterruptWatch& interrupts);
    // The status report (RTF) and the standard report (PDF) of the run, when asked for;
    // false after saying why one could not be written.
    bool writeReports(const Options& options, const QStringList& success,
                      const QStringList& failures, const submit::SubmissionRun& run,
                      const site::SiteRecord& record);

    ConsoleUiServices& m_ui;
    QString m_programDirectory;
    QString m_settingsFile;
    OpenCatalogue m_openCatalogue;
    bool m_json = false;
    Tally m_tally;
    // For the JSON lines: the IndexNow services of the run and the addresses they are sent.
    QList<qint32> m_indexNowServices;
    QStringList m_indexNowAddresses;
};

} // namespace pelvaro::cli
