#include "cli/SubmitCommands.h"

#include "base/AtomicFile.h"
#include "base/ProgramPaths.h"
#include "base/SettingsStore.h"
#include "base/SystemError.h"
#include "catalogue/CatalogueSiteDates.h"
#include "catalogue/TDataModule1.h"
#include "cli/CliReports.h"
#include "cli/ConnectionOptions.h"
#include "cli/ConsoleUiServices.h"
#include "cli/InterruptWatch.h"
#include "cli/ReportModule.h"
#include "site/FieldGuidance.h"
#include "site/RecentFileList.h"
#include "site/SiteDocument.h"
#include "site/SiteFile.h"
#include "site/SiteForm.h"
#include "site/SiteRecord.h"
#include "site/SubmissionLedger.h"
#include "submit/HttpExchange.h"
#include "submit/IndexNowSubmission.h"
#include "submit/RunPreview.h"
#include "submit/SubmissionRun.h"
#include "submit/SubmissionScheduler.h"
#include "submit/SubmissionSession.h"
#include "submit/TEineEngine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSocketNotifier>
#include <QTextStream>

#include <cerrno>

namespace pelvaro::cli {

namespace {

// Without controls, the record itself is what the "page" shows.
class RecordForm : public site::SiteForm
{
public:
    void readInto(site::SiteRecord& record) const override
    {
        // A page has no controls for these: what the record holds now stays.
        const auto keys = record.Key;
        const auto dates = record.dates;
        const QString indexNowKey = record.indexNowKey;
        const QStringList indexNowUrls = record.indexNowUrls;
        const site::SubmissionLedger ledger = record.ledger;
        record = m_shown;
        record.Key = keys;
        record.dates = dates;
        record.indexNowKey = indexNowKey;
        record.indexNowUrls = indexNowUrls;
        record.ledger = ledger;
    }
    void showRecord(const site::SiteRecord& record) override { m_shown = record; }

private:
    site::SiteRecord m_shown;
};

// A result line taken apart: "name TAB message TAB status CR number TAB address".
struct ResultFields
{
    QString name;
    QString message;
    int status = 0;
    qint32 number = 0;
    QString address;
};

ResultFields resultFields(const QString& line)
{
    const qsizetype cr = line.indexOf(QLatin1Char('\r'));
    const QString head = line.left(cr);
    const QString tail = cr < 0 ? QString() : line.mid(cr + 1);
    const qsizetype firstTab = head.indexOf(QLatin1Char('\t'));
    const qsizetype lastTab = head.lastIndexOf(QLatin1Char('\t'));
    ResultFields fields;
    fields.name = head.left(firstTab);
    fields.message =
        lastTab > firstTab ? head.mid(firstTab + 1, lastTab - firstTab - 1) : QString();
    fields.status = head.mid(lastTab + 1).toInt();
    fields.number = tail.section(QLatin1Char('\t'), 0, 0).toInt();
    fields.address = tail.section(QLatin1Char('\t'), 1);
    return fields;
}

// A service that answered 429, or still waits after one, is held back for a later run, not
// failed.
constexpr int TooManyRequests = 429;

// Where a file is to be written: why it cannot be, before the run rather than after it.
QString unwritableReason(const QString& path)
{
    const QFileInfo file(path);
    if (file.isDir())
        return base::SystemError::text(EISDIR);
    const QFileInfo folder(file.absolutePath());
    if (!folder.isDir())
        return base::SystemError::text(ENOENT);
    // The file is written beside itself and renamed into place: the folder must take it.
    if (!folder.isWritable() || (file.exists() && !file.isWritable()))
        return base::SystemError::text(EACCES);
    return {};
}

QString reportFailure(const QString& path, const QString& reason)
{
    return QStringLiteral("Der Bericht %1 kann nicht gespeichert werden: %2").arg(path, reason);
}

} // namespace

SubmitCommands::SubmitCommands(ConsoleUiServices& ui, QTextStream& out, QTextStream& err,
                               const QString& programDirectory, const QString& settingsFile,
                               OpenCatalogue openCatalogue)
    : CliCommand(out, err), m_ui(ui), m_programDirectory(programDirectory),
      m_settingsFile(settingsFile), m_openCatalogue(std::move(openCatalogue))
{
}

QString SubmitCommands::printable(bool success, const QString& line)
{
    QString shown = line;
    shown.replace(QLatin1Char('\r'), QLatin1Char('\t'));
    return (success ? QStringLiteral("+\t") : QStringLiteral("-\t")) + shown;
}

int SubmitCommands::prepare(const QStringList& arguments)
{
    QCommandLineParser parser;
    if (const std::optional<int> end = parse(parser, QStringLiteral("prepare"), arguments, 1, 1))
        return *end;
    const site::SiteFile::ReadResult read =
        site::SiteFile::read(parser.positionalArguments().first());
    if (read.failure != site::SiteFile::Failure::None)
        return fail(read.message);
    const site::SiteRecord& record = read.record;
    // The run would refuse this address; what it would send is no question then.
    if (const QString problem = submit::SubmissionRun::siteAddressProblem(record.URLEdit);
        !problem.isEmpty())
        return fail(problem);
    const std::unique_ptr<catalogue::TDataModule1> module = m_openCatalogue();
    if (!module)
        return Refused;

    base::SettingsStore store(m_settingsFile);
    store.LoadSettings();
    // What a run would send, without its traces: the catalogue stays as it is.
    QStringList noLines;
    const submit::SubmissionSession session(m_ui, *module, noLines, noLines, &store);
    const submit::RunPreview preview =
        session.preview(record, base::ProgramPaths(m_programDirectory).answerPageDirectory());
    Tally tally;
    for (const QString& line : preview.failureLines) {
        m_out << printable(false, line) << '\n';
        ++(resultFields(line).status == TooManyRequests ? tally.heldBack : tally.failed);
    }
    // The key file check or why IndexNow stays out: beside the lines, not among them.
    if (const QString note = preview.indexNowNote(); !note.isEmpty())
        m_ui.warning(note);
    if (!preview.indexNowStop.isEmpty())
        ++tally.heldBack;
    for (const submit::PreviewRequest& request : preview.requests) {
        const submit::TEineEngine& e = request.entry;
        // Joined, not formatted: the texts themselves may hold "%2F" and the like.
        const QStringList fields{QStringLiteral("SEND"),
                                 QString::number(e.Nr),
                                 e.Name,
                                 submit::HttpExchange::wireAddress(e.URL),
                                 e.PostDaten,
                                 e.AntwortDatei,
                                 e.Ref ? QStringLiteral("1") : QStringLiteral("0"),
                                 e.ManuellURL};
        m_out << fields.join(QLatin1Char('\t')) << '\n';
    }
    m_out.flush();
    // What a run would come to, as far as the preparation can tell.
    return outcomeStatus(int(preview.requests.size()), tally.failed, tally.heldBack);
}

std::optional<int> SubmitCommands::readOptions(const QStringList& arguments, Options& options)
{
    QCommandLineParser parser;
    const QCommandLineOption threads(QStringLiteral("threads"), QString(), QStringLiteral("N"));
    const QCommandLineOption today(QStringLiteral("today"), QString(),
                                   QStringLiteral("JJJJ-MM-TT"));
    const QCommandLineOption report(QStringLiteral("report"), QString(),
                                    QStringLiteral("DATEI.rtf"));
    const QCommandLineOption standardReport(QStringLiteral("standard-report"), QString(),
                                            QStringLiteral("DATEI.pdf"));
    const QCommandLineOption json(QStringLiteral("json"));
    parser.addOptions({threads, today, report, standardReport, json});
    const ConnectionOptions connection;
    connection.addTo(parser);
    if (const std::optional<int> end = parse(parser, QStringLiteral("submit"), arguments, 1, 1))
        return end;

    // The recent-file list of the window must find the file from wherever it starts.
    options.sitePath = QFileInfo(parser.positionalArguments().first()).absoluteFilePath();
    if (parser.isSet(threads)) {
        bool ok = false;
        options.threads = parser.value(threads).toInt(&ok);
        if (!ok || *options.threads < 1 || *options.threads > 24)
            return fail(QStringLiteral("--threads erwartet eine Zahl von 1 bis 24."));
    }
    options.connection = connection.overrides(parser);
    if (parser.isSet(today)) {
        // The date the run files its successes under, instead of the system's.
        const QDate date = QDate::fromString(parser.value(today), Qt::ISODate);
        if (!date.isValid())
            return fail(QStringLiteral("--today erwartet ein Datum JJJJ-MM-TT."));
        options.today = [date] { return date; };
    }
    options.reportPath = parser.value(report);
    options.standardReportPath = parser.value(standardReport);
    options.json = parser.isSet(json);
    return std::nullopt;
}

QString SubmitCommands::optionProblem(const Options& options, const QString& certificates) const
{
    // Laying out and printing text needs the reports module and the fonts, which only its GUI
    // application object provides; better refuse before the run than lose its reports after it.
    if (!options.reportPath.isEmpty() || !options.standardReportPath.isEmpty()) {
        const CliReports* reports = ReportModule::reports();
        if (!reports)
            return ReportModule::problem();
        if (!reports->hasFonts())
            return QStringLiteral("--report und --standard-report brauchen die Schriften der "
                                  "grafischen Oberfläche, die dieser Aufruf nicht geladen hat.");
    }
    for (const QString& path : {options.reportPath, options.standardReportPath})
        if (const QString reason = path.isEmpty() ? QString() : unwritableReason(path);
            !reason.isEmpty())
            return reportFailure(path, reason);
    return submit::HttpExchange::checkCaFile(certificates);
}

int SubmitCommands::submit(const QStringList& arguments)
{
    Options options;
    if (const std::optional<int> end = readOptions(arguments, options))
        return *end;
    m_json = options.json;
    // Standard output carries nothing but the JSON lines then.
    if (m_json)
        m_ui.setInformationStream(m_err);
    {
        base::SettingsStore settings(m_settingsFile);
        settings.LoadSettings();
        const submit::ConnectionSettings connection =
            submit::ConnectionSettings::from(settings.settings(), options.connection);
        if (const QString problem = optionProblem(options, connection.caFile); !problem.isEmpty())
            return fail(problem);
    }
    const std::unique_ptr<catalogue::TDataModule1> module = m_openCatalogue();
    if (!module)
        return Refused;
    // From here on Ctrl+C stops the run as the window's "Abbrechen" does, and what was done
    // is filed before the command ends.
    InterruptWatch interrupts;
    return run(*module, options, interrupts);
}

void SubmitCommands::printResult(bool success, const QString& line)
{
    const ResultFields fields = resultFields(line);
    const bool heldBack = !success && fields.status == TooManyRequests;
    ++(success ? m_tally.succeeded : heldBack ? m_tally.heldBack : m_tally.failed);
    if (!m_json) {
        m_out << printable(success, line) << '\n';
        m_out.flush();
        return;
    }
    QJsonObject object{{QStringLiteral("type"), QStringLiteral("result")},
                       {QStringLiteral("name"), fields.name},
                       {QStringLiteral("number"), fields.number},
                       {QStringLiteral("address"), fields.address},
                       {QStringLiteral("success"), success},
                       {QStringLiteral("status"), fields.status},
                       {QStringLiteral("message"), fields.message},
                       {QStringLiteral("heldBack"), heldBack}};
    if (m_indexNowServices.contains(fields.number))
        object.insert(QStringLiteral("addresses"), QJsonArray::fromStringList(m_indexNowAddresses));
    m_out << QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)) << '\n';
    m_out.flush();
}

