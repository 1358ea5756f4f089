/*
 * Reads robots directives from X-Robots-Tag header text and tests directive lists for noindex and
 * nofollow. fromHeader keeps only the items meant for this crawler. Its output, like the META
 * text, is what noindex and nofollow take.
 */
#include "pages/RobotsDirectives.h"

#include "pages/RobotsTxt.h"

#include <QStringList>

namespace pelvaro::pages {

namespace {

// Directives that carry a value after a colon, so the colon does not name a crawler.
bool takesValue(const QString& name)
{
    static const char* const names[] = {"unavailable_after", "max-snippet", "max-image-preview",
                                        "max-video-preview"};
    for (const char* known : names)
        if (name == QLatin1String(known))
            return true;
    return false;
}

bool contains(const QString& directives, const char* a, const char* b)
{
    const QStringList items = directives.split(QLatin1Char(','));
    for (const QString& item : items) {
        const QString directive = item.trimmed().toLower();
        // Only whole items match, without regard to case. "NoIndex" matches, but "max-snippet:0"
        // does not.
        if (directive == QLatin1String(a) || directive == QLatin1String(b))
            return true;
    }
    return false;
}

} // namespace

QString RobotsDirectives::fromHeader(const QString& value)
{
    QStringList ours;
    // A crawler prefix sets this for its own item and every later item until the next prefix.
    // "noindex, otherbot: nofollow, noarchive" gives "noindex".
    bool forUs = true;
    const QStringList items = value.split(QLatin1Char(','));
    for (const QString& item : items) {
        QString directive = item.trimmed();
        const qsizetype colon = directive.indexOf(QLatin1Char(':'));
        // Requiring colon > 0 means a leading colon never names a crawler.
        if (colon > 0) {
            const QString name = directive.left(colon).trimmed().toLower();
            // "max-snippet: 20" stays whole and leaves forUs as it was.
            if (!takesValue(name)) {
                forUs =
                    name.compare(QLatin1String(RobotsTxt::ProductToken), Qt::CaseInsensitive) == 0;
                directive = directive.mid(colon + 1).trimmed();
            }
        }
        if (forUs && !directive.isEmpty())
            ours << directive;
    }
    return ours.join(QLatin1String(", "));
}

bool RobotsDirectives::noindex(const QString& directives)
{
    // "none" counts as both noindex and nofollow.
    return contains(directives, "noindex", "none");
}

bool RobotsDirectives::nofollow(const QString& directives)
{
    return contains(directives, "nofollow", "none");
}

} // namespace pelvaro::pages
