/*
 * Runs the "site crawl" and "indexnow submit" commands. Both read a site file, turn options and
 * stored settings into CrawlSettings through crawlSettings(), and crawl through crawlSite().
 * crawlSite() runs the crawler on a thread of its own while Ctrl+C is watched, then files the
 * result into the site's page history and crawl cache. crawl() writes the optional sitemap and CSV
 * files and prints one line or JSON object per page. indexNowSubmit() gathers the selected
 * IndexNow endpoints from the catalogue and may crawl first; sendPages() then posts the pending
 * pages to each endpoint in batches, records each answer in the site's ledger and the service
 * waits, and saves both the settings and the site file.
 */
#include "cli/CrawlCommands.h"

#include "cli/ConnectionOptions.h"
#include "cli/IndexNowCommands.h"
#include "cli/InterruptWatch.h"

#include "base/SettingsStore.h"
#include "catalogue/TDataModule1.h"
#include "pages/CrawlCache.h"
#include "pages/Crawler.h"
#include "pages/PageChanges.h"
#include "pages/PageListWriter.h"
#include "pages/PageOverview.h"
#include "pages/SitemapWriter.h"
#include "site/SiteFile.h"
#include "site/SiteRecord.h"
#include "site/SubmissionLedger.h"
#include "submit/IndexNowKey.h"
#include "submit/IndexNowKeyCheck.h"
#include "submit/IndexNowSubmission.h"
#include "submit/ServiceWaits.h"

#include <QCommandLineParser>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTextStream>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <thread>

namespace pelvaro::cli {

using pages::CrawlResult;
using pages::CrawlSettings;

// The options both commands share; each command adds its own options to the same parser
// afterwards.
struct CrawlCommands::CrawlOptions
{
    ConnectionOptions connection;
    QCommandLineOption maxPages{QStringLiteral("max-pages"), QString(), QStringLiteral("N")};
    QCommandLineOption parallel{QStringLiteral("parallel"), QString(), QStringLiteral("N")};
    QCommandLineOption json{QStringLiteral("json")};