bool SubmitCommands::openSite(site::SiteDocument& document, submit::SubmissionRun& run,
                              const Options& options)
{
    // Refused before anything is prepared, and told as the command's error.
    ConsoleUiServices::HeldProblems problems(m_ui,
                                             ConsoleUiServices::HeldProblems::Scope::Everything);
    document.NewSite();
    if (!document.LoadFile(options.sitePath)) {
        problems.refused();
        return false;
    }
    document.SetCurrentSiteFile(options.sitePath);
    const site::SiteRecord& record = document.record();
    if (const QString problem = submit::SubmissionRun::siteAddressProblem(record.URLEdit);
        !problem.isEmpty()) {
        error(problem);
        return false;
    }
    const auto firstEmpty = [&record] {
        return site::FieldGuidance::firstEmptyRequired(
            submit::SubmissionRun::requiredFieldTexts(record));
    };
    if (run.checkStart(firstEmpty, record.URLEdit, true) != submit::SubmissionRun::Start::Go) {
        problems.refused();
        return false;
    }
    return true;
}

int SubmitCommands::run(catalogue::TDataModule1& module, const Options& options,
                        InterruptWatch& interrupts)
{
    base::SettingsStore settings(m_settingsFile);
    settings.LoadSettings();
    const base::ProgramPaths paths(m_programDirectory);
    paths.ensureDirectories();

    // The site file is opened as the window opens it: its dates go into the catalogue.
    RecordForm form;
    site::RecentFileList recent(m_settingsFile);
    recent.load();
    site::SiteDocument document(m_ui, form, recent);
    catalogue::CatalogueSiteDates dates(module, m_ui);
    document.setDateStore(&dates);
    QStringList success;
    QStringList failures;
    submit::SubmissionSession session(m_ui, module, success, failures, &settings,
                                      {options.threads, options.connection}, options.today);
    submit::SubmissionRun& run = session.run();
    if (!openSite(document, run, options))
        return Refused;
    if (interrupts.total() > 0) {
        if (m_json)
            printSummary(Interrupted, true, QString());
        return Interrupted;
    }
    site::SiteRecord& record = document.record();

    const int prepared = session.prepare(record, paths.answerPageDirectory());
    for (const QString& line : std::as_const(failures))
        printResult(false, line);
    noteIndexNowServices(session.list(), record);

    // A Ctrl+C during the preparation sends nothing: the prepared services stay selected.
    if (prepared > 0 && interrupts.total() == 0) {
        run.announceConnection();
        send(session.list(), success, failures, session.schedulerSettings(), interrupts);
    }
    m_tally.heldBack += int(run.journal().heldBack.size() + session.list().indexNowLeftOut.size());
    if (const QString stop = run.indexNowStopText(); !stop.isEmpty())
        m_ui.warning(stop);

    // With nothing prepared the run ends after the preparation: no outcome to file, no
    // date changed, so the site file stays as it was.
    bool kept = prepared == 0 || fileOutcome(session, document, options);
    // The reports read what the status page would show after this run, also when nothing was
    // sent: the preparation's failures are in the lists then.
    kept = writeReports(options, success, failures, run, record) && kept;

    int status = outcomeStatus(m_tally.succeeded, m_tally.failed, m_tally.heldBack);
    // Something the run did could not be kept: done, but not all of it well.
    if (!kept)
        status = std::max<int>(status, PartlyFailed);
    const bool interrupted = interrupts.total() > 0;
    if (interrupted)
        status = Interrupted;
    if (m_json)
        printSummary(status, interrupted, run.journal().indexNowStop);
    return status;
}

