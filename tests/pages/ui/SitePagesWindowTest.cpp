// The "Seiten der Site" window crawling a small site on a local server: the list with its
// filters, a page's details, the problem lines, the history and the cache the crawl leaves,
// stopping and closing a crawl that hangs, and the sitemap and CSV it saves.
#include "pages/ui/SitePagesWindow.h"

#include "pages/CrawlCache.h"
#include "site/SiteDocument.h"
#include "site/SiteRecord.h"

#include "BareSiteDocument.h"
#include "ScriptedUiServices.h"
#include "TestDirs.h"
#include "TestHttpServer.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTextBrowser>

#include <gtest/gtest.h>

using pelvaro::pages::CrawlCache;
using pelvaro::pages::ui::SitePagesWindow;
using pelvaro::site::SiteDocument;
using pelvaro::test::ScriptedAnswer;
using pelvaro::test::ScriptedUiServices;
using pelvaro::test::TestDirs;
using pelvaro::test::TestHttpServer;
using namespace std::chrono_literals;

namespace {

// Builds a minimal HTML page. The links are given as one space-separated string, and empty items
// are skipped, so "" yields a page with no links.
QByteArray page(const QByteArray& head, const QByteArray& links)
{
    QByteArray body = "<html><head>" + head + "</head><body>";
    for (const QByteArray& link : links.split(' '))
        if (!link.isEmpty())
            body += "<a href=\"" + link + "\">" + link + "</a>";
    return body + "</body></html>";
}

class SitePagesWindowTest : public ::testing::Test
{
protected:
    // Each test starts with a cleared site record whose address is the local server's root, marked
    // unmodified, so a test can tell whether a crawl set the modified flag.
    void SetUp() override
    {
        document.record().Clear();
        document.record().URLEdit = server.url(QStringLiteral("/"));
        document.setSiteModified(false);
    }

    // Five pages: the start page linking to the rest, a good page, a page without a title
    // that shares the start page's description, a broken one and one robots.txt keeps out.
    void scriptSite()
    {
        // The /privat/ rule is what makes /privat/x.html come out as blocked. /kaputt.html is
        // linked from the start page but not scripted here, and the test expects it to produce a
        // 404.
        server.script("/robots.txt",
                      ScriptedAnswer::status("HTTP/1.0 200 OK", {"Content-Type: text/plain"},
                                             "User-agent: *\nDisallow: /privat/\n"));
        // An empty path gives the server's address without a trailing slash. "base + /a.html"
        // therefore spells exactly the address url("/a.html") returns, which is how the sitemap
        // entries match the crawled pages.
        const QByteArray base = server.url(QString()).toUtf8();
        // The sitemap lists /, /a.html and /b.html, so only those pages show "In der Sitemap: ja".
        server.script("/sitemap.xml",
                      ScriptedAnswer::status(
                          "HTTP/1.0 200 OK", {"Content-Type: application/xml"},
                          "<?xml version=\"1.0\"?><urlset "
                          "xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\"><url><loc>" +
                              base + "/</loc></url><url><loc>" + base +
                              "/a.html</loc></url><url><loc>" + base +
                              "/b.html</loc></url></urlset>"));
        server.script("/",
                      ScriptedAnswer::ok(page("<title>Startseite</title><meta name=\"description\" "
                                              "content=\"Alles über Beispiele\">",
                                              "/a.html /b.html /kaputt.html /privat/x.html")));
        scriptPageA("Die Seite A");
        // /b.html has no title and repeats the start page's description, which gives the "Ohne
        // Titel" and "Beschreibung doppelt" problems.
        server.script("/b.html",
                      ScriptedAnswer::ok(page("<meta name=\"description\" content=\"Alles über "
                                              "Beispiele\">",
                                              "/")));
    }
    // The description is a parameter so that a later crawl can change only page A's text and check
    // that A alone is reported as changed.
    void scriptPageA(const QByteArray& description)
    {
        server.script("/a.html",
                      ScriptedAnswer::ok(page("<title>Seite A</title><meta name=\"description\" "
                                              "content=\"" +
                                                  description +
                                                  "\"><meta name=\"keywords\" content=\"a, b\">"
                                                  "<meta name=\"robots\" content=\"index, "
                                                  "nofollow\">",
                                              "/")));
    }

