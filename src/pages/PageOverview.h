#pragma once

#include "pages/Crawler.h"
#include "pages/PageRecord.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace pelvaro::pages {

// What the window over a crawl's pages shows, apart from its widgets: which pages a filter
// keeps, who links to a page, a page's details and the count of each problem found.
class PageOverview
{
public:
    // Which pages the list shows.
    struct Filter
    {
        enum class Kind
        {
            All,
            Problems, // with any problem
            Changed,  // new, changed or gone in this crawl
            Problem   // with the problem `problemId`
        };
        Kind kind = Kind::All;
        QString problemId;

        bool keeps(const PageRecord& page) const;
    };

    // German: "12 Seiten geprüft, 40 in der Warteschlange, 1 ohne Erfolg".
    static QString progressText(const CrawlProgress& progress);

    // The address as a list shows it beside the others of the site: from the path on when it
    // has the start page's scheme, host and port, else whole.
    static QString shortAddress(const QString& url, const QString& start);

    // For each page, the pages of the crawl that link to it, in crawl order.
    static QHash<QString, QStringList> linkedFrom(const QList<PageRecord>& pages);

    // The page's values as the details show them, a German name beside each; the pages
    // linking to it come last, one a line, under LinkedFromLabel.
    using Detail = std::pair<QString, QString>;
    static constexpr char LinkedFromLabel[] = "Verlinkt von";
    static QList<Detail> details(const PageRecord& page, const QStringList& linkedFrom);

    // How many pages have each problem, in the audit's order; kinds not found are left out.
    static QList<std::pair<QString, int>> problemCounts(const QList<PageRecord>& pages);
    // "Titel zu lang: 3 Seiten".
    static QString problemLine(const QString& id, int count);
};

} // namespace pelvaro::pages