    void addTo(QCommandLineParser& parser) const
    {
        connection.addTo(parser);
        parser.addOptions({maxPages, parallel, json});
    }
};

namespace {

// A whole number option, or the default when it was not given; nothing when it is no number.
std::optional<int> number(const QCommandLineParser& parser, const QCommandLineOption& option,
                          int fallback)
{
    // Absent gives the default. Present but not a whole number, say "--max-pages 10x", gives
    // nullopt for the caller to report. Zero or negative numbers pass here and are left to the
    // settings check.
    if (!parser.isSet(option))
        return fallback;
    bool ok = false;
    const int value = parser.value(option).toInt(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

QString writeFile(const QString& path, const QByteArray& bytes)
{
    // A short write counts as a failure like a failed open or commit, and the error text names the
    // path.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2")
            .arg(path, file.errorString());
    return {};
}

QString json(const QJsonObject& object)
{
    // Compact output keeps each object on one line, as the JSON-lines output of both commands
    // needs.
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Runs the crawl on a thread of its own while this one watches Ctrl+C.
CrawlResult crawlWatched(pages::Crawler& crawler, InterruptWatch& interrupts,
                         const pages::Crawler::ProgressSink& progress)
{
    // The crawl thread writes to this descriptor when it finishes, so poll() can wait on the end
    // of the crawl and on Ctrl+C together.
    const int done = ::eventfd(0, EFD_CLOEXEC);
    CrawlResult result;
    // result is captured by reference: written only by the thread and read only after join().
    std::thread crawl([&] {
        result = crawler.run(progress);
        const quint64 one = 1;
        [[maybe_unused]] const ssize_t written = ::write(done, &one, sizeof one);
    });
    pollfd watched[2] = {{done, POLLIN, 0}, {interrupts.descriptor(), POLLIN, 0}};
    for (;;) {
        // A signal that interrupts poll() just restarts the wait; any other poll error ends the
        // watching, and join() then waits for the crawl without cancelling it.
        if (::poll(watched, 2, -1) < 0 && errno != EINTR)
            break;
        // The end of the crawl is checked first, so a Ctrl+C arriving together with the finish
        // does not cancel.
        if (watched[0].revents & POLLIN)
            break;
        // Cancel only asks the crawler to stop; the loop keeps waiting until the thread signals
        // that run() returned.
        if ((watched[1].revents & POLLIN) && interrupts.take() > 0)
            crawler.cancel();
    }
    // Joined before the descriptor is closed, so the thread never writes to a closed descriptor.
    crawl.join();
    ::close(done);
    return result;
}

} // namespace

CrawlCommands::CrawlCommands(QTextStream& out, QTextStream& err, const QString& settingsFile,
                             OpenCatalogue openCatalogue)
    : CliCommand(out, err), m_settingsFile(settingsFile), m_openCatalogue(std::move(openCatalogue))
{
}

QString CrawlCommands::crawlSettings(const QCommandLineParser& parser, const CrawlOptions& options,
                                     const site::SiteRecord& record, pages::CrawlSettings& settings)
{
    // Both numbers are checked before the settings file is read, so a malformed option fails
    // without loading anything.
    const std::optional<int> maxPages =
        number(parser, options.maxPages, CrawlSettings::DefaultMaxPages);
    const std::optional<int> parallel =
        number(parser, options.parallel, CrawlSettings::DefaultParallel);
    if (!maxPages)
        return QStringLiteral("--max-pages erwartet eine Zahl, nicht \"%1\".")
            .arg(parser.value(options.maxPages));
    if (!parallel)
        return QStringLiteral("--parallel erwartet eine Zahl, nicht \"%1\".")
            .arg(parser.value(options.parallel));
    base::SettingsStore store(m_settingsFile);
    store.LoadSettings();
    // --proxy and --ca-file given on the command line override the stored connection settings for
    // this call only.
    settings.connection =
        submit::ConnectionSettings::from(store.settings(), options.connection.overrides(parser));
    settings.siteAddress = record.URLEdit;
    settings.maxPages = *maxPages;
    settings.parallel = *parallel;
    // An empty text means the settings can be used; otherwise the caller ends the command with
    // this text.
    return settings.problem();
}

CrawlResult CrawlCommands::crawlSite(const QString& path, site::SiteRecord& record,
                                     const pages::CrawlSettings& settings,
                                     InterruptWatch& interrupts)
{
    const QString cachePath = pages::CrawlCache::pathFor(path);
    pages::CrawlSettings asked = settings;
    // The previous crawl's cache is passed in, so the crawler can compare against what it found
    // last time.
    asked.earlier = pages::CrawlCache::earlier(cachePath);
    pages::Crawler crawler(asked);
    // Progress only where someone watches it; a script's log gets the result alone.
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    const auto progress = [this, terminal](const pages::CrawlProgress& now) {
        if (!terminal)
            return;
        // The carriage return rewrites the same terminal line each time; the trailing space covers
        // the last character of a longer earlier line.
        m_err << '\r' << pages::PageOverview::progressText(now) << ' ';
        m_err.flush();
    };
    CrawlResult result = crawlWatched(crawler, interrupts, progress);
    if (terminal) {
        // Ends the progress line, so later output starts on a line of its own.
        m_err << '\n';
        m_err.flush();
    }
    // A filing failure is printed, but the result is still returned, and the caller decides the
    // status.
    if (const QString failure = pages::Crawler::file(result, record.pageHistory, cachePath);
        !failure.isEmpty())
        error(failure);
    return result;
}

bool CrawlCommands::saveSite(const QString& path, const site::SiteRecord& record)
{
    const QString failure = site::SiteFile::write(path, record);
    if (failure.isEmpty())
        return true;
    // Returns false so callers can lower the exit status, while the crawl result stays in use.
    error(QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2").arg(path, failure));
    return false;
}

int CrawlCommands::crawl(const QStringList& arguments)
{
    QCommandLineParser parser;
    const CrawlOptions options;
    options.addTo(parser);
    const QCommandLineOption sitemapOut(QStringLiteral("sitemap-out"), QString(),
                                        QStringLiteral("DATEI"));
    const QCommandLineOption csv(QStringLiteral("csv"), QString(), QStringLiteral("DATEI"));
    parser.addOptions({sitemapOut, csv});
    // parse() returns a status when it ended the command itself (help or a usage error); exactly
    // one positional argument, the site file, is required.
    if (const std::optional<int> end = parse(parser, QStringLiteral("site crawl"), arguments, 1, 1))
        return *end;
    const QString path = parser.positionalArguments().first();
    site::SiteFile::ReadResult read = site::SiteFile::read(path);
    if (read.failure != site::SiteFile::Failure::None)
        return fail(read.message);
    pages::CrawlSettings settings;
    if (const QString problem = crawlSettings(parser, options, read.record, settings);
        !problem.isEmpty())
        return fail(problem);

    InterruptWatch interrupts;
    const CrawlResult result = crawlSite(path, read.record, settings, interrupts);
    // On a refused crawl the notes are errors, nothing is saved or printed, and the status is
    // Refused.
    if (result.end == CrawlResult::End::Refused) {
        for (const QString& note : result.notes)
            error(note);
        return Refused;
    }
    // The site is saved for finished and cancelled crawls alike, so the pages filed into its
    // history are kept.
    bool written = saveSite(path, read.record);
    if (parser.isSet(sitemapOut)) {
        const pages::SitemapWriter::Result sitemap = pages::SitemapWriter::write(result.pages);
        if (const QString failure = writeFile(parser.value(sitemapOut), sitemap.xml);
            !failure.isEmpty()) {
            error(failure);
            written = false;
        }
        // The sitemap's notes are printed as errors but do not mark the files as unwritten.
        for (const QString& note : sitemap.notes)
            error(note);
    }
    if (parser.isSet(csv)) {
        if (const QString failure =
                writeFile(parser.value(csv), pages::PageListWriter::csv(result.pages));
            !failure.isEmpty()) {
            error(failure);
            written = false;
        }
    }
    // The pages are printed even after a cancel; the Interrupted status then replaces the printed
    // outcome.
    const int status = printCrawl(result, parser.isSet(options.json));
    if (result.end == CrawlResult::End::Cancelled)
        return Interrupted;
    // std::max keeps a worse status from printCrawl, while a failed file raises a better one to
    // PartlyFailed.
    return written ? status : std::max<int>(status, PartlyFailed);
}

int CrawlCommands::printCrawl(const CrawlResult& result, bool asJson)
{
    int unanswered = 0;
    for (const pages::PageRecord& page : result.pages)
        unanswered += page.status == 0 && !page.disallowed ? 1 : 0;
    if (asJson) {
        // One compact JSON object per page, then a summary object marked with type "summary".
        for (const pages::PageRecord& page : result.pages)
            m_out << json(pages::PageListWriter::pageObject(page)) << '\n';
        QJsonObject summary = pages::PageListWriter::summaryObject(result.pages);
        summary.insert(QStringLiteral("type"), QStringLiteral("summary"));
        summary.insert(QStringLiteral("notes"), QJsonArray::fromStringList(result.notes));
        m_out << json(summary) << '\n';
    } else {
        // One line a page, tab-separated, for cut and awk; the problems by their identifiers.
        const auto field = [](QString text) { return text.replace(u'\t', u' ').simplified(); };
        for (const pages::PageRecord& page : result.pages)
            m_out << (page.disallowed ? QStringLiteral("-") : QString::number(page.status)) << '\t'
                  << page.url << '\t' << field(page.title) << '\t' << field(page.description)
                  << '\t' << page.problemIds().join(u',') << '\n';
        for (const QString& note : result.notes)
            m_out << note << '\n';
        m_out << pages::Crawler::summary(result) << '\n';
    }
    m_out.flush();
    // Broken pages are what the check found, not a failure of it; pages that did not answer
    // at all are.
    const int answered = int(result.pages.size()) - unanswered;
    // Answered pages count as successes and unanswered ones as failures; none is held back.
    return outcomeStatus(answered, unanswered, 0);
}

// One selected IndexNow endpoint of the catalogue.
struct CrawlCommands::Endpoint
{
    qint32 nr = 0;
    QString name;
    QString address; // where the posts go
};

// What one endpoint was sent and how it answered.
struct CrawlCommands::EndpointOutcome
{
    QStringList sent;
    bool success = false;
    bool heldBack = false;
    int status = 0;
    QString message;
};

int CrawlCommands::indexNowSubmit(const QStringList& arguments)
{
    QCommandLineParser parser;
    const CrawlOptions options;
    options.addTo(parser);
    const QCommandLineOption changed(QStringLiteral("changed"));
    const QCommandLineOption all(QStringLiteral("all"));
    const QCommandLineOption crawlFirst(QStringLiteral("crawl"));
    parser.addOptions({changed, all, crawlFirst});
    if (const std::optional<int> end =
            parse(parser, QStringLiteral("indexnow submit"), arguments, 1, 1))
        return *end;
    // Exactly one of --changed and --all must be given; both or neither is a usage error.
    if (parser.isSet(changed) == parser.isSet(all))
        return usageError(
            QStringLiteral("indexnow submit erwartet entweder --changed oder --all."));
    const QString path = parser.positionalArguments().first();
    site::SiteFile::ReadResult read = site::SiteFile::read(path);
    if (read.failure != site::SiteFile::Failure::None)
        return fail(read.message);
    site::SiteRecord& record = read.record;
    // The key is checked before the catalogue is opened or anything is crawled.
    if (!submit::IndexNowKey::isValid(record.indexNowKey))
        return fail(IndexNowCommands::noKeyText(path));
    pages::CrawlSettings settings;
    if (const QString problem = crawlSettings(parser, options, record, settings);
        !problem.isEmpty())
        return fail(problem);
    const std::unique_ptr<catalogue::TDataModule1> module = m_openCatalogue();
    // A missing catalogue ends the command with Refused; no message is printed here.
    if (!module)
        return Refused;
    QList<Endpoint> endpoints;
    // The columns come back in the order asked: Nr, Name, Action, IndexNow, Ausgewaehlt. A row is
    // kept only when both its IndexNow and Ausgewaehlt values are true, and its Action becomes the
    // post address.
    for (const auto& row : module->readRowsMatching(
             {QStringLiteral("Nr"), QStringLiteral("Name"), QStringLiteral("Action"),
              QStringLiteral("IndexNow"), QStringLiteral("Ausgewaehlt")}))
        if (row.values.at(3).toBool() && row.values.at(4).toBool())
            endpoints.append(
                {row.values.at(0).toInt(), row.values.at(1).toString(),
                 submit::IndexNowSubmission::endpointUrl(row.values.at(2).toString())});
    if (endpoints.isEmpty())
        return fail(QStringLiteral("In der Auswahl ist kein IndexNow-Dienst. Wählen Sie ihn aus, "
                                   "etwa im Programm unter \"Suchdienste auswählen\"."));

    InterruptWatch interrupts;
    // With --crawl, the crawl's notes and summary go to standard error, leaving standard output to
    // the endpoint results.
    if (parser.isSet(crawlFirst)) {
        const CrawlResult crawled = crawlSite(path, record, settings, interrupts);
        for (const QString& note : crawled.notes)
            m_err << note << '\n';
        m_err << pages::Crawler::summary(crawled) << '\n';
        m_err.flush();
        if (crawled.end == CrawlResult::End::Refused)
            return Refused;
        // A cancelled crawl still saves the pages it filed, but nothing is sent.
        if (crawled.end == CrawlResult::End::Cancelled) {
            saveSite(path, record);
            return Interrupted;
        }
    } else if (!record.pageHistory.lastCrawl().isValid()) {
        return fail(QStringLiteral("Für %1 gibt es noch keine geprüften Seiten. Prüfen Sie sie "
                                   "zuerst (pelvaro-cli site crawl %1) oder geben Sie --crawl an.")
                        .arg(path));
    }
    return sendPages(path, record, endpoints, settings, parser.isSet(all),
                     parser.isSet(options.json), interrupts);
}

int CrawlCommands::sendPages(const QString& path, site::SiteRecord& record,
                             const QList<Endpoint>& endpoints, const pages::CrawlSettings& settings,
                             bool all, bool asJson, InterruptWatch& interrupts)
{
    base::SettingsStore store(m_settingsFile);
    store.LoadSettings();
    // The service waits are read from the settings, updated while sending, and written back at the
    // end.
    submit::ServiceWaits waits = submit::ServiceWaits::fromText(store.settings().serviceWaits);
    const submit::ExchangeRunner runner = submit::plainExchangeRunner(settings.connection);
    int succeeded = 0;
    int failed = 0;
    int heldBack = 0;
    // Without the key file on the site an endpoint refuses the post and may count it
    // against the host; nothing goes out until it is there.
    const submit::IndexNowKeyCheck::Result check =
        submit::IndexNowKeyCheck::run(record.URLEdit, record.indexNowKey, runner);
    bool interrupted = false;
    for (const Endpoint& endpoint : endpoints) {
        EndpointOutcome outcome;
        // A Ctrl+C stops before the next endpoint; the remaining endpoints are neither counted nor
        // printed.
        if (interrupts.total() > 0) {
            interrupted = true;
            break;
        }
        // When the key check fails, every endpoint is held back with the check's message.
        if (!check.ok()) {
            outcome.heldBack = true;
            outcome.message = check.message;
        } else {
            outcome = sendTo(endpoint, record,
                             all ? pages::PageChanges::Selection::All
                                 : pages::PageChanges::Selection::Changed,
                             waits, runner, interrupts);
        }
        // Each endpoint adds to exactly one counter: success first, then held back, otherwise
        // failed.
        ++(outcome.success ? succeeded : outcome.heldBack ? heldBack : failed);
        printEndpoint(endpoint, outcome, asJson);
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The waits are saved even after an interrupt, so a 429 received in this run still holds the
    // service back next time.
    store.settings().serviceWaits = waits.toText(now);
    bool filed = store.SaveSettings();
    // saveSite runs first in this expression, so the site is saved even when saving the settings
    // failed.
    filed = saveSite(path, record) && filed;
    // Interrupted wins; otherwise the worse of the endpoint outcome and a failed save, with Done
    // standing for a successful save.
    const int status = interrupted ? int(Interrupted)
                                   : std::max<int>(outcomeStatus(succeeded, failed, heldBack),
                                                   filed ? Done : PartlyFailed);
    if (asJson) {
        m_out << json({{QStringLiteral("type"), QStringLiteral("summary")},
                       {QStringLiteral("succeeded"), succeeded},
                       {QStringLiteral("failed"), failed},
                       {QStringLiteral("heldBack"), heldBack},
                       {QStringLiteral("interrupted"), interrupted},
                       {QStringLiteral("exitStatus"), status}})
              << '\n';
    } else {
        m_out << QStringLiteral("%1 IndexNow-Dienste erfolgreich, %2 fehlgeschlagen, %3 "
                                "zurückgestellt.\n")
                     .arg(succeeded)
                     .arg(failed)
                     .arg(heldBack);
    }
    m_out.flush();
    return status;
}

CrawlCommands::EndpointOutcome
CrawlCommands::sendTo(const Endpoint& endpoint, site::SiteRecord& record,
                      pages::PageChanges::Selection selection, submit::ServiceWaits& waits,
                      const submit::ExchangeRunner& runner, InterruptWatch& interrupts)
{
    EndpointOutcome outcome;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QDateTime until;
    // A wait stored for the service address comes first; only when there is none is the site
    // ledger asked for this endpoint's wait.
    if (const std::optional<QDateTime> blocked = waits.blockedUntil(endpoint.address, now))
        until = *blocked;
    else
        record.ledger.waiting(endpoint.nr, now, &until);
    // until stays invalid when neither source gives a time, and then the endpoint is sent to.
    if (until.isValid() && until > now) {
        outcome.heldBack = true;
        // A held-back endpoint reports status 429 in its result.
        outcome.status = 429;
        outcome.message = submit::ServiceWaits::skippedText(until);
        return outcome;
    }
    const QStringList pending =
        pages::PageChanges::pendingFor(record.pageHistory, endpoint.nr, selection);
    // It starts as a success with the nothing-to-report message, which is the result when no page
    // is pending.
    outcome.success = true;
    outcome.message = QStringLiteral("Keine neuen oder geänderten Seiten zu melden.");
    // Pages go out in batches of at most MaxUrls addresses; 2 × MaxUrls + 1 pending pages give
    // three posts, the last holding one address.
    for (qsizetype from = 0; from < pending.size(); from += submit::IndexNowSubmission::MaxUrls) {
        // A Ctrl+C between batches stops this endpoint; batches already accepted stay recorded and
        // the outcome remains a success.
        if (interrupts.total() > 0)
            break;
        const submit::IndexNowSubmission::Body body = submit::IndexNowSubmission::buildBody(
            record.URLEdit, record.indexNowKey,
            pending.mid(from, submit::IndexNowSubmission::MaxUrls), false);
        const QDateTime when = QDateTime::currentDateTimeUtc();
        const submit::IndexNowSubmission::Outcome sent =
            submit::IndexNowSubmission::send(endpoint.address, body, runner, when);
        using Kind = submit::IndexNowSubmission::Outcome::Kind;
        site::LedgerEntry entry;
        entry.nr = endpoint.nr;
        entry.when = when;
        entry.statusCode = sent.StatusCode;
        entry.message = sent.Meldung;
        entry.notBefore = sent.notBefore;
        entry.fingerprint = site::SubmissionLedger::indexNowFingerprint(record);
        entry.addresses = body.urls;
        outcome.status = sent.StatusCode;
        outcome.message = sent.Meldung;
        if (sent.kind == Kind::Success) {
            // A 202 answer is filed as AcceptedPending; any other successful code as Accepted.
            entry.outcome = sent.StatusCode == 202 ? site::LedgerEntry::Outcome::AcceptedPending
                                                   : site::LedgerEntry::Outcome::Accepted;
            // Marks these addresses as accepted by this endpoint in the page history, so
            // pendingFor() no longer returns them.
            record.pageHistory.accept(endpoint.nr, body.urls, when);
            outcome.sent << body.urls;
            record.ledger.record(entry);
            continue;
        }
        outcome.success = false;
        if (sent.kind == Kind::TooManyRequests) {
            entry.outcome = site::LedgerEntry::Outcome::TooManyRequests;
            // Stores the service's not-before time, so blockedUntil() holds the address back until
            // then, in this run and later ones.
            waits.wait(endpoint.address, sent.notBefore);
            outcome.heldBack = true;
        } else {
            entry.outcome = site::LedgerEntry::Outcome::Failed;
        }
        record.ledger.record(entry);
        // The first failed batch ends this endpoint, and the later batches are not sent.
        break;
    }
    return outcome;
}

void CrawlCommands::printEndpoint(const Endpoint& endpoint, const EndpointOutcome& outcome,
                                  bool asJson)
{
    if (asJson) {
        m_out << json({{QStringLiteral("type"), QStringLiteral("result")},
                       {QStringLiteral("name"), endpoint.name},
                       {QStringLiteral("number"), endpoint.nr},
                       {QStringLiteral("address"), endpoint.address},
                       {QStringLiteral("success"), outcome.success},
                       {QStringLiteral("status"), outcome.status},
                       {QStringLiteral("message"), outcome.message},
                       {QStringLiteral("heldBack"), outcome.heldBack},
                       {QStringLiteral("sent"), QJsonArray::fromStringList(outcome.sent)}})
              << '\n';
    } else {
        // The count is the number of addresses accepted by this endpoint, followed by the last
        // answer's message.
        m_out << QStringLiteral("%1: %2 Seiten gemeldet. %3\n")
                     .arg(endpoint.name)
                     .arg(outcome.sent.size())
                     .arg(outcome.message);
    }
    m_out.flush();
}

} // namespace pelvaro::cli
