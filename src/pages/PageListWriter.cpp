/*
 * Turns a crawl's page records into CSV and JSON bytes. csv builds one text row per record. Each
 * page text first goes through pageText, which defuses spreadsheet formulas, then through
 * csvField, which quotes it; the whole text is encoded as UTF-8 once at the end. json joins
 * pageObject for each record with summaryObject. Both formats share robots for the merged
 * directives. Problem columns come from the records' identifiers: PageAudit labels them for CSV,
 * and JSON keeps them raw.
 */
#include "pages/PageListWriter.h"

#include "pages/PageAudit.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace pelvaro::pages {

namespace {

QString csvField(const QString& text)
{
    // A field without a comma, quote or line break goes out unchanged. Only the others are copied
    // and quoted.
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    // Inner quotes are doubled before the outer pair is added, so `a "b", c` becomes `"a ""b"",
    // c"`.
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString pageText(const QString& text)
{
    static const QLatin1String formulaStarts("=+-@");
    // This runs before csvField, so the apostrophe ends up inside any quotes. "-Angebot, neu"
    // becomes "'-Angebot, neu" and is then quoted for its comma. An empty text is left alone.
    if (!text.isEmpty() && formulaStarts.contains(text.front()))
        return QLatin1Char('\'') + text;
    return text;
}

QString yesNo(bool value)
{
    return value ? QStringLiteral("ja") : QStringLiteral("nein");
}

} // namespace

QString PageListWriter::robots(const PageRecord& page)
{
    QStringList parts;
    // META directives come first and empty sources are skipped. A META "noindex" with no header
    // gives "noindex", not "noindex, ".
    if (!page.robotsMeta.isEmpty())
        parts << page.robotsMeta;
    if (!page.robotsHeader.isEmpty())
        parts << page.robotsHeader;
    return parts.join(QLatin1String(", "));
}

QByteArray PageListWriter::csv(const QList<PageRecord>& pages)
{
    // Twelve column names, in the same order as the fields list below. A column added here needs
    // its field there.
    static const char* const header[] = {
        "Adresse", "Status",    "Weiterleitung", "Titel",          "Beschreibung", "Keywords",
        "Robots",  "Canonical", "Tiefe",         "In der Sitemap", "Geändert",     "Probleme"};
    QStringList row;
    for (const char* name : header)
        row << QString::fromUtf8(name);
    // Rows end in CR LF, the header row included.
    QString out = row.join(QLatin1Char(',')) + QLatin1String("\r\n");
    for (const PageRecord& page : pages) {
        QStringList problems;
        // Each identifier appears once per page as its label, and all of them share one cell
        // joined with "; ".
        for (const QString& id : page.problemIds())
            problems << PageAudit::label(id);
        const QStringList fields = {page.url,
                                    QString::number(page.status),
                                    page.redirect,
                                    pageText(page.title),
                                    pageText(page.description),
                                    pageText(page.keywords),
                                    robots(page),
                                    page.canonical,
                                    QString::number(page.depth),
                                    yesNo(page.inSitemap),
                                    yesNo(page.changed),
                                    problems.join(QLatin1String("; "))};
        row.clear();
        for (const QString& field : fields)
            row << csvField(field);
        out += row.join(QLatin1Char(',')) + QLatin1String("\r\n");
    }
    // The mark is prepended after the text is encoded, so it appears once at the very start of the
    // file.
    return "\xEF\xBB\xBF" + out.toUtf8();
}

QJsonObject PageListWriter::pageObject(const PageRecord& page)
{
    QJsonArray problems;
    // JSON keeps the raw identifiers rather than labels, so scripts can match them.
    for (const QString& id : page.problemIds())
        problems.append(id);
    return QJsonObject{{QStringLiteral("url"), page.url},
                       {QStringLiteral("status"), page.status},
                       {QStringLiteral("redirect"), page.redirect},
                       {QStringLiteral("title"), page.title},
                       {QStringLiteral("description"), page.description},
                       {QStringLiteral("keywords"), page.keywords},
                       {QStringLiteral("robots"), robots(page)},
                       {QStringLiteral("canonical"), page.canonical},
                       {QStringLiteral("depth"), page.depth},
                       {QStringLiteral("inSitemap"), page.inSitemap},
                       {QStringLiteral("changed"), page.changed},
                       {QStringLiteral("problems"), problems}};
}

QJsonObject PageListWriter::summaryObject(const QList<PageRecord>& pages)
{
    QHash<QString, int> counts;
    int changed = 0;
    for (const PageRecord& page : pages) {
        // Counts every problem entry. A page holding two problems with one identifier adds two
        // here, unlike problemIds, which lists it once.
        for (const PageProblem& problem : page.problems)
            ++counts[problem.id];
        changed += page.changed ? 1 : 0;
    }
    QJsonObject summary{{QStringLiteral("pages"), int(pages.size())},
                        {QStringLiteral("changed"), changed}};
    // Keys follow PageAudit::identifiers. A missing count reads as 0 through value(), and
    // identifiers outside that list are not reported.
    for (const QString& id : PageAudit::identifiers())
        summary.insert(id, counts.value(id));
    return summary;
}

QByteArray PageListWriter::json(const QList<PageRecord>& pages)
{
    QJsonArray list;
    for (const PageRecord& page : pages)
        list.append(pageObject(page));
    return QJsonDocument(QJsonObject{{QStringLiteral("pages"), list},
                                     {QStringLiteral("summary"), summaryObject(pages)}})
        .toJson(QJsonDocument::Indented);
}

} // namespace pelvaro::pages
