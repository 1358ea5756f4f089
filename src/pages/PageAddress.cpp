/*
 * Turns URLs into the single text form the crawl uses as a page key, and resolves hrefs written on
 * a page into that form.
 */
#include "pages/PageAddress.h"

namespace pelvaro::pages {

QString PageAddress::normalised(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    QUrl out = url.adjusted(QUrl::RemoveFragment);
    out.setScheme(scheme);
    out.setHost(url.host().toLower());
    if ((scheme == QLatin1String("http") && url.port() == 80) ||
        (scheme == QLatin1String("https") && url.port() == 443))
        out.setPort(-1);
    if (out.path().isEmpty())
        out.setPath(QStringLiteral("/"));
    return out.toString(QUrl::FullyEncoded);
}

QString PageAddress::resolved(const QUrl& base, const QString& reference)
{
    // Browsers drop line breaks and tabs anywhere in an address and blanks at its ends.
    QString cleaned = reference.trimmed();
    cleaned.remove(QLatin1Char('\n'));
    cleaned.remove(QLatin1Char('\r'));
    cleaned.remove(QLatin1Char('\t'));
    // TolerantMode accepts the loose forms pages write; anything that still fails to parse gives
    // empty.
    const QUrl relative(cleaned, QUrl::TolerantMode);
    if (!relative.isValid())
        return {};
    return normalised(base.resolved(relative));
}

} // namespace pelvaro::pages
