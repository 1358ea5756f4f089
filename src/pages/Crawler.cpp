/*
 * Crawls one site. robots.txt is read first. The start address is followed through redirects on
 * its host, and sitemaps are read on one kept connection. Then `parallel` worker threads, each
 * with its own connection, take pages from two queues under `Run::mutex`. Each worker files every
 * fetched page, which queues that page's links breadth first, until the queues run dry, the page
 * limit is reached or the crawl is cancelled. `collect` then copies the records, marks sitemap
 * pages, measures depths again from the start page and sorts the records. `file` is meant to
 * follow `run`: it audits the pages, applies them to the page history and writes the cache.
 */
#include "pages/Crawler.h"

#include "pages/CrawlCache.h"
#include "pages/PageAddress.h"
#include "pages/PageAudit.h"
#include "pages/PageChanges.h"
#include "pages/RobotsDirectives.h"
#include "pages/RobotsTxt.h"

#include "base/AppInfo.h"
#include "submit/HttpExchange.h"
#include "submit/KeepAliveExchange.h"
#include "submit/SitemapReader.h"

#include <QLocale>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace pelvaro::pages {

using submit::KeepAliveExchange;

namespace {

using Clock = std::chrono::steady_clock;

// Where the crawl stays: a page of another scheme, host or port is not the site's.
struct Origin
{
    QString scheme;
    QString host;
    int port = -1;
    QString rootText; // "scheme://host[:port]/"

    // Scheme and host are lowercased; the port stays -1 when the address names none. The root text
    // is built once here, so `holds` needs no `QUrl` on each call.
    static Origin of(const QUrl& url)
    {
        Origin origin{url.scheme().toLower(), url.host().toLower(), url.port(), {}};
        origin.rootText = origin.root();
        return origin;
    }
    // `address` in PageAddress::normalised form, whose scheme, host and port are written
    // one way only, so the root's text decides without parsing the address.
    bool holds(const QString& address) const { return address.startsWith(rootText); }
    // `rootText` is left out because it follows from the other three fields.
    bool operator==(const Origin& other) const
    {
        return scheme == other.scheme && host == other.host && port == other.port;
    }
    QString root() const
    {
        QUrl url;
        url.setScheme(scheme);
        url.setHost(host);
        url.setPort(port);
        url.setPath(QStringLiteral("/"));
        return url.toString(QUrl::FullyEncoded);
    }
};

// An address waiting to be fetched, with the depth it was found at.
struct Job
{
    QString url;
    int depth = 0;
};

QString pathAndQuery(const QString& address)
{
    const QUrl url(address);
    QString path = url.path(QUrl::FullyEncoded);
    if (path.isEmpty())
        path = QStringLiteral("/");
    if (url.hasQuery())
        path += QLatin1Char('?') + url.query(QUrl::FullyEncoded);
    return path;
}

// Turns a raw answer into what `PageRecord::fromAnswer` reads. Every X-Robots-Tag header is kept:
// two headers "noindex" and "nofollow" become "noindex, nofollow".
PageAnswer pageAnswer(const KeepAliveExchange::Answer& answer)
{
    PageAnswer page;
    page.status = answer.status;
    page.contentType = QString::fromLatin1(answer.header("content-type"));
    page.location = QString::fromUtf8(answer.header("location"));
    QStringList robots;
    for (const auto& [name, value] : answer.headers)
        if (name == "x-robots-tag")
            robots << QString::fromUtf8(value);
    page.robotsTag = robots.join(QStringLiteral(", "));
    page.etag = QString::fromLatin1(answer.header("etag"));
    page.lastModified = QString::fromLatin1(answer.header("last-modified"));
    page.body = answer.body;
    return page;
}

// "1 Sekunde", "0,5 Sekunden": a robots.txt may ask for fractions.
QString secondsText(double seconds)
{
    // German formatting with 4 significant digits gives a decimal comma: 0.5 becomes "0,5". Only
    // exactly 1.0 takes the singular.
    const QString number = QLocale(QLocale::German).toString(seconds, 'g', 4);
    return seconds == 1.0 ? number + QStringLiteral(" Sekunde")
                          : number + QStringLiteral(" Sekunden");
}

// Integer division rounds down. 10485760 bytes gives "10", and anything under one MiB gives "0".
QString megabytes(qsizetype bytes)
{
    return QString::number(bytes / (1024 * 1024));
}

// The sitemap reader's exchanges, over a kept connection of the crawl.
submit::ExchangeRunner sitemapRunner(KeepAliveExchange& exchange)
{
    // The exchange is captured by reference, so the runner must not outlive it; `readSitemaps`
    // keeps both in one scope. Only a 2xx answer counts as success. A sink that refuses the body
    // turns success into failure and puts its reason in the message.
    return [&exchange](const submit::ExchangeRequest& request,
                       const submit::HttpExchange::BodySink& sink) {
        const KeepAliveExchange::Answer answer = exchange.get({request.url, {}, {}});
        submit::ExchangeResult result;
        result.cancelled = answer.cancelled;
        result.answered = answer.answered;
        result.StatusCode = answer.status;
        result.Meldung = answer.answered ? answer.statusText : answer.failure;
        result.Erfolg = answer.answered && answer.status >= 200 && answer.status < 300;
        result.bodyBytes = answer.body.size();
        if (result.Erfolg && sink) {
            if (const QString refused = sink(answer.body); !refused.isEmpty()) {
                result.Erfolg = false;
                result.Meldung = refused;
            }
        }
        return result;
    };
}

} // namespace

