#pragma once

#include "pages/PageRecord.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

namespace pelvaro::pages {

// Writes the sitemap of the pages a crawl found that belong in one (PageRecord::
// belongsInSitemap): answered with 200, HTML or not, not kept out by robots.txt or noindex.
// A page whose canonical link names another page is left out: that other page is the one
// to be indexed and has its own entry when the crawl reached it. <lastmod> is when the page
// last changed as far as the program has seen; a page never seen to change has none, since a
// guessed date is worse than none.
class SitemapWriter
{
public:
    // The sitemap protocol's limits for one file.
    static constexpr qsizetype MaxUrls = 50000;
    static constexpr qsizetype MaxBytes = 50 * 1024 * 1024;
    static constexpr qsizetype MaxUrlLength = 2047;

    struct Result
    {
        QByteArray xml;
        qsizetype written = 0;
        // German, one per reason pages were left out for the file's limits.
        QStringList notes;
    };

    static Result write(const QList<PageRecord>& pages);
};

} // namespace pelvaro::pages