void SubmitCommands::noteIndexNowServices(const submit::SendList& list,
                                          const site::SiteRecord& record)
{
    for (int i = 0; i < list.count; ++i)
        if (list.entries[size_t(i)].IndexNow)
            m_indexNowServices << list.entries[size_t(i)].Nr;
    if (!m_indexNowServices.isEmpty())
        m_indexNowAddresses = submit::IndexNowSubmission::buildBody(
                                  record.URLEdit, record.indexNowKey, record.indexNowUrls)
                                  .urls;
}

bool SubmitCommands::fileOutcome(submit::SubmissionSession& session, site::SiteDocument& document,
                                 const Options& options)
{
    // The requests have gone out: whatever cannot be filed now is told, and the command
    // still ends as a run that was done.
    const submit::SubmissionSession::Filed filed = session.fileOutcome(document.record());
    // The site's dates and ledger go back into its file after every run, as the user would
    // save them in the window: the command has no later moment to do it.
    const bool stored = document.StoreFile(options.sitePath);
    return filed.resultsFiled && filed.waitsKept && stored;
}

void SubmitCommands::printSummary(int status, bool interrupted, const QString& indexNowStop)
{
    QJsonObject summary{{QStringLiteral("type"), QStringLiteral("summary")},
                        {QStringLiteral("succeeded"), m_tally.succeeded},
                        {QStringLiteral("failed"), m_tally.failed},
                        {QStringLiteral("heldBack"), m_tally.heldBack},
                        {QStringLiteral("interrupted"), interrupted},
                        {QStringLiteral("exitStatus"), status}};
    if (!indexNowStop.isEmpty())
        summary.insert(QStringLiteral("indexNowStop"), indexNowStop);
    m_out << QString::fromUtf8(QJsonDocument(summary).toJson(QJsonDocument::Compact)) << '\n';
    m_out.flush();
}