QByteArray CrawlSettings::userAgent()
{
    return (QStringLiteral("Pelvaro/") + base::AppInfo::version() +
            QStringLiteral(" (Seitenprüfung)"))
        .toUtf8();
}

// The checks run in order, and the first one that fails gives the only reason returned. An empty
// result means the settings can start a crawl.
QString CrawlSettings::problem() const
{
    const QUrl url(siteAddress.trimmed());
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return QStringLiteral("Die Adresse der Site \"%1\" ist keine http- oder https-Adresse; "
                              "tragen Sie sie unter \"Kenndaten eingeben\" vollständig ein.")
            .arg(siteAddress);
    if (maxPages < 1 || maxPages > MostPages)
        return QStringLiteral("Es können 1 bis %1 Seiten geprüft werden, nicht %2.")
            .arg(MostPages)
            .arg(maxPages);
    if (const QString problem = submit::HttpExchange::checkCaFile(connection.caFile);
        !problem.isEmpty())
        return problem;
    if (parallel < 1 || parallel > MostParallel)
        return QStringLiteral("Es sind 1 bis %1 gleichzeitige Verbindungen möglich, nicht %2.")
            .arg(MostParallel)
            .arg(parallel);
    return {};
}

// One crawl's shared state; the workers meet under `mutex`.
struct Crawler::Run
{
    // Only a reference to the settings is kept, so they must outlive the run; `Crawler` owns both.
    explicit Run(const CrawlSettings& settings) : settings(settings) {}

    const CrawlSettings& settings;
    Origin origin;
    RobotsTxt robots;
    // Zero means requests follow each other without a pause.
    Clock::duration delay{0};

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> linked;      // found by links, breadth first
    std::deque<Job> fromSitemap; // named only by a sitemap, taken when no link waits
    // Every address ever queued, or taken as a start hop, so that each is fetched at most once.
    QSet<QString> seen;
    // The sitemap's addresses on this origin, used later to set `inSitemap`.
    QSet<QString> sitemapUrls;
    QList<PageRecord> records;
    // Pages taken by a worker but not yet filed. They count towards the limit, so parallel workers
    // cannot fetch past `maxPages`.
    int inFlight = 0;
    int failed = 0;
    int deeperLinks = 0;
    // Atomic because `fetch` runs outside the mutex.
    std::atomic<int> cutPages{0};
    // The earliest moment the next request may start under a crawl delay.
    Clock::time_point nextStart = Clock::now();
    // Atomic because `startPage` and `Crawler::run` read it without the mutex.
    std::atomic<bool> cancelled{false};
    // The open exchanges, so `cancel` can interrupt a request that is blocked in `get`.
    std::vector<KeepAliveExchange*> exchanges;

    // Keeps the progress callbacks one at a time without holding the main mutex, so a slow
    // callback does not hold up the other workers' filing.
    std::mutex progressMutex;
    int connectionsOpened = 0;

