#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace pelvaro::site {

// What the program last saw of one of the site's own pages.
struct PageState
{
    QString url;
    QByteArray fingerprint; // SHA-256 of the body, 32 bytes
    QString etag;           // the ETag header as sent, for a conditional request
    QString lastModified;   // the Last-Modified header as sent
    QDateTime lastChanged;  // when the fingerprint was last new or different (UTC)
    QDateTime lastSeen;     // when the page was last fetched (UTC)
    // At the last fetch: the page belongs in search engines' indexes (200, not noindex, not
    // disallowed, canonical not elsewhere), or it is gone (404, 410). What IndexNow is told
    // about works from these, without the crawl's full records.
    bool indexable = false;
    bool gone = false;
    // When each IndexNow endpoint (catalogue Nr) last accepted this page's address (UTC).
    QMap<qint32, QDateTime> accepted;

    bool operator==(const PageState&) const = default;
};

// Per page address of the site: the last fingerprint and validators, so a later crawl can
// tell IndexNow exactly which pages are new or changed, and write when each last changed.
class PageHistory
{
public:
    // The pages kept in the site file. A site of more pages than this is crawled in parts
    // anyway; at about 100 bytes a page once packed (the fingerprint does not pack) this
    // keeps the history near 5 MB, inside the site file's trailer beside the ledger.
    static constexpr qsizetype MaxPages = 50000;
    // Longer addresses, ETags and Last-Modified values are not kept: no server sends them
    // for a page it means to be revisited, and they would only bloat the file.
    static constexpr qsizetype MaxAddressLength = 2048;
    static constexpr qsizetype MaxValidatorLength = 256;

    // nullptr: never seen (or not kept).
    const PageState* state(const QString& url) const;
    // A fetch of the page with this body fingerprint; true when the page is new or its
    // fingerprint differs from the last, which then becomes the time it last changed.
    bool record(const QString& url, const QByteArray& fingerprint, const QString& etag,
                const QString& lastModified, const QDateTime& now, bool indexable = true);
    // A fetch that found the page gone (404, 410); true when it was known and there before,
    // which is a change search engines should hear of. A page never seen is not kept.
    bool recordGone(const QString& url, const QDateTime& now);
    // The endpoint accepted these addresses at `when`.
    void accept(qint32 endpoint, const QStringList& urls, const QDateTime& when);
    // When the last crawl fetched its pages; invalid before the first.
    QDateTime lastCrawl() const;
    // As read back from the file: taken as it is, while there is room and it is well-formed.
    void restore(const PageState& state);
    void remove(const QString& url);
    qsizetype size() const { return m_pages.size(); }
    bool isEmpty() const { return m_pages.isEmpty(); }

    // What the file keeps: at most MaxPages, the most recently seen first (then by address,
    // so the same history always gives the same bytes).
    QList<PageState> kept() const;

    bool operator==(const PageHistory&) const = default;

private:
    QHash<QString, PageState> m_pages;
};

} // namespace pelvaro::site
