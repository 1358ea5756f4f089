// "site crawl" and "indexnow submit" against a site and an IndexNow endpoint on a local server:
// the page list as JSON lines and files, and exactly the changed pages posted, once per change,
// per endpoint.
#include "CatalogueFixture.h"
#include "CliRun.h"
#include "TestDirs.h"
#include "TestHttpServer.h"
#include "TestWaits.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>

using pelvaro::test::cli;
using pelvaro::test::Output;
using pelvaro::test::ScriptedAnswer;
using pelvaro::test::TestDirs;
using pelvaro::test::TestHttpServer;

namespace {

const QByteArray key = "Seiten-Schluessel-2026";

// Builds a 200 answer whose page has a title, a description meta reading "Über <title>" and then
// `links` as raw markup, so `links` alone decides what the crawl follows; page("A") has title A,
// description "Über A" and no links.
ScriptedAnswer page(const QByteArray& title, const QByteArray& links = {})
{
    return ScriptedAnswer::status("HTTP/1.0 200 OK", {"Content-Type: text/html"},
                                  "<title>" + title +
                                      "</title><meta name=\"description\" "
                                      "content=\"Über " +
                                      title + "\">" + links);
}

class CliCrawl : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Link graph for the crawl: "/" (depth 0) links to /a and /b (depth 1), and /b links to
        // /weg (depth 2), which has no script and is expected to come back as 404.
        server.script("/", page("Start", "<a href=\"/a\">A</a> <a href=\"/b\">B</a>"));
        server.script("/a", page("A"));
        server.script("/b", page("B", "<a href=\"/weg\">weg</a>"));
        // The key file path answers with the key itself, so the key file on the site matches the
        // key put into the site record below.
        server.script("/" + key + ".txt", ScriptedAnswer::ok(key));
        // Every IndexNow post is answered with 202; the 429 step in the IndexNow test replaces
        // this script.
        server.script("/indexnow", ScriptedAnswer::status("HTTP/1.0 202 Accepted", {}));
        // A catalogue with one engine, number 7, whose action is the local /indexnow path and
        // which is both marked for IndexNow and selected, so a submit posts only there.
        const QString data = TestDirs::programDir() + QStringLiteral("/daten");
        pelvaro::test::createCatalogue(
            data, {pelvaro::test::engine(
                      7, QStringLiteral("Eigener Endpunkt"),
                      {{QStringLiteral("Action"), server.url(QStringLiteral("/indexnow"))},
                       {QStringLiteral("IndexNow"), true},
                       {QStringLiteral("Ausgewaehlt"), true}})});
        // The complete sample site, pointed at the local server's root and given the key, becomes
        // the site file through "site new"; the ASSERT stops the test if that fails.
        QJsonObject record = QJsonDocument::fromJson(pelvaro::test::completeSite).object();
        record.insert(QStringLiteral("URLEdit"), server.url(QStringLiteral("/")));
        record.insert(QStringLiteral("indexNowKey"), QString::fromLatin1(key));
        const Output made = cli({QStringLiteral("site"), QStringLiteral("new"), site},
                                QJsonDocument(record).toJson());
        ASSERT_EQ(made.code, 0) << made.err.toStdString();
    }

    Output submit(const QStringList& options)
    {
        // Every submit names the fixture's site file after "indexnow submit", followed by the
        // step's options.
        return cli(QStringList{QStringLiteral("indexnow"), QStringLiteral("submit"), site} +
                   options);
    }

    // The address lists of the posts since the last call.
    QList<QStringList> posts()
    {
        // Reads only the requests recorded since the previous call, so each test step sees its own
        // posts; a second call with no new traffic returns an empty list.
        QList<QStringList> lists;
        const QList<QByteArray> requests = server.requests();
        for (const QByteArray& request : requests.mid(m_seen)) {
            if (!request.startsWith("POST /indexnow "))
                continue;
            // The JSON body follows the blank line that ends the headers; each post adds one list,
            // even an empty one, so after the first crawl step the result is one list holding the
            // addresses of "/", "/a" and "/b".
            const QJsonObject body =
                QJsonDocument::fromJson(request.mid(request.indexOf("\r\n\r\n") + 4)).object();
            QStringList urls;
            for (const QJsonValue& url : body.value(QStringLiteral("urlList")).toArray())
                urls << url.toString();
            lists << urls;
        }
        m_seen = requests.size();
        return lists;
    }

    // Full address on the local server for a path, in the same form the crawl reports.
    QString at(const char* path) const { return server.url(QLatin1String(path)); }

    TestHttpServer server;
    const QString site = TestDirs::root() + QStringLiteral("/seiten.sit");

