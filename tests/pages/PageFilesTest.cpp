// The files written from a crawl: the sitemap, and the page list as CSV and JSON.
#include "pages/PageAudit.h"
#include "pages/PageListWriter.h"
#include "pages/SitemapWriter.h"

#include "QtPrinters.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <gtest/gtest.h>

using pelvaro::pages::PageAudit;
using pelvaro::pages::PageListWriter;
using pelvaro::pages::PageProblem;
using pelvaro::pages::PageRecord;
using pelvaro::pages::SitemapWriter;

namespace {

// Each record starts bare, with no title, no canonical and no lastChanged. Only the fields a case
// needs are set afterwards.
PageRecord page(const QString& path, int status, const char* type = "text/html")
{
    PageRecord record;
    record.url = QStringLiteral("https://www.example.org") + path;
    record.status = status;
    record.contentType = QLatin1String(type);
    return record;
}

} // namespace

TEST(SitemapWriter, ListsThePagesThatBelongInIt)
{
    QList<PageRecord> pages;
    PageRecord start = page(QStringLiteral("/"), 200);
    // An hour east of UTC: the file says the same moment in UTC.
    start.lastChanged = QDateTime(QDate(2026, 12, 1), QTime(11, 30), QTimeZone(3600));
    pages << start;
    // The ampersand and angle brackets in the query must come out escaped inside <loc>.
    pages << page(QStringLiteral("/liste?a=1&b=<2>"), 200);
    pages << page(QStringLiteral("/preise.pdf"), 200, "application/pdf");
    PageRecord self = page(QStringLiteral("/selbst"), 200);
    self.canonical = self.url;
    pages << self;
    // A canonical that points to another page keeps it out of the sitemap, while a canonical that
    // points to itself does not.
    PageRecord elsewhere = page(QStringLiteral("/kopie"), 200);
    elsewhere.canonical = start.url;
    pages << elsewhere;
    PageRecord noindex = page(QStringLiteral("/intern"), 200);
    noindex.robotsHeader = QStringLiteral("noindex");
    pages << noindex;
    PageRecord blocked = page(QStringLiteral("/gesperrt"), 0);
    blocked.disallowed = true;
    pages << blocked;
    // The 301, 404, 204 and disallowed pages are left out, and the repeated start page is written
    // once. That leaves 4 entries, and only the start page, having a lastChanged, gets <lastmod>.
    pages << page(QStringLiteral("/weg"), 301) << page(QStringLiteral("/kaputt"), 404)
          << page(QStringLiteral("/leer"), 204) << start;

    const SitemapWriter::Result result = SitemapWriter::write(pages);
    EXPECT_EQ(result.written, 4);
    EXPECT_TRUE(result.notes.isEmpty());
    EXPECT_EQ(result.xml.toStdString(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n"
              "  <url>\n"
              "    <loc>https://www.example.org/</loc>\n"
              "    <lastmod>2026-12-01T10:30:00Z</lastmod>\n"
              "  </url>\n"
              "  <url>\n"
              "    <loc>https://www.example.org/liste?a=1&amp;b=&lt;2&gt;</loc>\n"
              "  </url>\n"
              "  <url>\n"
              "    <loc>https://www.example.org/preise.pdf</loc>\n"
              "  </url>\n"
              "  <url>\n"
              "    <loc>https://www.example.org/selbst</loc>\n"
              "  </url>\n"
              "</urlset>\n");
}

TEST(SitemapWriter, KeepsToTheProtocolsLimits)
{
    QList<PageRecord> pages;
    // The path alone reaches MaxUrlLength, and the site prefix pushes the full address past the
    // limit.
    pages << page(QLatin1Char('/') + QString(SitemapWriter::MaxUrlLength, QLatin1Char('x')), 200);
    // The loop uses "<=", which adds MaxUrls + 1 short addresses: exactly one more than fits.
    for (qsizetype i = 0; i <= SitemapWriter::MaxUrls; ++i)
        pages << page(QStringLiteral("/p%1").arg(i), 200);
    const SitemapWriter::Result result = SitemapWriter::write(pages);
    EXPECT_EQ(result.written, SitemapWriter::MaxUrls);
    EXPECT_EQ(result.xml.count("<loc>"), SitemapWriter::MaxUrls);
    EXPECT_TRUE(result.xml.endsWith("</urlset>\n"));
    // The two notes count the rejected addresses separately: one for being too long and one for
    // going over the cap. The XML is still closed properly.
    EXPECT_EQ(result.notes,
              QStringList({QStringLiteral("1 Adressen sind länger als 2047 Zeichen und wurden "
                                          "nicht in die Sitemap aufgenommen."),
                           QStringLiteral("Eine Sitemap fasst höchstens 50000 Adressen und 50 MB; "
                                          "1 Adressen wurden nicht aufgenommen.")}));
}

namespace {

// The start page's fields are chosen to test CSV quoting: a comma and quotes in the title, a line
// break in the description, and keywords that begin with "=". The audit runs first so that the
// problems column is filled.
QList<PageRecord> auditedCrawl()
{
    PageRecord start = page(QStringLiteral("/"), 200);
    start.title = QStringLiteral("Schuhe, \"Stiefel\" & mehr");
    start.description = QStringLiteral("Zeile eins\nZeile zwei");
    start.keywords = QStringLiteral("=HYPERLINK(\"http://böse.example\")");
    start.robotsMeta = QStringLiteral("index");
    start.robotsHeader = QStringLiteral("noarchive");
    start.depth = 0;
    start.inSitemap = true;
    start.changed = true;
    start.links = {QStringLiteral("https://www.example.org/kaputt"),
                   QStringLiteral("https://www.example.org/weg")};
    PageRecord moved = page(QStringLiteral("/weg"), 301);
    moved.redirect = QStringLiteral("https://www.example.org/");
    moved.depth = 1;
    PageRecord broken = page(QStringLiteral("/kaputt"), 404);
    broken.depth = 1;
    QList<PageRecord> pages{start, moved, broken};
    PageAudit::run(pages, true);
    return pages;
}

} // namespace

TEST(PageListWriter, Csv)
{
    const QByteArray csv = PageListWriter::csv(auditedCrawl());
    // The expected text shows the CSV format. It has a UTF-8 BOM, a header row and CRLF after each
    // row. Fields containing a comma, quote or line break are quoted, with inner quotes doubled
    // and the LF kept. A leading "=" gets an apostrophe. Robots joins META and header. Booleans
    // are written as ja/nein, and problems appear by label.
    EXPECT_EQ(csv.toStdString(),
              "\xEF\xBB\xBF"
              "Adresse,Status,Weiterleitung,Titel,Beschreibung,Keywords,Robots,Canonical,Tiefe,"
              "In der Sitemap,Geändert,Probleme\r\n"
              "https://www.example.org/,200,,\"Schuhe, \"\"Stiefel\"\" & mehr\",\"Zeile eins\n"
              "Zeile zwei\",\"'=HYPERLINK(\"\"http://böse.example\"\")\",\"index, noarchive\",,0,"
              "ja,ja,Kaputter Link\r\n"
              "https://www.example.org/weg,301,https://www.example.org/,,,,,,1,nein,nein,"
              "Umleitung\r\n"
              "https://www.example.org/kaputt,404,,,,,,,1,nein,nein,Kaputt\r\n");
}

TEST(PageListWriter, Json)
{
    const QJsonObject root = QJsonDocument::fromJson(PageListWriter::json(auditedCrawl())).object();
    const QJsonArray pages = root.value(QStringLiteral("pages")).toArray();
    ASSERT_EQ(pages.size(), 3);
    const QJsonObject start = pages.at(0).toObject();
    // QJsonObject::keys() returns its keys sorted, so this is the exact set of page fields, with
    // nothing more.
    EXPECT_EQ(start.keys(), QStringList({QStringLiteral("canonical"), QStringLiteral("changed"),
                                         QStringLiteral("depth"), QStringLiteral("description"),
                                         QStringLiteral("inSitemap"), QStringLiteral("keywords"),
                                         QStringLiteral("problems"), QStringLiteral("redirect"),
                                         QStringLiteral("robots"), QStringLiteral("status"),
                                         QStringLiteral("title"), QStringLiteral("url")}));
    EXPECT_EQ(start.value(QStringLiteral("title")).toString(),
              QStringLiteral("Schuhe, \"Stiefel\" & mehr"));
    EXPECT_EQ(start.value(QStringLiteral("status")).toInt(), 200);
    EXPECT_EQ(start.value(QStringLiteral("robots")).toString(), QStringLiteral("index, noarchive"));
    EXPECT_TRUE(start.value(QStringLiteral("changed")).toBool());
    EXPECT_TRUE(start.value(QStringLiteral("inSitemap")).toBool());
    // The JSON lists problems by identifier, whereas the CSV uses labels.
    EXPECT_EQ(start.value(QStringLiteral("problems")).toArray(),
              QJsonArray({QLatin1String(PageProblem::BrokenLink)}));
    EXPECT_EQ(pages.at(1).toObject().value(QStringLiteral("redirect")).toString(),
              QStringLiteral("https://www.example.org/"));
    EXPECT_EQ(pages.at(2).toObject().value(QStringLiteral("depth")).toInt(), 1);

    const QJsonObject summary = root.value(QStringLiteral("summary")).toObject();
    EXPECT_EQ(summary.value(QStringLiteral("pages")).toInt(), 3);
    EXPECT_EQ(summary.value(QStringLiteral("changed")).toInt(), 1);
    // The summary holds a count for every problem id, zeros included. Here only BrokenLink,
    // Redirect and Broken occur, once each.
    for (const QString& id : PageAudit::identifiers()) {
        const bool once = id == QLatin1String(PageProblem::BrokenLink) ||
                          id == QLatin1String(PageProblem::Redirect) ||
                          id == QLatin1String(PageProblem::Broken);
        ASSERT_TRUE(summary.contains(id)) << id.toStdString();
        EXPECT_EQ(summary.value(id).toInt(), once ? 1 : 0) << id.toStdString();
    }
}
