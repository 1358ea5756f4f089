// The crawler against a local server: what it fetches and leaves alone, how it records each
// page, and how it ends on sites built to trap it.
#include "pages/Crawler.h"

#include "site/PageHistory.h"

#include "TestHttpServer.h"
#include "TestWaits.h"

#include <QHash>

#include <gtest/gtest.h>

#include <thread>

using pelvaro::pages::Crawler;
using pelvaro::pages::CrawlResult;
using pelvaro::pages::CrawlSettings;
using pelvaro::pages::PageRecord;
using pelvaro::test::ScriptedAnswer;
using pelvaro::test::TestHttpServer;

namespace {

// Wraps a head and a body into a complete 200 HTML answer of the kind the crawler parses for links
// and meta tags.
ScriptedAnswer html(const QByteArray& head, const QByteArray& body = {})
{
    return ScriptedAnswer::status("HTTP/1.0 200 OK", {"Content-Type: text/html; charset=utf-8"},
                                  "<html><head>" + head + "</head><body>" + body +
                                      "</body></html>");
}

// A title plus a description meta gives the page everything the expectations below treat as
// complete. The pages built with it carry only sitemap or link problems.
ScriptedAnswer page(const char* title, const QByteArray& links = {})
{
    return html(QByteArray("<title>") + title + "</title><meta name=\"description\" content=\"" +
                    title + " beschreibt sich.\">",
                links);
}

class CrawlerTest : public ::testing::Test
{
protected:
    // Each call builds a fresh Crawler, so tests can crawl again with other scripts, limits or
    // earlier records. finish() stores the result in `history`, which the first test then counts.
    CrawlResult crawl(int maxPages = CrawlSettings::DefaultMaxPages,
                      const QHash<QString, PageRecord>& earlier = {})
    {
        CrawlSettings settings;
        settings.siteAddress = server.url(QStringLiteral("/"));
        settings.maxPages = maxPages;
        settings.connection.idleTimeLimit = idleLimit;
        settings.earlier = earlier;
        Crawler crawler(settings);
        CrawlResult result = crawler.run();
        Crawler::finish(result, history, result.finished);
        return result;
    }

    // Looks a page up by its full address. The pointer points into `result` and is valid only
    // while that result lives; an address that is not recorded gives nullptr.
    const PageRecord* find(const CrawlResult& result, const char* path) const
    {
        for (const PageRecord& record : result.pages)
            if (record.url == server.url(QLatin1String(path)))
                return &record;
        return nullptr;
    }

    QString notes(const CrawlResult& result) const { return result.notes.join(u'|'); }

    TestHttpServer server;
    pelvaro::site::PageHistory history;
    // idleLimit is kept in the fixture so the hostile-site test can shorten it before crawling a
    // server that never answers.
    int idleLimit = 120;
};

} // namespace