    QString url(const char* path) const { return server.url(QString::fromLatin1(path)); }

    // Looks a control up by object name. A missing one fails the test with that name, but nullptr
    // is still returned.
    template <typename T> T* control(QWidget& window, const char* name)
    {
        T* widget = window.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // Start must set crawling() at once. qWaitFor keeps the event loop running while it waits, up
    // to 30 s, for the crawl to finish.
    void crawl(SitePagesWindow& window)
    {
        control<QPushButton>(window, "StartButton")->click();
        ASSERT_TRUE(window.crawling());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window.crawling(); }, 30000));
    }

    // The addresses the list shows under the filter entry with this text.
    QStringList listed(SitePagesWindow& window, const QString& filter)
    {
        auto* combo = control<QComboBox>(window, "FilterCombo");
        const int at = combo->findText(filter);
        EXPECT_GE(at, 0) << filter.toStdString();
        combo->setCurrentIndex(at);
        const QAbstractItemModel* model = control<QTableView>(window, "PageList")->model();
        QStringList urls;
        for (int row = 0; row < model->rowCount(); ++row)
            urls << model->index(row, 0).data(Qt::UserRole).toString();
        return urls;
    }

    // Selecting the row whose address matches fills DetailsText. If no row matches, the current
    // selection and its details stay unchanged.
    QString details(SitePagesWindow& window, const char* path)
    {
        auto* list = control<QTableView>(window, "PageList");
        const QAbstractItemModel* model = list->model();
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->index(row, 0).data(Qt::UserRole).toString() == url(path))
                list->setCurrentIndex(model->index(row, 0));
        // The details are a table of two columns, a cell a line in plain text.
        return control<QTextBrowser>(window, "DetailsText")
            ->toPlainText()
            .replace(QStringLiteral(":\n"), QStringLiteral(": "));
    }

    TestHttpServer server;
    ScriptedUiServices ui;
    pelvaro::test::BareSiteDocument site{ui};
    // The document lives inside the site helper, which is built from the UI services. The member
    // order therefore matters: ui is constructed before site.
    SiteDocument& document = site.document;
};

} // namespace

