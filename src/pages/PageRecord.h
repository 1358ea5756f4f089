#pragma once

#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace pelvaro::pages {

// One thing wrong with a page, by a stable identifier the files and the window share.
struct PageProblem
{
    static constexpr char Broken[] = "kaputt";
    static constexpr char Redirect[] = "umleitung";
    static constexpr char Disallowed[] = "gesperrt";
    static constexpr char NoTitle[] = "ohne-titel";
    static constexpr char DuplicateTitle[] = "titel-doppelt";
    static constexpr char LongTitle[] = "titel-zu-lang";
    static constexpr char NoDescription[] = "ohne-beschreibung";
    static constexpr char DuplicateDescription[] = "beschreibung-doppelt";
    static constexpr char LongDescription[] = "beschreibung-zu-lang";
    static constexpr char NoindexInSitemap[] = "noindex-in-sitemap";
    static constexpr char MissingFromSitemap[] = "nicht-in-sitemap";
    static constexpr char BrokenLink[] = "kaputter-link";

    QString id;
    // The other page it concerns: the redirect's target, the page with the same title or
    // description, the broken page a link leads to.
    QString target;
    // The status code (kaputt, umleitung, kaputter-link) or the length (zu-lang).
    int number = 0;

    bool operator==(const PageProblem&) const = default;
};

// One answer to a page request, as the crawler hands it over.
struct PageAnswer
{
    int status = 0; // 0: no answer
    QString contentType;
    QString location;
    QString robotsTag; // X-Robots-Tag; several of them joined with ", "
    QString etag;
    QString lastModified;
    QByteArray body;
};

// What a crawl found out about one page of the site.
struct PageRecord
{
    QString url;             // PageAddress::normalised
    int status = 0;          // HTTP status; 0 when there was no answer or it was not fetched
    QString redirect;        // a 3xx's target, resolved
    QString contentType;     // without parameters, lower case
    bool disallowed = false; // robots.txt forbids it, so it was not fetched
    QString title;
    QString description;
    QString keywords;
    QString robotsMeta;   // the robots META tags' directives
    QString robotsHeader; // the X-Robots-Tag directives meant for us
    QString canonical;
    int depth = 0; // links from the start page
    bool inSitemap = false;
    QString fingerprint; // SHA-256 of the body, hex; empty when there was none
    QString etag;        // the ETag and Last-Modified headers, for the next crawl's requests
    QString lastModified;
    bool changed = false;
    QDateTime lastChanged; // when the body last changed as far as we know (UTC), else invalid
    QStringList links;     // the site's own pages this page links to
    QString failure;       // German: why no answer came, or what was wrong with it
    QList<PageProblem> problems;

    bool isHtml() const;
    bool noindex() const;
    // A canonical link naming another page: that page is the one to be indexed.
    bool canonicalElsewhere() const;
    // Fetched with 200, not kept out by robots.txt, noindex or a canonical link elsewhere.
    bool belongsInSitemap() const;
    QStringList problemIds() const;

    static QString fingerprintOf(QByteArrayView body);
    // The record of a fetched page: a redirect's target resolved, the header's directives for
    // us, the fingerprint of a 2xx body, and what an HTML page says about itself with its
    // links to pages of the same host and port.
    static PageRecord fromAnswer(const QUrl& url, const PageAnswer& answer, int depth);

    bool operator==(const PageRecord&) const = default;
};

} // namespace pelvaro::pages
