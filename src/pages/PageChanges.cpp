/*
 * Links a crawl's pages to the stored page history. apply writes each page's change flag and last
 * change while bringing the history up to date. The other functions read either the updated pages
 * or the history back, to pick the addresses for IndexNow. pendingFor and changedInLastCrawl
 * consider only pages whose last sighting is the history's last crawl.
 */
#include "pages/PageChanges.h"

#include "site/PageHistory.h"

#include <algorithm>

namespace pelvaro::pages {

namespace {

bool isGone(const PageRecord& page)
{
    return !page.disallowed && (page.status == 404 || page.status == 410);
}

} // namespace

void PageChanges::apply(QList<PageRecord>& pages, site::PageHistory& history, const QDateTime& now)
{
    for (PageRecord& page : pages) {
        // Both fields are reset first. A page that is neither gone nor fetched with a fingerprint
        // keeps changed false and the date the history already had.
        page.changed = false;
        const site::PageState* known = history.state(page.url);
        page.lastChanged = known ? known->lastChanged : QDateTime();
        if (isGone(page)) {
            page.changed = history.recordGone(page.url, now);
            // If the history no longer holds the page, the date read before stays.
            if (const site::PageState* state = history.state(page.url))
                page.lastChanged = state->lastChanged;
        } else if (!page.disallowed && page.status >= 200 && page.status < 300 &&
                   !page.fingerprint.isEmpty()) {
            page.changed =
                history.record(page.url, QByteArray::fromHex(page.fingerprint.toLatin1()),
                               page.etag, page.lastModified, now, page.belongsInSitemap());
            if (const site::PageState* state = history.state(page.url))
                page.lastChanged = state->lastChanged;
            else
                page.lastChanged = now.toUTC();
        }
    }
}

QStringList PageChanges::forIndexNow(const QList<PageRecord>& pages)
{
    QStringList addresses;
    for (const PageRecord& page : pages)
        if (page.changed && (page.belongsInSitemap() || isGone(page)) &&
            !addresses.contains(page.url))
            addresses << page.url;
    return addresses;
}

QStringList PageChanges::pendingFor(const site::PageHistory& history, qint32 endpoint,
                                    Selection selection)
{
    const QDateTime lastCrawl = history.lastCrawl();
    QStringList addresses;
    for (const site::PageState& page : history.kept()) {
        if (page.lastSeen != lastCrawl)
            continue;
        const auto accepted = page.accepted.constFind(endpoint);
        // For example, accepted at 10:00 and changed at 11:00 is not accepted since the change, so
        // the page is pending under Changed.
        const bool acceptedSinceChange =
            accepted != page.accepted.constEnd() && *accepted >= page.lastChanged;
        if (page.gone) {
            // Only an endpoint that was told of the page needs to hear it is gone.
            if (selection == Selection::Changed && accepted != page.accepted.constEnd() &&
                !acceptedSinceChange)
                addresses << page.url;
        } else if (page.indexable && (selection == Selection::All || !acceptedSinceChange)) {
            addresses << page.url;
        }
    }
    std::sort(addresses.begin(), addresses.end());
    return addresses;
}

QStringList PageChanges::changedInLastCrawl(const site::PageHistory& history)
{
    const QDateTime lastCrawl = history.lastCrawl();
    QStringList addresses;
    for (const site::PageState& page : history.kept())
        if (page.lastSeen == lastCrawl && page.lastChanged == lastCrawl &&
            (page.indexable || page.gone))
            addresses << page.url;
    std::sort(addresses.begin(), addresses.end());
    return addresses;
}

} // namespace pelvaro::pages