private:
    // How many server requests posts() has already consumed.
    qsizetype m_seen = 0;
};

} // namespace

TEST_F(CliCrawl, ListsEveryPageAsJsonAndWritesTheFiles)
{
    const QString sitemap = TestDirs::root() + QStringLiteral("/sitemap.xml");
    const QString csv = TestDirs::root() + QStringLiteral("/seiten.csv");
    const Output run =
        cli({QStringLiteral("site"), QStringLiteral("crawl"), site, QStringLiteral("--json"),
             QStringLiteral("--sitemap-out"), sitemap, QStringLiteral("--csv"), csv});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    // Four page lines plus a summary line; the fourth line is expected to be /weg, the page
    // reached last at depth 2.
    const QStringList lines = run.out.trimmed().split(u'\n');
    ASSERT_EQ(lines.size(), 5) << run.out.toStdString();
    const QJsonObject weg = QJsonDocument::fromJson(lines.at(3).toUtf8()).object();
    EXPECT_EQ(weg.value(QStringLiteral("url")).toString(), at("/weg"));
    EXPECT_EQ(weg.value(QStringLiteral("status")).toInt(), 404);
    EXPECT_EQ(weg.value(QStringLiteral("depth")).toInt(), 2);
    EXPECT_EQ(weg.value(QStringLiteral("problems")).toArray(),
              QJsonArray{QStringLiteral("kaputt")});
    const QJsonObject summary = QJsonDocument::fromJson(lines.last().toUtf8()).object();
    // Four pages were seen, but only the three that answered count as changed, and the one 404
    // shows up as one broken link.
    EXPECT_EQ(summary.value(QStringLiteral("pages")).toInt(), 4);
    EXPECT_EQ(summary.value(QStringLiteral("changed")).toInt(), 3);
    EXPECT_EQ(summary.value(QStringLiteral("kaputter-link")).toInt(), 1);

    QFile map(sitemap);
    ASSERT_TRUE(map.open(QIODevice::ReadOnly));
    const QByteArray xml = map.readAll();
    // Only the three pages that answered go into the sitemap; /weg must be absent.
    EXPECT_EQ(xml.count("<loc>"), 3);
    EXPECT_FALSE(xml.contains("/weg"));
    QFile list(csv);
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    // Five CRLF line endings: one more than the four pages.
    EXPECT_EQ(list.readAll().count("\r\n"), 5);

    // Arguments the crawl cannot work with: said, status 1, nothing fetched.
    const qsizetype requests = server.requests().size();
    // A non-number page limit, a parallel count of 40 and a CA file that does not exist; each must
    // be refused with status 1 and an error line.
    for (const QStringList& bad :
         {QStringList{QStringLiteral("--max-pages"), QStringLiteral("viele")},
          QStringList{QStringLiteral("--parallel"), QStringLiteral("40")},
          QStringList{QStringLiteral("--ca-file"), QStringLiteral("/nicht/da.pem")}}) {
        const Output refused =
            cli(QStringList{QStringLiteral("site"), QStringLiteral("crawl"), site} + bad);
        EXPECT_EQ(refused.code, 1) << bad.join(u' ').toStdString();
        EXPECT_TRUE(refused.err.startsWith(QStringLiteral("Fehler: ")))
            << refused.err.toStdString();
    }
    EXPECT_EQ(server.requests().size(), requests);
}