void SubmitCommands::send(const submit::SendList& list, QStringList& success, QStringList& failures,
                          const submit::SubmissionScheduler::Settings& settings,
                          InterruptWatch& interrupts)
{
    submit::SubmissionScheduler scheduler(m_ui, list, success, failures, settings);
    QEventLoop loop;
    QObject::connect(&scheduler, &submit::SubmissionScheduler::resultFiled, &loop,
                     [this](bool ok, const QString& line) { printResult(ok, line); });
    QObject::connect(&scheduler, &submit::SubmissionScheduler::runEnded, &loop, &QEventLoop::quit);

    // Ctrl+C asks to abort the run; a second one discards all workers, as the two clicks
    // on "Abbrechen" do.
    int handled = 0;
    QSocketNotifier notifier(interrupts.descriptor(), QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &loop, [&] {
        for (int fresh = interrupts.take(); fresh > 0 && !scheduler.finished(); --fresh) {
            if (handled++ == 0) {
                m_err << QStringLiteral("Abbruch angefordert: Laufende Anmeldungen werden noch "
                                        "beendet, keine neue beginnt. Ein zweites Strg+C bricht "
                                        "sofort ab.\n");
                m_err.flush();
                // The window asks whether to abort; Ctrl+C has answered that.
                m_ui.answerNextQuestion(base::MessageAnswer::Yes);
            }
            scheduler.StartenButtonClick();
        }
    });

    scheduler.FormActivate();
    scheduler.StartenButtonClick();
    if (!scheduler.finished())
        loop.exec();
    scheduler.FormClose();
}

bool SubmitCommands::writeReports(const Options& options, const QStringList& success,
                                  const QStringList& failures, const submit::SubmissionRun& run,
                                  const site::SiteRecord& record)
{
    // optionProblem() made sure the module is there when a report is asked for; without one,
    // the module stays unloaded.
    if (!options.reportPath.isEmpty()) {
        const QString failure = base::AtomicFile::write(
            options.reportPath, ReportModule::reports()->statusReportRtf(m_ui, success, failures,
                                                                         record, options.today));
        if (!failure.isEmpty()) {
            error(reportFailure(options.reportPath, failure));
            return false;
        }
    }
    if (!options.standardReportPath.isEmpty()) {
        const QByteArray pdf = ReportModule::reports()->standardReportPdf(
            run.successRows(), run.failureRows(), record.URLEdit, options.today());
        const QString failure = base::AtomicFile::write(options.standardReportPath, pdf);
        if (!failure.isEmpty()) {
            error(reportFailure(options.standardReportPath, failure));
            return false;
        }
    }
    return true;
}

} // namespace pelvaro::cli