    // Under `mutex`.
    int taken() const { return int(records.size()) + inFlight; }
    // Example: with `maxPages` 10, 8 records and 2 in flight, no further page is handed out, even
    // if some are waiting.
    bool full() const { return taken() >= settings.maxPages; }
    bool waiting() const { return !linked.empty() || !fromSitemap.empty(); }
    // Pages filed, pages still queued, and pages that failed.
    CrawlProgress progress() const
    {
        return {int(records.size()), int(linked.size() + fromSitemap.size()), failed};
    }

    // Each exchange is cancelled so a worker stuck in a request returns. The notify wakes workers
    // that are waiting for a job or a turn.
    void cancel()
    {
        std::lock_guard lock(mutex);
        cancelled = true;
        for (KeepAliveExchange* exchange : exchanges)
            exchange->cancel();
        wake.notify_all();
    }

    // Under `mutex`: queues an address of the site once.
    void found(const QString& address, int depth, std::deque<Job>& queue)
    {
        // Empty addresses, duplicates and addresses of another origin are dropped.
        if (address.isEmpty() || seen.contains(address) || !origin.holds(address))
            return;
        seen.insert(address);
        queue.push_back({address, depth});
    }

    // The next page for a worker, or nothing when the crawl is over for it.
    std::optional<Job> next(std::unique_lock<std::mutex>& lock)
    {
        // A page named only by a sitemap is taken as soon as no linked page waits; its
        // depth is worked out from the links once all are in.
        wake.wait(lock, [this] { return cancelled || full() || waiting() || inFlight == 0; });
        // A wake-up with nothing waiting and nothing in flight means no worker can queue more, so
        // the crawl is over. A full crawl also ends here while pages still wait.
        if (cancelled || full() || !waiting())
            return std::nullopt;
        // Linked pages first, which keeps the crawl breadth first.
        std::deque<Job>& queue = linked.empty() ? fromSitemap : linked;
        Job job = queue.front();
        queue.pop_front();
        // Counted while the lock is still held, so `full()` sees the job before any other worker
        // can take one.
        ++inFlight;
        return job;
    }

    // Waits out the robots.txt's pause before the next request; false when cancelled.
    bool awaitTurn(std::unique_lock<std::mutex>& lock)
    {
        if (delay == Clock::duration::zero())
            return true;
        // The slot is reserved under the lock, so workers start one delay apart. Example: with a 2
        // s delay and `nextStart` in the past, this worker starts now; the next one to arrive
        // waits until now + 2 s. The wait releases the lock and returns true early only when
        // cancelled.
        const Clock::time_point start = std::max(Clock::now(), nextStart);
        nextStart = start + delay;
        return !wake.wait_until(lock, start, [this] { return cancelled.load(); });
    }

    PageRecord fetch(KeepAliveExchange& exchange, const Job& job)
    {
        KeepAliveExchange::Request request{job.url, {}, {}};
        const auto earlier = settings.earlier.constFind(job.url);
        // Only a cached page that answered 200 and has a fingerprint is asked for conditionally.
        const bool known = earlier != settings.earlier.constEnd() && earlier->status == 200 &&
                           !earlier->fingerprint.isEmpty();
        if (known) {
            request.ifNoneMatch = earlier->etag.toLatin1();
            request.ifModifiedSince = earlier->lastModified.toLatin1();
        }
        const KeepAliveExchange::Answer answer = exchange.get(request);
        // A 304 is trusted only when the request was conditional.
        if (known && answer.answered && answer.status == 304) {
            // Unchanged since the last crawl: what it found then still holds.
            PageRecord page = *earlier;
            page.depth = job.depth;
            page.changed = false;
            page.problems.clear();
            page.failure.clear();
            return page;
        }
        PageRecord page = PageRecord::fromAnswer(QUrl(job.url), pageAnswer(answer), job.depth);
        // No answer means a connection failure. A truncated body is counted for the closing note.
        if (!answer.answered) {
            page.failure = answer.failure;
        } else if (answer.truncated) {
            ++cutPages;
            page.failure = QStringLiteral("Die Seite ist größer als %1 MB; geprüft wurde der "
                                          "Anfang.")
                               .arg(megabytes(CrawlSettings::MaxPageBytes));
        }
        return page;
    }

