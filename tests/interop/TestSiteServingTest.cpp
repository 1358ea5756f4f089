// The generated test site from nginx and from the demo farm: the same pages, redirects,
// errors and validators from both, its sitemap readable, every address the generator
// promises reached by links from "/", and the crawl and IndexNow over it.
#include "cli/CliModule.h"
#include "cli/DemoServer.h"
#include "submit/ExchangeRunner.h"
#include "submit/KeepAliveExchange.h"
#include "submit/SitemapReader.h"

#include "CatalogueFixture.h"
#include "CliRun.h"
#include "RealServers.h"
#include "TestDirs.h"
#include "TestHttpServer.h"
#include "TestSite.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

using pelvaro::submit::KeepAliveExchange;
using pelvaro::test::cli;
using pelvaro::test::Output;
using pelvaro::test::RealServer;
using pelvaro::test::ScriptedAnswer;
using pelvaro::test::TestDirs;
using pelvaro::test::TestHttpServer;
using pelvaro::test::TestSite;

namespace {

enum class Server
{
    Nginx,
    Farm
};

// Gives each parameter a test-name suffix made only of letters and underscores, which googletest
// requires, so the runs appear as "Servers/TestSiteServing.<test>/nginx" and ".../demo_farm".
std::string serverName(const ::testing::TestParamInfo<Server>& info)
{
    return info.param == Server::Nginx ? "nginx" : "demo_farm";
}

class TestSiteServing : public ::testing::TestWithParam<Server>
{
protected:
    void SetUp() override
    {
        if (GetParam() == Server::Nginx) {
            // The site writer runs inside RealServer's constructor, before nginx starts, so m_site
            // and its redirects are filled by the time the constructor returns. The redirects it
            // returns become nginx's own redirect rules.
            m_nginx = std::make_unique<RealServer>(
                RealServer::Kind::Nginx, false, [this](const QString& folder, const QString& base) {
                    m_site = TestSite::generate(folder, base);
                    return m_site.redirects;
                });
            ASSERT_TRUE(m_nginx->problem().isEmpty()) << m_nginx->problem().toStdString();
            m_base = m_nginx->base();
            m_folder = m_nginx->documentRoot();
        } else {
            // The farm packs its catalogue archive with the module built beside the program.
            pelvaro::cli::CliModule::setFolder(QStringLiteral(PELVARO_BINARY_DIR));
            // The farm serves from this fixture's own temporary folder; an invalid folder stops
            // SetUp before anything is written.
            ASSERT_TRUE(m_dir.isValid());
            m_folder = m_dir.path();
            // The host name matches the one in m_base, so every request of the tests reaches this
            // folder.
            m_farm.addSite("127.0.0.1", m_folder);
            QString error;
            ASSERT_TRUE(m_farm.listen(0, 0, &error)) << error.toStdString();
            m_base = QStringLiteral("http://127.0.0.1:%1").arg(m_farm.port());
            // The farm generates the site only after listen() because the generator needs the
            // final base address, port included, for the absolute addresses it writes
            // (robots.txt's Sitemap line, for one).
            m_site = TestSite::generate(m_folder, m_base);
        }
    }

    QByteArray file(const QString& path) const
    {
        QFile file(m_folder + path);
        // EXPECT rather than ASSERT because googletest's fatal assertions need a void function. A
        // missing file reads as empty, so the caller's body comparison fails with this path in the
        // message.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        return file.readAll();
    }

    KeepAliveExchange::Answer get(const QString& path, const QByteArray& ifNoneMatch = {},
                                  const QByteArray& ifModifiedSince = {})
    {
        // Every request of a test goes through the one m_exchange, so connectionsOpened() counts
        // the connections of the whole test.
        return m_exchange.get({m_base + path, ifNoneMatch, ifModifiedSince});
    }

