#pragma once

#include <QString>
#include <QUrl>

namespace pelvaro::pages {

// One written form per page, so the same page reached by a link, a redirect and the sitemap
// is one entry: scheme and host in lower case, no default port, no fragment, "/" for an
// empty path, percent-encoded as it goes on the wire.
class PageAddress
{
public:
    // Empty for anything but an http or https address with a host.
    static QString normalised(const QUrl& url);
    // `reference` (an href as written, character references resolved) against `base`;
    // empty when it does not lead to a web page (mailto:, javascript:, broken).
    static QString resolved(const QUrl& base, const QString& reference);
};

} // namespace pelvaro::pages