// Each endpoint gets exactly what changed since it last accepted it; nothing to send is
// success; a 429 holds it back, also on the next call.
TEST_F(CliCrawl, IndexNowGetsExactlyTheChangedPages)
{
    // Before any crawl there is nothing to compare against, so --changed alone fails with status
    // 1; combined with --all it also fails with status 1.
    const Output early = submit({QStringLiteral("--changed")});
    EXPECT_EQ(early.code, 1);
    EXPECT_TRUE(early.err.contains(QStringLiteral("noch keine geprüften Seiten")))
        << early.err.toStdString();
    EXPECT_EQ(submit({QStringLiteral("--changed"), QStringLiteral("--all")}).code, 1);

    // Steps run in order against the same site and server; each may change a script first, then
    // submits and compares the exit status and the posts made since the previous step.
    const struct
    {
        const char* step;
        QStringList options;
        std::function<void()> before;
        int code;
        QList<QStringList> posted;
    } steps[] = {
        {"first crawl",
         {QStringLiteral("--changed"), QStringLiteral("--crawl")},
         {},
         0,
         {{at("/"), at("/a"), at("/b")}}},
        {"nothing changed", {QStringLiteral("--changed"), QStringLiteral("--crawl")}, {}, 0, {}},
        {"one page changed",
         {QStringLiteral("--changed"), QStringLiteral("--crawl")},
         [this] { server.script("/b", page("B neu", "<a href=\"/weg\">weg</a>")); },
         0,
         {{at("/b")}}},
        {"all pages", {QStringLiteral("--all")}, {}, 0, {{at("/"), at("/a"), at("/b")}}},
        {"refused with 429",
         {QStringLiteral("--changed"), QStringLiteral("--crawl")},
         [this] {
             // /a changes and the endpoint starts answering 429; the post of /a still reaches the
             // server, but the run ends with status 2, and the next step posts nothing while the
             // wait holds.
             server.script("/a", page("A neu"));
             server.script("/indexnow", ScriptedAnswer::status("HTTP/1.0 429 Too Many Requests",
                                                               {"Retry-After: 600"}));
         },
         2,
         {{at("/a")}}},
        {"still waiting", {QStringLiteral("--changed")}, {}, 2, {}},
    };
    for (const auto& s : steps) {
        // Steps without a change leave `before` empty, and calling an empty std::function would
        // throw.
        if (s.before)
            s.before();
        const Output run = submit(s.options);
        EXPECT_EQ(run.code, s.code) << s.step << '\n'
                                    << run.out.toStdString() << run.err.toStdString();
        EXPECT_EQ(posts(), s.posted) << s.step;
    }
}

// Ctrl+C stops a crawl that waits on a page which never answers: what was checked is printed
// and kept, and the status says the crawl was cut short.
TEST_F(CliCrawl, CtrlCEndsTheCrawlWith130)
{
    // /a never answers, so with one fetch at a time the crawl is stuck on it when the signal
    // arrives.
    server.script("/a", ScriptedAnswer::neverAnswer());
    QProcess process;
    pelvaro::test::startCli(process, {QStringLiteral("--home"), TestDirs::programDir(),
                                      QStringLiteral("site"), QStringLiteral("crawl"), site,
                                      QStringLiteral("--parallel"), QStringLiteral("1")});
    ASSERT_TRUE(process.waitForStarted());
    // True once the crawl's GET for /a has reached the server.
    const auto asked = [this] {
        for (const QByteArray& request : server.requests())
            if (request.startsWith("GET /a "))
                return true;
        return false;
    };
    // Waits one request at a time, each bounded by the healthy wait and at most 1000 rounds, so
    // SIGINT is sent only while the request for /a is pending.
    for (int i = 0; !asked() && i < 1000; ++i)
        ASSERT_TRUE(
            server.waitForRequests(int(server.requests().size()) + 1, pelvaro::test::HealthyWait));
    ::kill(pid_t(process.processId()), SIGINT);
    // 130 is the shell convention of 128 plus SIGINT's number 2.
    ASSERT_TRUE(process.waitForFinished(pelvaro::test::HealthyWaitMs));
    EXPECT_EQ(process.exitCode(), 130) << process.readAllStandardError().toStdString();
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QStringLiteral("Die Prüfung wurde abgebrochen.")))
        << out.toStdString();
    // The start page was checked before the stop, so its line with its title must still be
    // printed.
    EXPECT_TRUE(out.contains(at("/") + QStringLiteral("\tStart"))) << out.toStdString();
}
