#include "pages/PageRecord.h"

#include "pages/RobotsDirectives.h"

#include <QCryptographicHash>

namespace pelvaro::pages {

bool PageRecord::isHtml() const
{
    return contentType == QLatin1String("text/html") ||
           contentType == QLatin1String("application/xhtml+xml");
}

bool PageRecord::noindex() const
{
    return RobotsDirectives::noindex(robotsMeta) || RobotsDirectives::noindex(robotsHeader);
}

bool PageRecord::canonicalElsewhere() const
{
    return !canonical.isEmpty() && canonical != url;
}

bool PageRecord::belongsInSitemap() const
{
    return status == 200 && !disallowed && !noindex() && !canonicalElsewhere();
}

QStringList PageRecord::problemIds() const
{
    QStringList ids;
    for (const PageProblem& problem : problems)
        if (!ids.contains(problem.id))
            ids << problem.id;
    return ids;
}

QString PageRecord::fingerprintOf(QByteArrayView body)
{
    return QString::fromLatin1(QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex());
}

} // namespace pelvaro::pages
