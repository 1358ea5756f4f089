#pragma once

#include "pages/PageRecord.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace pelvaro::pages {

// The checks over a whole crawl. A page that could not be fetched is only kaputt, gesperrt
// or a redirect; a page that is not HTML (a PDF, an image) is checked for its status and its
// place in the sitemap; only an HTML page open to search engines is checked for title and
// description, and a page whose canonical link names another is expected to share that
// page's title and description.
class PageAudit
{
public:
    static constexpr int MaxTitleLength = 60;
    static constexpr int MaxDescriptionLength = 160;

    // Replaces every page's problems. `siteHasSitemap`: whether the site has a sitemap at
    // all; without one, no page is missing from it.
    static void run(QList<PageRecord>& pages, bool siteHasSitemap);

    // Every identifier, in the order a page's problems are listed.
    static QStringList identifiers();
    // A short German name for lists and file columns ("Titel zu lang").
    static QString label(const QString& id);
    // The German sentence for the window.
    static QString text(const PageProblem& problem);
};

} // namespace pelvaro::pages
