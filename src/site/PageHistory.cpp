#include "site/PageHistory.h"

#include <algorithm>

namespace pelvaro::site {

namespace {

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
                         const QString& lastModified, const QDateTime& now)
{
    const QDateTime when = now.toUTC();
    const PageState* before = state(url);
    const bool changed = !before || before->fingerprint != fingerprint;
    if (url.size() > MaxAddressLength)
        return changed;
    PageState& page = m_pages[url];
    page.url = url;
    page.fingerprint = fingerprint;
    page.etag = validator(etag);
    page.lastModified = validator(lastModified);
    if (changed)
        page.lastChanged = when;
    page.lastSeen = when;
    return changed;
}

void PageHistory::restore(const PageState& state)
{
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
    if (pages.size() > MaxPages) {
        std::partial_sort(pages.begin(), pages.begin() + MaxPages, pages.end(), newerFirst);
        pages.resize(MaxPages);
    } else {
        std::sort(pages.begin(), pages.end(), newerFirst);
    }
    return pages;
}

} // namespace pelvaro::site
