/*
 * Builds and queries the record of one crawled page. fromAnswer fills the record in stages and
 * stops early for answers that are not 2xx or not HTML. The query methods then read only stored
 * fields, so isHtml and belongsInSitemap depend on what fromAnswer put there.
 */
#include "pages/PageRecord.h"

#include "pages/PageAddress.h"
#include "pages/PageContent.h"
#include "pages/RobotsDirectives.h"

#include <QCryptographicHash>

namespace pelvaro::pages {

bool PageRecord::isHtml() const
{
    // An exact match is enough because fromAnswer stored the type without parameters and in lower
    // case.
    return contentType == QLatin1String("text/html") ||
           contentType == QLatin1String("application/xhtml+xml");
}

bool PageRecord::noindex() const
{
    return RobotsDirectives::noindex(robotsMeta) || RobotsDirectives::noindex(robotsHeader);
}

bool PageRecord::canonicalElsewhere() const
{
    // Compared as text with the normalised url, so only an identical spelling counts as the page
    // itself.
    return !canonical.isEmpty() && canonical != url;
}

bool PageRecord::belongsInSitemap() const
{
    return status == 200 && !disallowed && !noindex() && !canonicalElsewhere();
}

QStringList PageRecord::problemIds() const
{
    QStringList ids;
    // Keeps each identifier's first position.
    for (const PageProblem& problem : problems)
        if (!ids.contains(problem.id))
            ids << problem.id;
    return ids;
}

QString PageRecord::fingerprintOf(QByteArrayView body)
{
    // The 32-byte digest becomes 64 lower-case hex characters.
    return QString::fromLatin1(QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex());
}

PageRecord PageRecord::fromAnswer(const QUrl& url, const PageAnswer& answer, int depth)
{
    PageRecord page;
    page.url = PageAddress::normalised(url);
    page.status = answer.status;
    page.depth = depth;
    // "Text/HTML; charset=UTF-8" becomes "text/html". The full header still goes to
    // PageContent::read for its charset.
    page.contentType = answer.contentType.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    page.robotsHeader = RobotsDirectives::fromHeader(answer.robotsTag);
    page.etag = answer.etag;
    page.lastModified = answer.lastModified;
    if (page.status >= 300 && page.status < 400)
        page.redirect = PageAddress::resolved(url, answer.location);
    // No answer (0), redirects and errors stop here, with no fingerprint or page content.
    if (page.status < 200 || page.status >= 300)
        return page;
    page.fingerprint = fingerprintOf(answer.body);
    if (!page.isHtml())
        return page;
    const PageContent content = PageContent::read(answer.body, answer.contentType, url);
    page.title = content.title;
    page.description = content.description;
    page.keywords = content.keywords;
    page.robotsMeta = content.robots;
    page.canonical = content.canonical;
    const QUrl own(page.url);
    for (const QString& link : content.links) {
        const QUrl target(link);
        // Only host and port are compared, not the scheme.
        if (target.host() == own.host() && target.port() == own.port())
            page.links << link;
    }
    return page;
}

} // namespace pelvaro::pages
