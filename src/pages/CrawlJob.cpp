#include "pages/CrawlJob.h"

#include "pages/CrawlCache.h"

#include <QMetaObject>

#include <utility>

namespace pelvaro::pages {

CrawlJob::CrawlJob(QObject* parent) : QObject(parent) {}

CrawlJob::~CrawlJob()
{
    cancel();
    if (m_thread.joinable())
        m_thread.join();
}

bool CrawlJob::start(const CrawlSettings& settings, const site::PageHistory& history,
                     const QString& cachePath)
{
    if (running())
        return false;
    m_cancelled = false;
    m_progressPosted = false;
    const int crawl = ++m_crawl;
    m_thread = std::thread([this, settings, history, cachePath, crawl] {
        run(settings, history, cachePath);
        QMetaObject::invokeMethod(
            this, [this, crawl] { ended(crawl); }, Qt::QueuedConnection);
    });
    return true;
}

void CrawlJob::cancel()
{
    std::lock_guard lock(m_mutex);
    m_cancelled = true;
    if (m_crawler)
        m_crawler->cancel();
}

void CrawlJob::run(CrawlSettings settings, site::PageHistory history, const QString& cachePath)
{
    // The last crawl's pages make the requests conditional; a cache of many thousand pages
    // takes a moment to read, so it is read here.
    settings.earlier = CrawlCache::earlier(cachePath);
    Crawler crawler(settings);
    {
        std::lock_guard lock(m_mutex);
        m_crawler = &crawler;
        if (m_cancelled)
            crawler.cancel();
    }
    Outcome outcome;
    outcome.result = crawler.run([this](const CrawlProgress& now) { report(now); });
    {
        std::lock_guard lock(m_mutex);
        m_crawler = nullptr;
    }
    // As after a crawl from the command line: a cancelled crawl still tells what it saw.
    outcome.cacheFailure = Crawler::file(outcome.result, history, cachePath);
    outcome.history = std::move(history);
    {
        std::lock_guard lock(m_mutex);
        m_outcome = std::move(outcome);
    }
}

void CrawlJob::report(const CrawlProgress& progress)
{
    std::lock_guard lock(m_mutex);
    m_progress = progress;
    if (m_progressPosted)
        return;
    m_progressPosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            CrawlProgress now;
            {
                std::lock_guard lock(m_mutex);
                now = m_progress;
                m_progressPosted = false;
            }
            // A report that arrives after the end would show stale figures.
            if (running())
                emit progressed(now);
        },
        Qt::QueuedConnection);
}

void CrawlJob::ended(int crawl)
{
    // Once only: a stop that waited has already handled the end the queue still carries,
    // and a crawl started since is not this one.
    if (crawl != m_crawl || !m_thread.joinable())
        return;
    m_thread.join();
    emit finished();
}

void CrawlJob::stopAndWait()
{
    cancel();
    ended(m_crawl);
}

CrawlJob::Outcome CrawlJob::takeOutcome()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_outcome, Outcome());
}

} // namespace pelvaro::pages
