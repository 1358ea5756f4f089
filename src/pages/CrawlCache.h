#pragma once

#include "pages/PageRecord.h"

#include <QHash>
#include <QList>
#include <QString>

namespace pelvaro::pages {

// The last crawl's page records of a site, kept beside the user's other cached data (not in
// the site file, which keeps only what tells a change): the window shows them again after a
// restart, and the next crawl asks for unchanged pages with If-None-Match or
// If-Modified-Since and takes a 304's page from here, links, title and all. Losing the file
// costs only a full crawl.
class CrawlCache
{
public:
    // The cache file for a site file, by its absolute path, under the user's cache folder.
    static QString pathFor(const QString& siteFile);
    // Empty when the file is missing, damaged or from another version.
    static QList<PageRecord> load(const QString& path);
    static QHash<QString, PageRecord> byAddress(const QList<PageRecord>& pages);
    // The cached pages by address, for CrawlSettings::earlier; none for an empty path.
    static QHash<QString, PageRecord> earlier(const QString& path);
    // The reason (German) when it cannot be written, else empty.
    static QString save(const QString& path, const QList<PageRecord>& pages);
};

} // namespace pelvaro::pages