// A small site: the start address redirects, robots.txt keeps one folder out, the sitemap
// names a page no link reaches and one that is noindex, a nofollow page's links are not
// followed, and every page gets its depth by links.
TEST_F(CrawlerTest, FollowsTheSiteWithinItsRulesAndRecordsEachPage)
{
    // robots.txt closes /intern/ and points to a sitemap at a name other than the usual one, so
    // the crawler must take the sitemap's address from robots.txt.
    server.script("/robots.txt",
                  ScriptedAnswer::ok("User-agent: *\nDisallow: /intern/\nSitemap: " +
                                     server.url(QStringLiteral("/karte.xml")).toUtf8() + "\n"));
    server.script("/karte.xml",
                  ScriptedAnswer::ok(
                      "<?xml version=\"1.0\"?><urlset "
                      "xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">"
                      "<url><loc>" +
                      server.url(QStringLiteral("/de/")).toUtf8() + "</loc></url><url><loc>" +
                      server.url(QStringLiteral("/nur-karte")).toUtf8() + "</loc></url><url><loc>" +
                      server.url(QStringLiteral("/still")).toUtf8() + "</loc></url></urlset>"));
    // The start address redirects. The table below records "/" as a 301 and its target /de/ at
    // depth 0 as well.
    server.script("/",
                  ScriptedAnswer::status("HTTP/1.0 301 Moved Permanently", {"Location: /de/"}));
    server.script("/de/", page("Start", "<a href=\"/a\">A</a> <a href=\"/intern/x\">X</a> "
                                        "<a href=\"/still\">S</a> <a href=\"/bild.png\">B</a> "
                                        "<a href=\"https://anders.example/\">fremd</a>"));
    server.script("/a", page("A", "<a href=\"/b\">B</a> <a href=\"/fehlt\">?</a>"));
    server.script("/b", page("B", "<a href=\"/de/\">zurück</a>"));
    server.script("/still", html("<title>Still</title><meta name=\"robots\" "
                                 "content=\"noindex, nofollow\">",
                                 "<a href=\"/versteckt\">v</a>"));
    server.script("/nur-karte", page("Karte"));
    // The crawler records the image as a 200 page, but neither parses it for links nor finds it in
    // the sitemap.
    server.script("/bild.png", ScriptedAnswer::status("HTTP/1.0 200 OK",
                                                      {"Content-Type: image/png"}, "\x89PNG"));

    const CrawlResult result = crawl();
    ASSERT_EQ(result.end, CrawlResult::End::Complete) << notes(result).toStdString();
    EXPECT_TRUE(result.siteHasSitemap);

    // In this table, status 0 marks a page recorded but never fetched, and depth -1 a page known
    // only from the sitemap. Neither /versteckt nor the other host's page appears at all: nine
    // rows.
    const struct
    {
        const char* path;
        int status;
        int depth;
        bool inSitemap;
        QStringList problems;
    } expected[] = {
        {"/", 301, 0, false, {QStringLiteral("umleitung")}},
        {"/de/", 200, 0, true, {}},
        {"/a",
         200,
         1,
         false,
         {QStringLiteral("nicht-in-sitemap"), QStringLiteral("kaputter-link")}},
        {"/intern/x", 0, 1, false, {QStringLiteral("gesperrt")}},
        {"/still", 200, 1, true, {QStringLiteral("noindex-in-sitemap")}},
        {"/bild.png", 200, 1, false, {QStringLiteral("nicht-in-sitemap")}},
        {"/b", 200, 2, false, {QStringLiteral("nicht-in-sitemap")}},
        {"/fehlt", 404, 2, false, {QStringLiteral("kaputt")}},
        {"/nur-karte", 200, -1, true, {}},
    };
    ASSERT_EQ(result.pages.size(), std::size(expected)) << [&] {
        QStringList urls;
        for (const PageRecord& record : result.pages)
            urls << record.url;
        return urls.join(u' ').toStdString();
    }();
    for (const auto& e : expected) {
        const PageRecord* record = find(result, e.path);
        ASSERT_NE(record, nullptr) << e.path;
        EXPECT_EQ(record->status, e.status) << e.path;
        EXPECT_EQ(record->depth, e.depth) << e.path;
        EXPECT_EQ(record->inSitemap, e.inSitemap) << e.path;
        EXPECT_EQ(record->problemIds(), e.problems) << e.path;
    }
    EXPECT_EQ(result.pages.front().url, server.url(QStringLiteral("/")));
    // Not fetched: what robots.txt forbids, what only a nofollow page links to, other hosts.
    for (const QByteArray& request : server.requests()) {
        EXPECT_FALSE(request.contains("/intern/")) << request.toStdString();
        EXPECT_FALSE(request.contains("/versteckt")) << request.toStdString();
        // Every request, robots.txt and the sitemap included, must carry the crawler's full
        // User-Agent line.
        EXPECT_TRUE(request.contains("User-Agent: Pelvaro/1.6.1 (Seitenpr\xc3\xbc"
                                     "fung)\r\n"))
            << request.toStdString();
    }
    // The pages with a body are /de/, /a, /still, /bild.png, /b and /nur-karte, six in all. "/"
    // only redirects, /fehlt is a 404 and /intern/x is never fetched.
    EXPECT_EQ(history.size(), 6) << "every page fetched with a body, the 404 not";
}

// A second crawl asks only for what changed: a page answered with 304 is the page of the last
// crawl, links and all, and only a page with a new body counts as changed.
TEST_F(CrawlerTest, ARecrawlTakesUnchangedPagesFromTheLastOne)
{
    server.script("/", page("Start", "<a href=\"/a\">A</a> <a href=\"/b\">B</a>"));
    // /a alone carries an ETag, which the second crawl has to send back.
    server.script("/a", ScriptedAnswer::status("HTTP/1.0 200 OK",
                                               {"Content-Type: text/html", "ETag: \"a1\""},
                                               "<title>A</title><a href=\"/c\">C</a>"));
    server.script("/b", page("B"));
    server.script("/c", page("C"));
    const CrawlResult first = crawl();
    ASSERT_EQ(first.pages.size(), 4);

    // The earlier records are keyed by full address, the way the crawler is expected to look them
    // up.
    QHash<QString, PageRecord> earlier;
    for (const PageRecord& record : first.pages)
        earlier.insert(record.url, record);
    // A later script for the same path replaces the earlier one, so the second crawl sees /a
    // unchanged and /b with a new title.
    server.script("/a", ScriptedAnswer::status("HTTP/1.0 304 Not Modified", {"ETag: \"a1\""}));
    server.script("/b", page("B neu"));
    const qsizetype before = server.requests().size();
    const CrawlResult second = crawl(CrawlSettings::DefaultMaxPages, earlier);
    ASSERT_EQ(second.pages.size(), 4) << "/c is still reached through the 304 page's links";
    QStringList changed;
    for (const PageRecord& record : second.pages)
        if (record.changed)
            changed << record.url;
    // The 304 page keeps its earlier record, so it is not marked changed, and its title and status
    // come from the first crawl.
    EXPECT_EQ(changed, QStringList{server.url(QStringLiteral("/b"))});
    EXPECT_EQ(find(second, "/a")->title, QStringLiteral("A"));
    EXPECT_EQ(find(second, "/a")->status, 200);
    bool conditional = false;
    for (const QByteArray& request : server.requests().mid(before))
        conditional |= request.startsWith("GET /a ") && request.contains("If-None-Match: \"a1\"");
    EXPECT_TRUE(conditional);
}