    // Under `mutex`: files the page and queues what it leads to.
    void file(PageRecord page)
    {
        // Balances the count raised in `next`, or the one raised in `Crawler::run` for the start
        // page.
        --inFlight;
        // Status 0 stands for no answer at all.
        if (page.status == 0 || page.status >= 400)
            ++failed;
        // The redirect target is queued as a linked page one level deeper; `found` drops targets
        // on other origins.
        if (!page.redirect.isEmpty())
            found(PageAddress::normalised(QUrl(page.redirect)), page.depth + 1, linked);
        // Links are followed only on HTML pages whose meta tag and header both allow it.
        const bool follow = page.isHtml() && !RobotsDirectives::nofollow(page.robotsMeta) &&
                            !RobotsDirectives::nofollow(page.robotsHeader);
        if (follow) {
            for (const QString& link : std::as_const(page.links)) {
                // At `MaxDepth`, links are not queued. Each new on-site link is counted for the
                // note, once per link on each page, because `seen` is not updated here.
                if (page.depth >= CrawlSettings::MaxDepth) {
                    if (!seen.contains(link) && origin.holds(link))
                        ++deeperLinks;
                    continue;
                }
                found(link, page.depth + 1, linked);
            }
        }
        records.append(std::move(page));
        // New jobs or a lower `inFlight` can end other workers' waits.
        wake.notify_all();
    }

    void work(const ProgressSink& progress)
    {
        KeepAliveExchange exchange(settings.connection, CrawlSettings::userAgent(),
                                   CrawlSettings::MaxPageBytes);
        std::unique_lock lock(mutex);
        // Registered and checked under one lock, so a concurrent `cancel` either reaches this
        // exchange or has already set `cancelled`.
        exchanges.push_back(&exchange);
        if (cancelled)
            exchange.cancel();
        while (const std::optional<Job> job = next(lock)) {
            PageRecord page;
            // A disallowed page is recorded without a request and without waiting out the delay.
            if (!robots.allowed(pathAndQuery(job->url))) {
                page.url = job->url;
                page.depth = job->depth;
                page.disallowed = true;
            } else {
                // Cancelled while waiting: no page will be filed, so the in-flight count is undone
                // here.
                if (!awaitTurn(lock)) {
                    --inFlight;
                    break;
                }
                // The mutex is released during the network request so other workers can go on.
                lock.unlock();
                page = fetch(exchange, *job);
                lock.lock();
            }
            file(std::move(page));
            // The figures are taken under the lock, and the callback runs outside it.
            const CrawlProgress now = progress ? this->progress() : CrawlProgress();
            lock.unlock();
            if (progress) {
                std::lock_guard report(progressMutex);
                progress(now);
            }
            lock.lock();
        }
        // Deregistered before the exchange is destroyed, so `cancel` never reaches a destroyed
        // exchange.
        std::erase(exchanges, &exchange);
        connectionsOpened += exchange.connectionsOpened();
        // A worker leaving after cancellation has lowered `inFlight`, which may end another
        // worker's wait.
        wake.notify_all();
    }
};

namespace {

// Links from the start page, a redirect counting as none; -1 where no link leads.
void measureDepths(QList<PageRecord>& pages, const QString& start)
{
    // A breadth-first search in which a redirect costs 0 and is pushed to the front, and a link
    // costs 1 and is pushed to the back. Example: "/" redirects to "/de/", so "/de/" gets depth 0
    // and its links get depth 1. Pages that nothing reaches, such as pages named only by a
    // sitemap, keep -1.
    QHash<QString, qsizetype> index;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        index.insert(pages[i].url, i);
        pages[i].depth = -1;
    }
    const auto at = index.constFind(start);
    if (at == index.constEnd())
        return;
    std::deque<qsizetype> queue{*at};
    pages[*at].depth = 0;
    const auto reach = [&](const QString& address, int depth, bool front) {
        const auto target = index.constFind(address);
        if (target == index.constEnd())
            return;
        PageRecord& page = pages[*target];
        // A depth only ever drops, so a page is queued again only when a shorter way is found.
        if (page.depth >= 0 && page.depth <= depth)
            return;
        page.depth = depth;
        if (front)
            queue.push_front(*target);
        else
            queue.push_back(*target);
    };
    while (!queue.empty()) {
        const PageRecord& page = pages[queue.front()];
        queue.pop_front();
        const int depth = page.depth;
        if (!page.redirect.isEmpty())
            reach(PageAddress::normalised(QUrl(page.redirect)), depth, true);
        for (const QString& link : page.links)
            reach(link, depth + 1, false);
    }
}

