#pragma once

#include "pages/PageRecord.h"

#include <QDateTime>
#include <QList>
#include <QStringList>

namespace pelvaro::site {
class PageHistory;
}

namespace pelvaro::pages {

// Which pages of a crawl changed since the program last saw them, so IndexNow hears of
// exactly those.
class PageChanges
{
public:
    // Sets each page's changed flag and last change from the history and brings the history
    // up to date. A fetched page is changed when it is new or its fingerprint differs. A
    // known page that is now gone (404 or 410) is changed too and leaves the history; other
    // failures and redirects say nothing about the page's content and leave it as it was.
    static void apply(QList<PageRecord>& pages, site::PageHistory& history, const QDateTime& now);
    // The addresses to send: changed pages that belong in the sitemap, and the pages that are
    // gone, so search engines drop them too.
    static QStringList forIndexNow(const QList<PageRecord>& pages);

    enum class Selection
    {
        Changed, // new or changed since the endpoint last accepted them, and gone ones it knew
        All      // every page of the last crawl that belongs in an index
    };
    // What one IndexNow endpoint (catalogue Nr) is to be sent from the pages the last crawl
    // fetched, as the site file keeps them; sorted.
    static QStringList pendingFor(const site::PageHistory& history, qint32 endpoint,
                                  Selection selection);
    // The pages the last crawl found new, changed or gone, for the IndexNow window's list;
    // sorted.
    static QStringList changedInLastCrawl(const site::PageHistory& history);
};

} // namespace pelvaro::pages