// Sites that would keep a naive crawler busy for ever or fill its memory: each crawl ends
// within its limits and says why.
TEST_F(CrawlerTest, EndsWithinItsLimitsOnHostileSites)
{
    QByteArray deep = "/a/";
    // A chain of linked folders "/a/", "/a/a/", … reaches several levels past MaxDepth, so only
    // the depth limit can end it.
    for (int level = 0; level <= CrawlSettings::MaxDepth + 3; ++level) {
        server.script(deep, page("Tiefer", "<a href=\"" + deep + "a/\">weiter</a>"));
        deep += "a/";
    }
    server.script("/", page("Start", "<a href=\"/schleife\">S</a> <a href=\"/riesig\">R</a> "
                                     "<a href=\"/a/\">A</a> <a href=\"/haengt\">H</a>"));
    // The redirect points back to itself, so following it would never end.
    server.script("/schleife",
                  ScriptedAnswer::status("HTTP/1.0 302 Found", {"Location: /schleife"}));
    server.script("/riesig",
                  ScriptedAnswer::sendForever("HTTP/1.0 200 OK", {"Content-Type: text/html"}));
    // Together with idleLimit 1 below, a request to this page fails after about a second instead
    // of waiting for ever.
    server.script("/haengt", ScriptedAnswer::neverAnswer());
    // A robots.txt of a megabyte: read as far as any crawler must, the rest dropped.
    server.script("/robots.txt",
                  ScriptedAnswer::ok("User-agent: *\nDisallow: /nie\n" +
                                     QByteArray(1024 * 1024, '#') + "\nDisallow: /\n"));
    // The sitemap breaks off mid-tag, which the crawl reports as invalid XML and then goes on
    // without it.
    server.script("/sitemap.xml", ScriptedAnswer::ok("<urlset><url><loc>kaputt"));
    idleLimit = 1;

    const CrawlResult result = crawl();
    EXPECT_EQ(result.end, CrawlResult::End::Complete);
    const QString said = notes(result);
    EXPECT_TRUE(said.contains(QStringLiteral("tiefer als 20 Ebenen"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("größer als 10 MB"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("kein gültiges XML"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("robots.txt"))) << said.toStdString();
    EXPECT_EQ(find(result, "/schleife")->problemIds(), QStringList{QStringLiteral("umleitung")});
    EXPECT_FALSE(find(result, "/haengt")->failure.isEmpty());
    EXPECT_EQ(find(result, "/haengt")->problemIds(), QStringList{QStringLiteral("kaputt")});
    EXPECT_EQ(find(result, "/riesig")->status, 200);
    int deepest = 0;
    for (const PageRecord& record : result.pages)
        deepest = std::max(deepest, record.depth);
    EXPECT_EQ(deepest, CrawlSettings::MaxDepth);
    // The chain gives at most MaxDepth pages beyond the start, plus the loop, the huge page, the
    // stalled page and "/" itself.
    EXPECT_LE(result.pages.size(), CrawlSettings::MaxDepth + 5);

    // The page limit, and a site whose robots.txt cannot be read.
    const CrawlResult limited = crawl(3);
    EXPECT_EQ(limited.end, CrawlResult::End::PageLimit);
    EXPECT_EQ(limited.pages.size(), 3);
    // An answer of 503 for robots.txt refuses the whole crawl before any page is recorded, with
    // the status named in the notes.
    server.script("/robots.txt", ScriptedAnswer::status("HTTP/1.0 503 Service Unavailable", {}));
    const CrawlResult refused = crawl();
    EXPECT_EQ(refused.end, CrawlResult::End::Refused);
    EXPECT_TRUE(refused.pages.isEmpty());
    EXPECT_TRUE(notes(refused).contains(QStringLiteral("HTTP 503")))
        << notes(refused).toStdString();
}

// Stop ends a crawl that waits on a stalled server at once, with what it had.
TEST_F(CrawlerTest, StopsAtOnce)
{
    server.script("/", page("Start", "<a href=\"/haengt\">H</a> <a href=\"/a\">A</a>"));
    server.script("/haengt", ScriptedAnswer::neverAnswer());
    server.script("/a", page("A"));
    CrawlSettings settings;
    settings.siteAddress = server.url(QStringLiteral("/"));
    // One parallel fetch means the stalled /haengt holds the only worker, so the crawl can end
    // only through cancel().
    settings.parallel = 1;
    Crawler crawler(settings);
    CrawlResult result;
    std::thread crawl([&] { result = crawler.run(); });
    // Four requests prove the crawl has reached the page list and is waiting on a fetch before
    // cancel() is called.
    ASSERT_TRUE(server.waitForRequests(4, pelvaro::test::HealthyWait)); // robots, sitemap, /, …
    crawler.cancel();
    crawl.join();
    EXPECT_EQ(result.end, CrawlResult::End::Cancelled);
    // Cancelling keeps the pages already recorded rather than discarding the run.
    EXPECT_NE(find(result, "/"), nullptr);
}

// Settings a crawl cannot start with, said in German before anything is sent.
TEST_F(CrawlerTest, RefusesUnusableSettings)
{
    const struct
    {
        const char* address;
        int maxPages;
        int parallel;
        const char* says;
    } cases[] = {
        {"ftp://www.example.org/", 500, 4, "keine http- oder https-Adresse"},
        {"www.example.org", 500, 4, "keine http- oder https-Adresse"},
        {"http://www.example.org/", 0, 4, "1 bis 50000 Seiten"},
        {"http://www.example.org/", 50001, 4, "1 bis 50000 Seiten"},
        {"http://www.example.org/", 500, 17, "1 bis 16 gleichzeitige"},
    };
    for (const auto& c : cases) {
        CrawlSettings settings;
        settings.siteAddress = QLatin1String(c.address);
        settings.maxPages = c.maxPages;
        settings.parallel = c.parallel;
        // problem() names the fault without a crawl. run() must then refuse the same settings, and
        // the empty request list below shows nothing went out.
        EXPECT_TRUE(settings.problem().contains(QLatin1String(c.says)))
            << c.address << ' ' << settings.problem().toStdString();
        const CrawlResult result = Crawler(settings).run();
        EXPECT_EQ(result.end, CrawlResult::End::Refused);
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

// The pause a robots.txt asks for is said in the crawl's notes, shortened where it would make
// the crawl take hours.
TEST_F(CrawlerTest, SaysThePauseRobotsTxtAsksFor)
{
    server.script("/", page("Start"));
    const struct
    {
        const char* robots;
        const char* note;
    } cases[] = {
        {"User-agent: *\nCrawl-delay: 1\n", "robots.txt verlangt 1 Sekunde Pause zwischen zwei "
                                            "Abrufen."},
        {"User-agent: *\nCrawl-delay: 0.5\n", "robots.txt verlangt 0,5 Sekunden Pause zwischen "
                                              "zwei Abrufen."},
        {"User-agent: Pelvaro\nCrawl-delay: 30\n",
         "robots.txt verlangt 30 Sekunden Pause zwischen zwei Abrufen; die Prüfung wartet 5 "
         "Sekunden."},
    };
    for (const auto& c : cases) {
        server.script("/robots.txt", ScriptedAnswer::ok(c.robots));
        const CrawlResult result = crawl();
        EXPECT_TRUE(result.notes.contains(QString::fromUtf8(c.note)))
            << notes(result).toStdString();
    }
}

// A start address that redirects to itself, or on to another host, is recorded as the
// redirect it is, and the crawl says why it went no further.
TEST_F(CrawlerTest, AStartRedirectInACircleOrAwayEndsTheCrawlWithItsReason)
{
    // The first location redirects to the start itself and the second leaves the host; either way
    // the crawl records only the start page.
    for (const QByteArray& location : {QByteArray("/"), QByteArray("https://anders.example/")}) {
        server.script("/", ScriptedAnswer::status("HTTP/1.0 301 Moved Permanently",
                                                  {"Location: " + location}));
        const CrawlResult result = crawl();
        ASSERT_EQ(result.pages.size(), 1) << location.toStdString();
        EXPECT_EQ(result.pages.front().problemIds(), QStringList{QStringLiteral("umleitung")});
        EXPECT_TRUE(notes(result).contains(QStringLiteral("Die Startseite leitet nach")))
            << notes(result).toStdString();
    }
}
