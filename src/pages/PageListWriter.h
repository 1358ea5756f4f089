#pragma once

#include "pages/PageRecord.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>

namespace pelvaro::pages {

// The page list of a crawl as files for other programs: CSV for a spreadsheet, JSON for
// scripts. Both list the pages in crawl order with the same fields.
class PageListWriter
{
public:
    // RFC 4180 (commas, CR LF, double quotes around a field holding a comma, quote or line
    // break, a quote doubled inside), UTF-8 with a byte-order mark so spreadsheets read the
    // umlauts, a German header row. Texts taken from the pages that begin with "=", "+", "-"
    // or "@" get a leading apostrophe, so a spreadsheet shows a hostile title instead of
    // running it as a formula.
    static QByteArray csv(const QList<PageRecord>& pages);
    // {"pages": [one object per page], "summary": {"pages": n, "changed": n, and per problem
    // identifier how often it was found}}; every identifier is in the summary, zero or not.
    static QByteArray json(const QList<PageRecord>& pages);
    // The parts of it: one page's object, and the summary.
    static QJsonObject pageObject(const PageRecord& page);
    static QJsonObject summaryObject(const QList<PageRecord>& pages);

    // The page's robots directives from META tags and header together.
    static QString robots(const PageRecord& page);
};

} // namespace pelvaro::pages