// Expected counts: five pages were checked. Three were fetched with content (/, /a.html, /b.html),
// and all are new on a first crawl, so the history has three entries. Four pages have problems: /
// (duplicate description, broken link), /b.html, /kaputt.html and /privat/x.html. Only /a.html has
// none.
TEST_F(SitePagesWindowTest, CrawlShowsPagesFiltersDetailsAndProblemLinesAndKeepsTheHistory)
{
    scriptSite();
    const QString siteFile = TestDirs::root() + QStringLiteral("/beispiel.sit");
    document.SetCurrentSiteFile(siteFile);
    SitePagesWindow window(ui, document);
    window.prepare({});
    EXPECT_TRUE(window.pages().isEmpty()) << "never crawled";

    crawl(window);
    EXPECT_TRUE(document.SiteModified()) << "the page history is part of the site file";
    EXPECT_EQ(document.record().pageHistory.size(), 3);
    EXPECT_EQ(control<QLabel>(window, "SummaryLabel")->text(),
              QStringLiteral("5 Seiten geprüft, 3 neu oder geändert, 4 mit Problemen."));
    EXPECT_EQ(listed(window, QStringLiteral("alle Seiten")),
              (QStringList{url("/"), url("/a.html"), url("/b.html"), url("/kaputt.html"),
                           url("/privat/x.html")}));
    // Row 1 is /a.html, so the rows appear in the crawl's order of discovery from the start page's
    // links.
    EXPECT_EQ(control<QTableView>(window, "PageList")->model()->index(1, 0).data().toString(),
              QStringLiteral("/a.html"))
        << "the list shows the site's pages by their path";
    EXPECT_EQ(listed(window, QStringLiteral("nur Probleme")),
              (QStringList{url("/"), url("/b.html"), url("/kaputt.html"), url("/privat/x.html")}));
    EXPECT_EQ(listed(window, QStringLiteral("nur geänderte")),
              (QStringList{url("/"), url("/a.html"), url("/b.html")}));
    EXPECT_EQ(listed(window, QStringLiteral("nur \"Beschreibung doppelt\"")),
              (QStringList{url("/"), url("/b.html")}));

    QStringList lines;
    const auto* problems = control<QListWidget>(window, "ProblemList");
    for (int i = 0; i < problems->count(); ++i)
        lines << problems->item(i)->text();
    // Each problem kind gets one line with its page count, in this fixed order.
    EXPECT_EQ(lines,
              (QStringList{QStringLiteral("Kaputt: 1 Seite"), QStringLiteral("Gesperrt: 1 Seite"),
                           QStringLiteral("Ohne Titel: 1 Seite"),
                           QStringLiteral("Beschreibung doppelt: 2 Seiten"),
                           QStringLiteral("Kaputter Link: 1 Seite")}));
    // A problem line filters the list to its pages.
    emit control<QListWidget>(window, "ProblemList")->itemClicked(problems->item(2));
    // The click picked item 2, "Ohne Titel: 1 Seite", and the filter changed to that problem's
    // entry.
    EXPECT_EQ(control<QComboBox>(window, "FilterCombo")->currentText(),
              QStringLiteral("nur \"Ohne Titel\""));

    // Resets the filter so every page has a row that details() can select.
    listed(window, QStringLiteral("alle Seiten"));
    const QString a = details(window, "/a.html");
    for (const QString& shown :
         QStringList{QStringLiteral("Titel: Seite A"), QStringLiteral("Beschreibung: Die Seite A"),
                     QStringLiteral("Keywords: a, b"), QStringLiteral("Robots: index, nofollow"),
                     QStringLiteral("In der Sitemap: ja"), QStringLiteral("Geändert: ja"),
                     QStringLiteral("Tiefe: 1"), QStringLiteral("Verlinkt von: ") + url("/")})
        EXPECT_TRUE(a.contains(shown)) << shown.toStdString() << "\n" << a.toStdString();
    const QString start = details(window, "/");
    // The start page's details report its broken link together with the status the link returned.
    EXPECT_TRUE(start.contains(QStringLiteral("Der Link auf ") + url("/kaputt.html") +
                               QStringLiteral(" führt zu einem Fehler (404).")))
        << start.toStdString();
    // Both /a.html and /b.html link back to /, and each linking page is listed once.
    EXPECT_TRUE(start.contains(QStringLiteral("Verlinkt von: ") + url("/a.html")))
        << "the pages linking back, each once";
    EXPECT_TRUE(details(window, "/privat/x.html")
                    .contains(QStringLiteral("Die robots.txt sperrt die Seite")));

    // A new window, as after a restart, shows the last crawl from the cache.
    EXPECT_TRUE(QFile::exists(CrawlCache::pathFor(siteFile)));
    // A window built fresh reads the cache file written next to the site file, with no crawl
    // needed.
    SitePagesWindow again(ui, document);
    again.prepare({});
    EXPECT_EQ(again.pages(), window.pages());

    // The next crawl finds only the page whose text changed.
    scriptPageA("Die Seite A, neu geschrieben");
    // Clears the flag so the second crawl is seen to set it again.
    document.setSiteModified(false);
    crawl(again);
    // Only /a.html differs from the cached crawl. The other pages are unchanged and drop out of
    // "nur geänderte".
    EXPECT_EQ(listed(again, QStringLiteral("nur geänderte")), QStringList{url("/a.html")});
    EXPECT_TRUE(document.SiteModified());
    // The crawl ran without showing any dialog or message.
    EXPECT_TRUE(ui.shown().empty()) << ui.messageTexts().join(u'|').toStdString();
}