    // A site file for the served site with an IndexNow key (its key file placed in the
    // site), and a catalogue whose one selected IndexNow endpoint is `endpoint`.
    QString indexNowSite(TestHttpServer& endpoint)
    {
        // The key file is named after the key itself plus ".txt" and placed in the served folder,
        // so a client can fetch it at "/<key>.txt".
        const QByteArray key = "Seiten-Schluessel-2026";
        QFile keyFile(m_folder + QStringLiteral("/") + QString::fromLatin1(key) +
                      QStringLiteral(".txt"));
        EXPECT_TRUE(keyFile.open(QIODevice::WriteOnly));
        keyFile.write(key);
        keyFile.close();
        // The endpoint answers 200 to every IndexNow post, so a submit fails only through the
        // program itself.
        endpoint.script("/indexnow", ScriptedAnswer::status("HTTP/1.0 200 OK", {}));
        // The catalogue holds a single engine, marked selected and IndexNow-capable, whose Action
        // is the local endpoint. Every IndexNow post of a submit therefore lands in
        // endpoint.requests().
        pelvaro::test::createCatalogue(
            TestDirs::programDir() + QStringLiteral("/daten"),
            {pelvaro::test::engine(
                9, QStringLiteral("Firmen-Endpunkt"),
                {{QStringLiteral("Action"), endpoint.url(QStringLiteral("/indexnow"))},
                 {QStringLiteral("IndexNow"), true},
                 {QStringLiteral("Ausgewaehlt"), true}})});
        const QString site = TestDirs::root() + QStringLiteral("/testsite.sit");
        // The site record starts from the complete fixture record. Only the address and the
        // IndexNow key change, and the record is handed to "site new" as its input.
        QJsonObject record = QJsonDocument::fromJson(pelvaro::test::completeSite).object();
        record.insert(QStringLiteral("URLEdit"), QString(m_base + QStringLiteral("/")));
        record.insert(QStringLiteral("indexNowKey"), QString::fromLatin1(key));
        EXPECT_EQ(cli({QStringLiteral("site"), QStringLiteral("new"), site},
                      QJsonDocument(record).toJson())
                      .code,
                  0);
        return site;
    }

    // The problem identifiers per path of the JSON lines of a crawl, sorted; the addresses
    // reached in `reached`.
    QMap<QString, QStringList> problemsOf(const QStringList& lines, QStringList& reached) const
    {
        QMap<QString, QStringList> problems;
        // Every line but the last is one page. The last line is the crawl's summary, which carries
        // the page count the third test reads.
        for (const QString& line : lines.mid(0, lines.size() - 1)) {
            const QJsonObject page = QJsonDocument::fromJson(line.toUtf8()).object();
            const QString at = page.value(QStringLiteral("url")).toString().mid(m_base.size());
            reached << at;
            for (const QJsonValue& id : page.value(QStringLiteral("problems")).toArray())
                problems[at] << id.toString();
        }
        // Sorting the pages and each page's identifiers makes the result independent of the order
        // the crawl reports in, which varies with parallel fetching.
        reached.sort();
        for (QStringList& ids : problems)
            ids.sort();
        return problems;
    }