void sortPages(QList<PageRecord>& pages)
{
    // Sorted by depth, then by address. Depth -1 sorts after `MaxDepth`.
    std::sort(pages.begin(), pages.end(), [](const PageRecord& a, const PageRecord& b) {
        const int da = a.depth < 0 ? CrawlSettings::MaxDepth + 1 : a.depth;
        const int db = b.depth < 0 ? CrawlSettings::MaxDepth + 1 : b.depth;
        if (da != db)
            return da < db;
        return a.url < b.url;
    });
}

} // namespace

// `m_run` keeps a reference to `m_settings`, which must therefore outlive it.
Crawler::Crawler(CrawlSettings settings)
    : m_settings(std::move(settings)), m_run(std::make_unique<Run>(m_settings))
{
}

Crawler::~Crawler() = default;

// Called from another thread as well (see `CrawlJob::cancel`); `Run::cancel` takes the mutex
// itself.
void Crawler::cancel()
{
    m_run->cancel();
}

// Reads the origin's robots.txt; false when the site may not be crawled now.
bool Crawler::readRobots(KeepAliveExchange& exchange, CrawlResult& result)
{
    Run& run = *m_run;
    const QString address = run.origin.root() + QStringLiteral("robots.txt");
    const KeepAliveExchange::Answer answer = exchange.get({address, {}, {}});
    if (answer.cancelled)
        return false;
    // Without an answer, status 0 is passed to `RobotsTxt::fromAnswer`.
    run.robots = RobotsTxt::fromAnswer(answer.answered ? answer.status : 0, answer.body);
    // With robots.txt unreachable or answering 5xx, no page is fetched at all.
    if (!answer.answered || answer.status >= 500) {
        result.notes << QStringLiteral("%1 ist nicht abrufbar (%2); ohne sie wird keine Seite "
                                       "der Site abgerufen.")
                            .arg(address, answer.answered
                                              ? QStringLiteral("HTTP %1").arg(answer.status)
                                              : answer.failure);
        return false;
    }
    result.notes << run.robots.notes();
    // Reset because a redirect of the start page to another origin reads robots.txt again.
    run.delay = Clock::duration::zero();
    if (const std::optional<double> delay = run.robots.crawlDelay(); delay && *delay > 0) {
        // Capped at `MostCrawlDelay`; the note names both the delay asked for and the pause
        // actually used.
        const double seconds = std::min(*delay, CrawlSettings::MostCrawlDelay);
        run.delay =
            std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        const QString asked = QStringLiteral("robots.txt verlangt %1 Pause zwischen zwei Abrufen")
                                  .arg(secondsText(*delay));
        if (*delay > CrawlSettings::MostCrawlDelay)
            result.notes
                << asked + QStringLiteral("; die Prüfung wartet %1.").arg(secondsText(seconds));
        else
            result.notes << asked + QLatin1Char('.');
    }
    return true;
}