// robots.txt is empty, so everything is allowed. The two slow pages never answer, so the crawl
// cannot finish by itself.
TEST_F(SitePagesWindowTest, StopAndCloseEndACrawlThatHangs)
{
    server.script("/robots.txt",
                  ScriptedAnswer::status("HTTP/1.0 200 OK", {"Content-Type: text/plain"}, ""));
    server.script("/", ScriptedAnswer::ok(page("<title>Start</title>",
                                               "/schnell.html /langsam1.html /langsam2.html")));
    server.script("/schnell.html", ScriptedAnswer::ok(page("<title>Schnell</title>", "")));
    server.script("/langsam1.html", ScriptedAnswer::neverAnswer());
    server.script("/langsam2.html", ScriptedAnswer::neverAnswer());
    SitePagesWindow window(ui, document);
    window.prepare({});
    // The hanging pages asked for in this round.
    qsizetype asked = 0;
    // Counts GET requests for the slow pages in the server's request log, minus those already
    // counted in earlier rounds. Each round therefore expects exactly 2 new ones.
    const auto slowRequests = [&] {
        qsizetype slow = 0;
        for (const QByteArray& request : server.requests())
            slow += request.startsWith("GET /langsam") ? 1 : 0;
        return slow - asked;
    };

    // The same window runs two crawls. The first is ended with Stop, the second with Close, and
    // both must leave the window ready to start again.
    for (const char* ending : {"StopButton", "CloseButton"}) {
        control<QPushButton>(window, "StartButton")->click();
        // The start page and the fast one are in, the slow ones asked for and hanging (the
        // fast one may be in before the last slow one left the queue).
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return slowRequests() == 2 && control<QLabel>(window, "ProgressLabel")
                                                  ->text()
                                                  .startsWith(QStringLiteral("2 Seiten geprüft, "));
            },
            30000))
            << ending;
        // The bar counts finished pages: the start page and the fast one.
        EXPECT_EQ(control<QProgressBar>(window, "CrawlProgressBar")->value(), 2);
        control<QPushButton>(window, ending)->click();
        // Close returns only after the crawl has ended, whereas Stop may end it later.
        if (std::string(ending) == "CloseButton") {
            EXPECT_FALSE(window.crawling()) << "closing waits for the crawl's end";
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window.crawling(); }, 30000)) << ending;
        EXPECT_TRUE(control<QLabel>(window, "NotesLabel")
                        ->text()
                        .contains(QStringLiteral("Die Prüfung wurde abgebrochen.")))
            << ending;
        // The pages found before the break are kept, starting with the start page.
        EXPECT_TRUE(window.pages().size() >= 2 && window.pages().front().url == url("/"))
            << ending << ": what was found is kept";
        EXPECT_TRUE(control<QPushButton>(window, "StartButton")->isEnabled()) << ending;
        // The server sees no open connections within 10 s, so the hanging requests were aborted
        // rather than left running.
        EXPECT_TRUE(server.waitForNoConnections(10s)) << ending << ": the hung requests ended";
        asked += slowRequests();
    }
    // An interrupted crawl still records what it found into the site.
    EXPECT_TRUE(document.SiteModified());
}

