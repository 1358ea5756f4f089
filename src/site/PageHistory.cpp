/*
 * Keeps one PageState per address in a hash and updates it from each crawl. record stores a
 * fetched body's fingerprint and validators and reports whether it differs from before, recordGone
 * marks a known page as vanished, and accept stamps endpoint acceptances onto known pages. restore
 * refills the hash from the file under the same size limits, and kept returns the bounded,
 * deterministically ordered list that is written back. All stored times are converted to UTC
 * first.
 */
#include "site/PageHistory.h"

#include <algorithm>

namespace pelvaro::site {

namespace {

// A validator that is too long is dropped to an empty string rather than shortened, so no cut-off
// value is ever kept.
QString validator(const QString& value)
{
    return value.size() > PageHistory::MaxValidatorLength ? QString() : value;
}

} // namespace

const PageState* PageHistory::state(const QString& url) const
{
    const auto it = m_pages.constFind(url);
    return it == m_pages.constEnd() ? nullptr : &it.value();
}

bool PageHistory::record(const QString& url, const QByteArray& fingerprint, const QString& etag,
                         const QString& lastModified, const QDateTime& now, bool indexable)
{
    const QDateTime when = now.toUTC();
    const PageState* before = state(url);
    // A page counts as changed when it is unknown, was gone, or has a different fingerprint. An
    // over-long address is still reported this way but never stored, so state() keeps returning
    // null for it.
    const bool changed = !before || before->gone || before->fingerprint != fingerprint;
    if (url.size() > MaxAddressLength)
        return changed;
    PageState& page = m_pages[url];
    page.url = url;
    page.fingerprint = fingerprint;
    page.etag = validator(etag);
    page.lastModified = validator(lastModified);
    // lastChanged moves only on a change, while lastSeen moves on every fetch. For example, the
    // same fingerprint fetched on two days keeps the first day as lastChanged.
    if (changed)
        page.lastChanged = when;
    page.lastSeen = when;
    page.indexable = indexable;
    page.gone = false;
    return changed;
}

bool PageHistory::recordGone(const QString& url, const QDateTime& now)
{
    const auto it = m_pages.find(url);
    if (it == m_pages.end())
        return false;
    const QDateTime when = now.toUTC();
    // Only the first gone report clears the content and counts as a change. Repeated 404s only
    // refresh lastSeen.
    const bool changed = !it->gone;
    if (changed) {
        it->fingerprint.clear();
        it->etag.clear();
        it->lastModified.clear();
        it->lastChanged = when;
    }
    it->lastSeen = when;
    it->indexable = false;
    it->gone = true;
    return changed;
}

void PageHistory::accept(qint32 endpoint, const QStringList& urls, const QDateTime& when)
{
    for (const QString& url : urls) {
        const auto it = m_pages.find(url);
        // Addresses not in the history are skipped. A later acceptance by the same endpoint
        // replaces the earlier time.
        if (it != m_pages.end())
            it->accepted.insert(endpoint, when.toUTC());
    }
}

QDateTime PageHistory::lastCrawl() const
{
    QDateTime last;
    for (const PageState& page : m_pages)
        if (!last.isValid() || page.lastSeen > last)
            last = page.lastSeen;
    return last;
}

void PageHistory::restore(const PageState& state)
{
    // Once MaxPages entries are held, further pages read back are dropped. A duplicate address
    // replaces the earlier entry without growing the hash.
    if (m_pages.size() >= MaxPages || state.url.isEmpty() || state.url.size() > MaxAddressLength)
        return;
    PageState kept = state;
    kept.etag = validator(kept.etag);
    kept.lastModified = validator(kept.lastModified);
    m_pages.insert(kept.url, kept);
}

void PageHistory::remove(const QString& url)
{
    m_pages.remove(url);
}

QList<PageState> PageHistory::kept() const
{
    QList<PageState> pages = m_pages.values();
    const auto newerFirst = [](const PageState& a, const PageState& b) {
        if (a.lastSeen != b.lastSeen)
            return a.lastSeen > b.lastSeen;
        return a.url < b.url;
    };
    // Only the first MaxPages need ordering, so partial_sort is enough before the tail is cut.
    // Ties on lastSeen fall back to the address, which keeps the output order stable.
    if (pages.size() > MaxPages) {
        std::partial_sort(pages.begin(), pages.begin() + MaxPages, pages.end(), newerFirst);
        pages.resize(MaxPages);
    } else {
        std::sort(pages.begin(), pages.end(), newerFirst);
    }
    return pages;
}

} // namespace pelvaro::site