    std::unique_ptr<RealServer> m_nginx;
    QTemporaryDir m_dir;
    pelvaro::cli::DemoServer m_farm;
    QString m_base;
    QString m_folder;
    TestSite m_site;
    // One exchange lives as long as the fixture, so a test's requests can share a single
    // kept-alive connection.
    KeepAliveExchange m_exchange{pelvaro::submit::ConnectionSettings(), "Pelvaro-Test",
                                 1024 * 1024};
};

TEST_P(TestSiteServing, AnswersAlikeFromBothServers)
{
    struct Case
    {
        const char* path;
        int status;
        const char* type;     // Content-Type, or nullptr
        const char* location; // the path a redirect leads to, or nullptr
        bool fileBody;
    };
    // Each row is checked against both servers: plain pages, downloads, the slash redirect of a
    // folder, the generator's 301 and 302 redirects, a missing page, and a dot-named file that
    // must not be served.
    const Case cases[] = {
        {"/", 200, "text/html; charset=utf-8", nullptr, false},
        {"/bereich-3/seite-2.html", 200, "text/html; charset=utf-8", nullptr, true},
        {"/robots.txt", 200, "text/plain; charset=utf-8", nullptr, true},
        {"/sitemap.xml.gz", 200, "application/gzip", nullptr, true},
        {"/downloads/preisliste.pdf", 200, "application/pdf", nullptr, true},
        {"/bereich-2", 301, nullptr, "/bereich-2/", false},
        {"/alt/start.html", 301, nullptr, "/", false},
        {"/alt/angebote.html", 302, nullptr, "/bereich-4/", false},
        {"/fehlt/alte-preise.html", 404, nullptr, nullptr, false},
        {"/.umleitungen", 404, nullptr, nullptr, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.path);
        const KeepAliveExchange::Answer answer = get(QLatin1String(test.path));
        ASSERT_TRUE(answer.answered) << answer.failure.toStdString();
        EXPECT_EQ(answer.status, test.status);
        if (test.type) {
            EXPECT_EQ(answer.header("content-type"), test.type);
        }
        if (test.location) {
            const QUrl target = QUrl(m_base + QStringLiteral("/"))
                                    .resolved(QUrl(QString::fromUtf8(answer.header("location"))));
            EXPECT_EQ(target.toString(), m_base + QLatin1String(test.location));
        }
        if (test.fileBody) {
            // A body equal to the file on disk means the server sent the file unchanged, with no
            // recompression or rewriting on the way.
            EXPECT_TRUE(answer.body == file(QLatin1String(test.path)));
        }
    }
    // robots.txt must name the sitemap with the absolute address of this very server, which is why
    // the generator receives the base.
    EXPECT_TRUE(get(QStringLiteral("/robots.txt"))
                    .body.contains(QByteArray("Sitemap: " + m_base.toUtf8() + "/sitemap.xml.gz")));

    const KeepAliveExchange::Answer start = get(QStringLiteral("/"));
    EXPECT_TRUE(start.body == file(QStringLiteral("/index.html")));
    // Both servers must report the same fixed Last-Modified for the start page, so the validators
    // are comparable between them.
    EXPECT_EQ(start.header("last-modified"), "Mon, 05 Jan 2026 10:00:00 GMT");
    // The ETag from the first answer, sent back as If-None-Match, must give 304; the Last-Modified
    // value must do the same as If-Modified-Since.
    EXPECT_EQ(get(QStringLiteral("/"), start.header("etag")).status, 304);
    EXPECT_EQ(get(QStringLiteral("/"), {}, start.header("last-modified")).status, 304);
    // The first page changeThree touches must now be newer than the start page's date, so the same
    // conditional request gives it in full with 200.
    const QString changed = m_site.changeThree(m_folder).constFirst();
    EXPECT_EQ(get(changed, {}, start.header("last-modified")).status, 200);
    // All requests of this test, conditional ones included, must have used one kept-alive
    // connection on both servers.
    EXPECT_EQ(m_exchange.connectionsOpened(), 1);
}

// What the crawler tests rely on: the paths, the sitemap and the depth the generator tells
// are what a walk along the links finds.
TEST_P(TestSiteServing, EveryPromisedAddressIsReachedByLinks)
{
    // Only root-relative links in double quotes are collected, so this walk follows the same-host
    // links the generator writes and nothing else.
    const QRegularExpression link(QStringLiteral("href=\"(/[^\"]*)\""));
    QSet<QString> reached = {QStringLiteral("/")};
    // This is a breadth-first walk: `level` holds the paths first found at `depth`, and `next`
    // collects the paths first found on them.
    QList<QString> level = {QStringLiteral("/")};
    int depth = 0;
    for (; !level.isEmpty(); ++depth) {
        QList<QString> next;
        for (const QString& path : std::as_const(level)) {
            SCOPED_TRACE(path.toStdString());
            // Such a path is already in `reached` when it is skipped, so m_site.paths must list
            // the closed pages too, although they are never fetched.
            if (path.startsWith(QLatin1String("/intern/")))
                continue; // closed by robots.txt: never asked for
            const KeepAliveExchange::Answer answer = get(path);
            ASSERT_TRUE(answer.answered) << answer.failure.toStdString();
            const QStringList problems = m_site.expectedProblems.value(path);
            // The rules are checked in order: a generated redirect must answer its own status, a
            // page the generator marks "kaputt" must be 404, and any other page must be 200.
            if (m_site.redirects.contains(path))
                EXPECT_EQ(answer.status, m_site.redirects.value(path).first);
            else if (problems.contains(QStringLiteral("kaputt")))
                EXPECT_EQ(answer.status, 404);
            else
                EXPECT_EQ(answer.status, 200);
            // Only 200 bodies are searched. A redirect's target counts as reached only if some
            // page links to it.
            for (const QRegularExpressionMatch& match : link.globalMatch(
                     QString::fromUtf8(answer.status == 200 ? answer.body : QByteArray()))) {
                const QString target = match.captured(1);
                if (!reached.contains(target)) {
                    reached.insert(target);
                    next << target;
                }
            }
        }
        level = next;
    }
    // With only "/" and no links, one pass sets depth to 1 and deepest is 0. A chain "/" → "/a" →
    // "/b" ends with depth 3 and deepest 2.
    const int deepest = depth - 1; // the last level found no new address
    EXPECT_EQ(deepest, 20);
    QStringList found(reached.begin(), reached.end());
    found.sort();
    EXPECT_EQ(found, m_site.paths);
    EXPECT_EQ(m_exchange.connectionsOpened(), 1);

    pelvaro::submit::ConnectionSettings settings;
    // The sitemap is read a second way, through the program's own reader over a plain exchange, so
    // a fault in either serving or reading shows here.
    const pelvaro::submit::SitemapReader::Result sitemap = pelvaro::submit::SitemapReader::read(
        m_base + QStringLiteral("/"), pelvaro::submit::plainExchangeRunner(settings),
        m_base + QStringLiteral("/sitemap.xml.gz"));
    EXPECT_TRUE(sitemap.problems.isEmpty())
        << sitemap.problems.join(QLatin1Char('\n')).toStdString();
    QStringList listed;
    for (const QString& path : std::as_const(m_site.sitemap)) {
        EXPECT_TRUE(reached.contains(path)) << path.toStdString();
        // `read` is sorted but `listed` keeps m_site.sitemap's order, so the comparison needs the
        // generator to list its sitemap paths sorted.
        listed << m_base + path;
    }
    QStringList read = sitemap.urls;
    read.sort();
    EXPECT_EQ(read, listed);
}

// The crawl of the whole generated site: every address reached, every problem found where the
// generator put it; three pages changed, and the next crawl and IndexNow hear of exactly those.
TEST_P(TestSiteServing, TheCrawlFindsWhatTheGeneratorPutAndExactlyTheChangedPages)
{
    TestHttpServer endpoint;
    const QString site = indexNowSite(endpoint);
    const auto path = [this](const QString& url) { return url.mid(m_base.size()); };
    // Each round runs a submit with its own crawl and only changed pages posted, then a separate
    // JSON listing crawl. It returns the listing's lines, the summary line last.
    const auto crawl = [&] {
        const Output run = cli({QStringLiteral("indexnow"), QStringLiteral("submit"), site,
                                QStringLiteral("--changed"), QStringLiteral("--crawl"),
                                QStringLiteral("--max-pages"), QStringLiteral("2000"),
                                QStringLiteral("--parallel"), QStringLiteral("8")});
        EXPECT_EQ(run.code, 0) << run.out.toStdString() << run.err.toStdString();
        const Output listed =
            cli({QStringLiteral("site"), QStringLiteral("crawl"), site, QStringLiteral("--json"),
                 QStringLiteral("--max-pages"), QStringLiteral("2000")});
        EXPECT_EQ(listed.code, 0) << listed.err.toStdString();
        return listed.out.trimmed().split(u'\n');
    };
    // Each request's JSON body starts after the blank line that ends its headers. Its urlList is
    // turned back into sorted paths. `from` skips the requests of earlier rounds.
    const auto posted = [&endpoint, &path](qsizetype from) {
        QStringList urls;
        for (const QByteArray& request : endpoint.requests().mid(from))
            for (const QJsonValue& url :
                 QJsonDocument::fromJson(request.mid(request.indexOf("\r\n\r\n") + 4))
                     .object()
                     .value(QStringLiteral("urlList"))
                     .toArray())
                urls << path(url.toString());
        urls.sort();
        return urls;
    };

    QStringList reached;
    const QMap<QString, QStringList> problems = problemsOf(crawl(), reached);
    EXPECT_EQ(reached, m_site.paths);
    // The generator names the other page of a problem; the JSON lines carry the identifiers.
    QMap<QString, QStringList> expected;
    for (auto it = m_site.expectedProblems.cbegin(); it != m_site.expectedProblems.cend(); ++it)
        for (const QString& problem : it.value())
            expected[it.key()] << problem.section(u' ', 0, 0);
    for (QStringList& ids : expected)
        ids.sort();
    EXPECT_EQ(problems, expected);
    const QStringList firstPosted = posted(0);
    // The first submit knows no earlier crawl, so it posts most of the site's addresses.
    EXPECT_GT(firstPosted.size(), 900);
    EXPECT_FALSE(firstPosted.contains(QStringLiteral("/intern/"))) << "closed pages are not sent";

    // Requests counted here belong to the first round. posted(before) then sees only what the
    // second submit sent.
    const qsizetype before = endpoint.requests().size();
    QStringList changed = m_site.changeThree(m_folder);
    changed.sort();
    const QStringList second = crawl();
    QStringList seenChanged;
    for (const QString& line : second) {
        const QJsonObject page = QJsonDocument::fromJson(line.toUtf8()).object();
        if (page.value(QStringLiteral("changed")).toBool())
            seenChanged << path(page.value(QStringLiteral("url")).toString());
    }
    EXPECT_TRUE(seenChanged.isEmpty()) << "the listing crawl after the submit's own crawl";
    // The second submit must post exactly the three changed pages, no more and no fewer.
    EXPECT_EQ(posted(before), changed);
    // The summary's page count must equal every address the generator promises, closed pages
    // included.
    EXPECT_EQ(QJsonDocument::fromJson(second.last().toUtf8())
                  .object()
                  .value(QStringLiteral("pages"))
                  .toInt(),
              m_site.paths.size());
}

// Every TEST_P above runs once against nginx and once against the demo farm.
INSTANTIATE_TEST_SUITE_P(Servers, TestSiteServing, ::testing::Values(Server::Nginx, Server::Farm),
                         serverName);

} // namespace