TEST_F(SitePagesWindowTest, SavesTheSitemapAndTheListAsChosen)
{
    scriptSite();
    SitePagesWindow window(ui, document);
    window.prepare({});
    crawl(window);

    const QString sitemapFile = TestDirs::root() + QStringLiteral("/sitemap.xml");
    const QString csvFile = TestDirs::root() + QStringLiteral("/seiten.csv");
    // A nullopt answer stands for cancelling the file dialog, so nothing may be written.
    ui.answerFile(std::nullopt);
    control<QPushButton>(window, "SaveSitemapButton")->click();
    EXPECT_FALSE(QFile::exists(sitemapFile)) << "cancelled";
    ui.answerFile(sitemapFile);
    control<QPushButton>(window, "SaveSitemapButton")->click();
    ui.answerFile(csvFile);
    control<QPushButton>(window, "SaveCsvButton")->click();
    EXPECT_EQ(ui.lastFileRequest().defaultSuffix, QStringLiteral("csv"));

    QFile sitemap(sitemapFile);
    ASSERT_TRUE(sitemap.open(QIODevice::ReadOnly));
    const QString xml = QString::fromUtf8(sitemap.readAll());
    // Only the pages that were fetched with content are listed. The broken page is left out.
    for (const char* path : {"/", "/a.html", "/b.html"})
        EXPECT_TRUE(xml.contains(QStringLiteral("<loc>") + url(path) + QStringLiteral("</loc>")))
            << path;
    EXPECT_FALSE(xml.contains(QStringLiteral("kaputt"))) << xml.toStdString();
    // All three pages are new on this first crawl, so each one has a date.
    EXPECT_EQ(xml.count(QStringLiteral("<lastmod>")), 3) << "each page's first sight is its change";

    QFile csv(csvFile);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QList<QByteArray> rows = csv.readAll().split('\n');
    // The file ends with '\n', so split() yields an empty last item: 1 header + 5 pages + 1 = 7.
    ASSERT_EQ(rows.size(), 7) << "header, five pages, the empty end";
    EXPECT_TRUE(rows.at(0).startsWith("\xEF\xBB\xBF"
                                      "Adresse,Status"));
    // Rows follow the list order, so row 2 is /a.html, followed by its status.
    EXPECT_TRUE(rows.at(2).startsWith(QByteArray(url("/a.html").toUtf8() + ",200,")));
    // The notes label tells the user where the list was saved.
    EXPECT_TRUE(control<QLabel>(window, "NotesLabel")->text().contains(csvFile));
    EXPECT_TRUE(ui.messageTexts().isEmpty()) << ui.messageTexts().join(u'|').toStdString();
}

TEST_F(SitePagesWindowTest, ACrawlThatCannotBeginSaysWhyAndLeavesTheSiteAsItWas)
{
    SitePagesWindow window(ui, document);
    window.prepare({});
    auto* notes = control<QLabel>(window, "NotesLabel");

    // A non-http address is rejected before any crawl begins, so crawling() is already false right
    // after the click.
    document.record().URLEdit = QStringLiteral("ftp://www.beispiel.example/");
    control<QPushButton>(window, "StartButton")->click();
    EXPECT_FALSE(window.crawling());
    EXPECT_FALSE(notes->isHidden());
    EXPECT_TRUE(notes->text().contains(QStringLiteral("keine http- oder https-Adresse")))
        << notes->text().toStdString();

    document.record().URLEdit = url("/");
    // A 503 for robots.txt blocks every page, as RobotsTxt::fromAnswer does. The crawl therefore
    // ends without pages and says why.
    server.script("/robots.txt", ScriptedAnswer::status("HTTP/1.0 503 Service Unavailable", {}));
    crawl(window);
    EXPECT_TRUE(notes->text().contains(url("/robots.txt") + QStringLiteral(" ist nicht abrufbar")))
        << notes->text().toStdString();
    EXPECT_EQ(control<QLabel>(window, "ProgressLabel")->text(),
              QStringLiteral("Die Seiten konnten nicht geprüft werden."));
    EXPECT_TRUE(window.pages().isEmpty());
    // A crawl that found nothing leaves the site unmodified and offers no sitemap to save.
    EXPECT_FALSE(document.SiteModified());
    EXPECT_FALSE(control<QPushButton>(window, "SaveSitemapButton")->isEnabled());
}