// The start address, followed through redirects on the same host (http to https, "/" to
// "/de/"), so the crawl covers the site where it really is. The page it ends on is the
// crawl's start; nothing when the crawl cannot begin.
std::optional<PageRecord> Crawler::startPage(KeepAliveExchange& exchange, CrawlResult& result)
{
    Run& run = *m_run;
    // Normalised so that `seen` and `Origin::holds` compare text written one way only.
    QString address = PageAddress::normalised(QUrl(m_settings.siteAddress.trimmed()));
    run.origin = Origin::of(QUrl(address));
    if (!readRobots(exchange, result))
        return std::nullopt;
    // Each hop is marked seen, checked against robots.txt and fetched. A target on the same host
    // but with another scheme or port moves the origin and reads its robots.txt again.
    for (int hop = 0;; ++hop) {
        run.seen.insert(address);
        if (!run.robots.allowed(pathAndQuery(address))) {
            PageRecord page;
            page.url = address;
            page.disallowed = true;
            result.notes << QStringLiteral("robots.txt sperrt die Startseite %1 für diese "
                                           "Prüfung.")
                                .arg(address);
            // The disallowed start page is still recorded, so the result shows why nothing was
            // crawled.
            run.records.append(page);
            return std::nullopt;
        }
        PageRecord page = run.fetch(exchange, {address, 0});
        if (run.cancelled)
            return std::nullopt;
        const QString target =
            page.redirect.isEmpty() ? QString() : PageAddress::normalised(QUrl(page.redirect));
        const QUrl to(target);
        if (target.isEmpty())
            return page;
        // The crawl starts on this page anyway. Its redirect is passed to `file`, which queues it
        // only if it is new and on the origin.
        if (to.host().toLower() != run.origin.host || run.seen.contains(target) ||
            hop >= CrawlSettings::MaxStartRedirects) {
            result.notes << QStringLiteral("Die Startseite leitet nach %1 weiter, auf eine "
                                           "andere Site, im Kreis oder zu oft; dort wird nicht "
                                           "weiter geprüft.")
                                .arg(target);
            return page;
        }
        // An intermediate hop is recorded directly, not through `file`, so its links are not
        // followed, but it counts towards the page limit.
        run.records.append(page);
        address = target;
        if (Origin::of(to) != run.origin) {
            run.origin = Origin::of(to);
            result.notes << QStringLiteral("Die Startadresse leitet nach %1 weiter; geprüft "
                                           "werden die Seiten unter %2.")
                                .arg(target, run.origin.root());
            if (!readRobots(exchange, result))
                return std::nullopt;
        }
    }
}

// Without a sitemap named in robots.txt, the default address under the root is tried.
void Crawler::readSitemaps(KeepAliveExchange& exchange, CrawlResult& result)
{
    Run& run = *m_run;
    QStringList sitemaps = run.robots.sitemaps();
    if (sitemaps.isEmpty())
        sitemaps << submit::SitemapReader::defaultSitemapUrl(run.origin.root());
    const submit::ExchangeRunner runner = sitemapRunner(exchange);
    bool defaultMissing = false;
    for (const QString& sitemap : std::as_const(sitemaps)) {
        const submit::SitemapReader::Result read = submit::SitemapReader::read(
            run.origin.root(), runner, sitemap, CrawlSettings::MostPages);
        if (read.cancelled)
            return;
        for (const QString& url : read.urls) {
            const QString address = PageAddress::normalised(QUrl(url));
            if (!run.origin.holds(address))
                continue;
            run.sitemapUrls.insert(address);
            // Queued at depth 1 for now; `measureDepths` sets the real depth later.
            run.found(address, 1, run.fromSitemap);
        }
        // No sitemap where none was announced is no problem of the site.
        if (run.robots.sitemaps().isEmpty() && read.notFound)
            defaultMissing = true;
        else
            result.notes << read.problems;
    }
    // Set only when some sitemap named a page on this origin.
    result.siteHasSitemap = !run.sitemapUrls.isEmpty();
    if (defaultMissing)
        result.notes << QStringLiteral("Die Site hat keine Sitemap (weder in robots.txt genannt "
                                       "noch unter /sitemap.xml).");
}

// Invalid settings give an immediate refusal with the reason. Otherwise one registered exchange
// handles robots.txt, the start hops and the sitemaps. The start page is then filed under the
// lock, with `inFlight` raised first to balance the decrement in `file`.
CrawlResult Crawler::run(const ProgressSink& progress)
{
    CrawlResult result;
    if (const QString problem = m_settings.problem(); !problem.isEmpty()) {
        result.end = CrawlResult::End::Refused;
        result.notes << problem;
        result.finished = QDateTime::currentDateTimeUtc();
        return result;
    }
    Run& run = *m_run;
    bool started = false;
    {
        KeepAliveExchange exchange(m_settings.connection, CrawlSettings::userAgent(),
                                   CrawlSettings::MaxPageBytes);
        {
            std::lock_guard lock(run.mutex);
            run.exchanges.push_back(&exchange);
            if (run.cancelled)
                exchange.cancel();
        }
        if (std::optional<PageRecord> start = startPage(exchange, result)) {
            readSitemaps(exchange, result);
            std::lock_guard lock(run.mutex);
            ++run.inFlight;
            run.file(std::move(*start));
            started = true;
        }
        // Deregistered before the exchange leaves scope, for the same reason as in `work`.
        std::lock_guard lock(run.mutex);
        std::erase(run.exchanges, &exchange);
        run.connectionsOpened += exchange.connectionsOpened();
    }
    if (started && !run.cancelled) {
        std::vector<std::thread> workers;
        for (int i = 0; i < m_settings.parallel; ++i)
            workers.emplace_back([&run, &progress] { run.work(progress); });
        for (std::thread& worker : workers)
            worker.join();
    }
    collect(result, started);
    return result;
}

