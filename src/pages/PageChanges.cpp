#include "pages/PageChanges.h"

#include "site/PageHistory.h"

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
        page.changed = false;
        const site::PageState* known = history.state(page.url);
        page.lastChanged = known ? known->lastChanged : QDateTime();
        if (isGone(page)) {
            page.changed = known != nullptr;
            history.remove(page.url);
        } else if (!page.disallowed && page.status >= 200 && page.status < 300 &&
                   !page.fingerprint.isEmpty()) {
            page.changed =
                history.record(page.url, QByteArray::fromHex(page.fingerprint.toLatin1()),
                               page.etag, page.lastModified, now);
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

} // namespace pelvaro::pages
