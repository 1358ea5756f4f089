#pragma once

#include "pages/PageRecord.h"
#include "submit/ConnectionSettings.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace pelvaro::site {
class PageHistory;
}

namespace pelvaro::submit {
class KeepAliveExchange;
}

namespace pelvaro::pages {

// What a crawl of the site's own pages is asked to do.
struct CrawlSettings
{
    static constexpr int DefaultMaxPages = 500;
    static constexpr int MostPages = 50000;
    // Links from the start page; a site that generates addresses without end (/a/a/a/…)
    // stops here.
    static constexpr int MaxDepth = 20;
    static constexpr int DefaultParallel = 4;
    static constexpr int MostParallel = 16;
    // A robots.txt may ask for a pause between requests; longer than this would make a crawl
    // of a few hundred pages take hours, so it is shortened to this (and said so).
    static constexpr double MostCrawlDelay = 5.0;
    // The most of one page that is read; a larger one is checked by what came.
    static constexpr qsizetype MaxPageBytes = 10 * 1024 * 1024;
    // Redirects of the start address followed before the crawl begins.
    static constexpr int MaxStartRedirects = 5;
    static QByteArray userAgent();

    QString siteAddress;
    int maxPages = DefaultMaxPages;
    int parallel = DefaultParallel;
    submit::ConnectionSettings connection;
    // The last crawl's records by address: a page of it with an ETag or Last-Modified is
    // asked for conditionally, and a 304 answer takes its record over.
    QHash<QString, PageRecord> earlier;

    // German, why the crawl cannot start with these (the address, the numbers, a file of
    // further certificates that cannot be read); empty when it can.
    QString problem() const;
};

struct CrawlProgress
{
    int done = 0;   // pages recorded, fetched or not
    int queued = 0; // found and waiting
    int failed = 0; // recorded without an answer or with 4xx/5xx
};

struct CrawlResult
{
    enum class End
    {
        Complete,  // every page found was recorded
        PageLimit, // stopped at the most pages asked for
        Cancelled,
        Refused // nothing could be crawled (bad address, robots.txt unreachable, …)
    };
    End end = End::Complete;
    // The pages, the start page first, then by depth and address; pages only the sitemap
    // names come last, with depth -1.
    QList<PageRecord> pages;
    bool siteHasSitemap = false;
    // German, one sentence each: how the crawl ended and what it met on the way (robots.txt,
    // sitemaps, limits, pages cut short).
    QStringList notes;
    int connectionsOpened = 0;
    QDateTime finished; // UTC
};

// Fetches the site's own pages as a polite crawler does: robots.txt first (Disallow, Allow,
// Crawl-delay for "Pelvaro" or "*"), the sitemaps it names or /sitemap.xml as further
// starting points, then the links of each page within the site's scheme, host and port,
// breadth first, over a few persistent HTTP/1.1 connections. run() blocks; cancel() may come
// from any thread and ends it within moments.
class Crawler
{
public:
    // Called from the crawl's threads, one call at a time, after each page.
    using ProgressSink = std::function<void(const CrawlProgress&)>;

    explicit Crawler(CrawlSettings settings);
    ~Crawler();
    Crawler(const Crawler&) = delete;
    Crawler& operator=(const Crawler&) = delete;

    CrawlResult run(const ProgressSink& progress = {});
    void cancel();

    // What follows the fetching: the audit of every page, and which pages changed since the
    // history last saw them (the history brought up to date). `now` is the crawl's time.
    static void finish(CrawlResult& result, site::PageHistory& history, const QDateTime& now);
    // What every crawl of a site file does after the fetching, unless it was refused:
    // finish() at the crawl's end, and the pages into the cache file for the next crawl
    // (CrawlCache; none for an empty path). The reason the cache could not be written, else
    // empty: it only costs the next crawl its conditional requests. The reason is a German
    // sentence naming the file.
    static QString file(CrawlResult& result, site::PageHistory& history, const QString& cachePath);
    // The summary line of a crawl's end, German ("412 Seiten geprüft, 3 geändert, …").
    static QString summary(const CrawlResult& result);

private:
    struct Run;
    bool readRobots(submit::KeepAliveExchange& exchange, CrawlResult& result);
    std::optional<PageRecord> startPage(submit::KeepAliveExchange& exchange, CrawlResult& result);
    void readSitemaps(submit::KeepAliveExchange& exchange, CrawlResult& result);
    void collect(CrawlResult& result, bool started);

    CrawlSettings m_settings;
    std::unique_ptr<Run> m_run;
};

} // namespace pelvaro::pages
