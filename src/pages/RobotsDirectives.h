#pragma once

#include <QString>

namespace pelvaro::pages {

// The indexing directives of a page, from its robots META tags and its X-Robots-Tag header,
// as comma-separated lists ("noindex, nofollow").
class RobotsDirectives
{
public:
    // The directives of an X-Robots-Tag value that apply to us: those without a crawler's
    // name and those after "pelvaro:"; a directive after another crawler's name is that
    // crawler's ("otherbot: noindex, nofollow" holds nothing for us).
    static QString fromHeader(const QString& value);
    // "noindex" or "none" in either list.
    static bool noindex(const QString& directives);
    // "nofollow" or "none".
    static bool nofollow(const QString& directives);
};

} // namespace pelvaro::pages
