#pragma once

#include "pages/Crawler.h"
#include "site/PageHistory.h"

#include <QObject>
#include <QString>

#include <memory>
#include <mutex>
#include <thread>

namespace pelvaro::pages {

// A crawl for a window: it runs on a thread of its own, and its progress and its end arrive
// as signals on the thread that started it. What follows the fetching is done over there too
// (the audit, the changes against a copy of the site's page history, the cache file), so a
// site of thousands of pages never holds up the window.
class CrawlJob : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CrawlJob)

public:
    struct Outcome
    {
        CrawlResult result;
        // The history handed in, brought up to date; as it was when the crawl was refused.
        site::PageHistory history;
        // German, why the cache could not be written; empty when it was or there is none.
        QString cacheFailure;
    };

    explicit CrawlJob(QObject* parent = nullptr);
    // Stops a running crawl and waits for it.
    ~CrawlJob() override;

    // `cachePath`: the cache file of the site file, read for conditional requests and written
    // with the new pages; empty for a site that has no file yet. False while one runs.
    bool start(const CrawlSettings& settings, const site::PageHistory& history,
               const QString& cachePath);
    bool running() const { return m_thread.joinable(); }
    // Asks the crawl to end; `finished` follows within moments.
    void cancel();
    // Cancels and waits: `finished` has been emitted when this returns.
    void stopAndWait();
    // The last crawl's outcome, once `finished` has come.
    Outcome takeOutcome();

signals:
    // The latest figures; several steps between two turns of the event loop come as one.
    void progressed(const pelvaro::pages::CrawlProgress& progress);
    void finished();

private:
    void run(CrawlSettings settings, site::PageHistory history, const QString& cachePath);
    void report(const CrawlProgress& progress);
    void ended(int crawl);

    std::thread m_thread;
    std::mutex m_mutex;
    // Under m_mutex: the crawler while it runs, and whether it was asked to end.
    Crawler* m_crawler = nullptr;
    bool m_cancelled = false;
    Outcome m_outcome;
    CrawlProgress m_progress;
    bool m_progressPosted = false;
    // Counts the crawls started, so a late end belongs to its own.
    int m_crawl = 0;
};

} // namespace pelvaro::pages