void Crawler::collect(CrawlResult& result, bool started)
{
    Run& run = *m_run;
    std::lock_guard lock(run.mutex);
    result.pages = run.records;
    result.connectionsOpened = run.connectionsOpened;
    result.finished = QDateTime::currentDateTimeUtc();
    for (PageRecord& page : result.pages)
        page.inSitemap = run.sitemapUrls.contains(page.url);
    // The front record is the first start hop (or the disallowed start page), because later hops
    // and worker pages are appended after it.
    if (!result.pages.isEmpty())
        measureDepths(result.pages, result.pages.front().url);
    sortPages(result.pages);
    // Pages queued but never taken. Because workers stop with pages waiting only when full or
    // cancelled, a non-zero count here without a cancel means the limit was reached.
    const int left = int(run.linked.size() + run.fromSitemap.size());
    // A cancel outranks the other ends. Without a start, the reason is already among the notes
    // from `readRobots` or `startPage`. In any other case, `end` keeps its default.
    if (run.cancelled) {
        result.end = CrawlResult::End::Cancelled;
        result.notes << QStringLiteral("Die Prüfung wurde abgebrochen.");
    } else if (!started) {
        result.end = CrawlResult::End::Refused;
    } else if (left > 0) {
        result.end = CrawlResult::End::PageLimit;
        result.notes << QStringLiteral("Die Höchstzahl von %1 Seiten ist erreicht; %2 weitere "
                                       "gefundene Seiten wurden nicht geprüft.")
                            .arg(m_settings.maxPages)
                            .arg(left);
    }
    if (run.deeperLinks > 0)
        result.notes << QStringLiteral("%1 Verweise führen tiefer als %2 Ebenen unter die "
                                       "Startseite und wurden nicht verfolgt.")
                            .arg(run.deeperLinks)
                            .arg(CrawlSettings::MaxDepth);
    if (run.cutPages > 0)
        result.notes << QStringLiteral("%1 Seiten sind größer als %2 MB; geprüft wurde jeweils "
                                       "der Anfang.")
                            .arg(run.cutPages)
                            .arg(megabytes(CrawlSettings::MaxPageBytes));
}

// The audit runs on the pages before they are applied to the history.
void Crawler::finish(CrawlResult& result, site::PageHistory& history, const QDateTime& now)
{
    PageAudit::run(result.pages, result.siteHasSitemap);
    PageChanges::apply(result.pages, history, now);
}

// A refused crawl leaves the history untouched. Without a cache path, the history is still brought
// up to date, but nothing is written. A write failure comes back wrapped with the path.
QString Crawler::file(CrawlResult& result, site::PageHistory& history, const QString& cachePath)
{
    if (result.end == CrawlResult::End::Refused)
        return {};
    finish(result, history, result.finished);
    if (cachePath.isEmpty())
        return {};
    const QString failure = CrawlCache::save(cachePath, result.pages);
    return failure.isEmpty() ? QString()
                             : QStringLiteral("Die Seiten für die nächste Prüfung können nicht "
                                              "zwischengespeichert werden (%1): %2")
                                   .arg(cachePath, failure);
}

// Counts the pages marked changed and the pages with at least one problem, for one German
// sentence.
QString Crawler::summary(const CrawlResult& result)
{
    int changed = 0;
    int withProblems = 0;
    for (const PageRecord& page : result.pages) {
        changed += page.changed ? 1 : 0;
        withProblems += page.problems.isEmpty() ? 0 : 1;
    }
    return QStringLiteral("%1 Seiten geprüft, %2 neu oder geändert, %3 mit Problemen.")
        .arg(result.pages.size())
        .arg(changed)
        .arg(withProblems);
}

} // namespace pelvaro::pages
