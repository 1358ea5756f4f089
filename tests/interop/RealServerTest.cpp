// The program against web servers from the distribution's packages instead of the servers
// written for the tests: form services, answer pages, IndexNow, sitemaps and a program
// download over http and https, each request also looked up in the server's own access log.
#include "base/SettingsStore.h"
#include "submit/AnswerPage.h"
#include "submit/ExchangeRunner.h"
#include "submit/KeepAliveExchange.h"
#include "submit/SitemapReader.h"

#include "CatalogueFixture.h"
#include "CliRun.h"
#include "RealServers.h"
#include "TestDirs.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>

using pelvaro::base::SettingsStore;
using pelvaro::submit::AnswerPage;
using pelvaro::submit::ExchangeRequest;
using pelvaro::submit::SitemapReader;
using pelvaro::test::cli;
using pelvaro::test::engine;
using pelvaro::test::Output;
using pelvaro::test::RealServer;
using pelvaro::test::TestDirs;

namespace {

struct Setup
{
    RealServer::Kind kind;
    bool tls;
};

std::string setupName(const ::testing::TestParamInfo<Setup>& info)
{
    return RealServer::name(info.param.kind).toStdString() + (info.param.tls ? "_https" : "_http");
}

const QString key = QStringLiteral("Interop-Schluessel-2026");

// An answer page long enough to arrive in many reads, with CR LF lines as the answer folder
// keeps them.
QByteArray answerPage()
{
    QByteArray page = "<html><head><title>Eintrag</title></head><body>\r\n";
    for (int i = 0; i < 6000; ++i)
        page += "<p>Zeile " + QByteArray::number(i) + ": Ihre Seite ist vorgemerkt.</p>\r\n";
    return page + "</body></html>\r\n";
}

// Five megabytes no compression or line ending could leave unchanged unnoticed.
QByteArray programPackage()
{
    QByteArray bytes(5 * 1024 * 1024, Qt::Uninitialized);
    std::mt19937 random(2026);
    for (char& c : bytes)
        c = char(random() & 0xff);
    return bytes;
}

QByteArray gzip(const QByteArray& data)
{
    QProcess gz;
    gz.start(QStringLiteral("gzip"), {QStringLiteral("-c"), QStringLiteral("-n")});
    gz.write(data);
    gz.closeWriteChannel();
    EXPECT_TRUE(gz.waitForFinished(10000));
    return gz.readAllStandardOutput();
}

// The result lines of one sign ("+" or "-"), by service number.
std::set<int> numbers(const QString& out, QChar sign)
{
    std::set<int> found;
    for (const QString& line : out.split(QLatin1Char('\n')))
        if (line.startsWith(sign) && line.size() > 1 && line.at(1) == QLatin1Char('\t'))
            found.insert(line.section(QLatin1Char('\t'), 4, 4).toInt());
    return found;
}

class RealServerTest : public ::testing::TestWithParam<Setup>
{
protected:
    void SetUp() override
    {
        server = std::make_unique<RealServer>(GetParam().kind, GetParam().tls);
        ASSERT_TRUE(server->problem().isEmpty()) << server->problem().toStdString();
        base = server->base();
        server->put(QStringLiteral("anmelden.html"), answerPage());
        server->put(key + QStringLiteral(".txt"), key.toUtf8() + '\n');
    }

    // A catalogue of a GET and a POST form service and an IndexNow endpoint on the server,
    // all selected, and the complete test site on the same server.
    QString prepareRun(const QString& title = QStringLiteral("Muster Obst & Gemüse"))
    {
        const QString titleField = QStringLiteral("title;");
        const QString url = QStringLiteral("url;");
        pelvaro::test::createCatalogue(
            TestDirs::programDir() + QStringLiteral("/daten"),
            {engine(1, QStringLiteral("Formular GET"),
                    {{QStringLiteral("Action"), addressOf(QStringLiteral("/anmelden.html"))},
                     {QStringLiteral("Ausgewaehlt"), true}}),
             engine(2, QStringLiteral("Formular POST"),
                    {{QStringLiteral("Action"), addressOf(QStringLiteral("/eintragen.cgi"))},
                     {QStringLiteral("Methode"), QStringLiteral("P")},
                     {QStringLiteral("Ausgewaehlt"), true}}),
             engine(3, QStringLiteral("IndexNow lokal"),
                    {{QStringLiteral("Action"), addressOf(QStringLiteral("/indexnow"))},
                     {QStringLiteral("Methode"), QString()},
                     {QStringLiteral("IndexNow"), true},
                     {QStringLiteral("Ausgewaehlt"), true}})},
            {},
            {{{QStringLiteral("FelderID"), 1},
              {QStringLiteral("EngineID"), 1},
              {QStringLiteral("FeldNrInVindrel"), 1},
              {QStringLiteral("FeldNameInEngine"), titleField}},
             {{QStringLiteral("FelderID"), 2},
              {QStringLiteral("EngineID"), 1},
              {QStringLiteral("FeldNrInVindrel"), 2},
              {QStringLiteral("FeldNameInEngine"), url}},
             {{QStringLiteral("FelderID"), 3},
              {QStringLiteral("EngineID"), 2},
              {QStringLiteral("FeldNrInVindrel"), 1},
              {QStringLiteral("FeldNameInEngine"), titleField}},
             {{QStringLiteral("FelderID"), 4},
              {QStringLiteral("EngineID"), 2},
              {QStringLiteral("FeldNrInVindrel"), 2},
              {QStringLiteral("FeldNameInEngine"), url}}});
        return writeSite(title);
    }

    // By default a title with blanks and an umlaut: what a request line must not carry raw.
    QString writeSite(const QString& title = QStringLiteral("Muster Obst & Gemüse"))
    {
        QJsonObject site = QJsonDocument::fromJson(pelvaro::test::completeSite).object();
        site.insert(QStringLiteral("TitleEdit"), title);
        site.insert(QStringLiteral("URLEdit"), addressOf(QStringLiteral("/")));
        site.insert(QStringLiteral("indexNowKey"), key);
        site.insert(QStringLiteral("indexNowUrls"),
                    QJsonArray{addressOf(QStringLiteral("/neu.html"))});
        const QString path = TestDirs::root() + QStringLiteral("/site.sit");
        const Output made = cli({QStringLiteral("site"), QStringLiteral("new"), path},
                                QJsonDocument(site).toJson());
        EXPECT_EQ(made.code, 0) << made.err.toStdString();
        return path;
    }

    QStringList tlsOptions() const { return {QStringLiteral("--ca-file"), server->caFile()}; }

    pelvaro::submit::ConnectionSettings connection() const
    {
        pelvaro::submit::ConnectionSettings settings;
        settings.caFile = server->caFile();
        settings.idleTimeLimit = 30;
        return settings;
    }

    // What the prepare command says the run sends for service `nr`: its address.
    QString preparedAddress(const QString& site, int nr)
    {
        const Output prepared = cli({QStringLiteral("prepare"), site});
        for (const QString& line : prepared.out.split(QLatin1Char('\n')))
            if (line.startsWith(QStringLiteral("SEND\t%1\t").arg(nr)))
                return line.section(QLatin1Char('\t'), 3, 3);
        ADD_FAILURE() << "no SEND line for " << nr << ": " << prepared.out.toStdString();
        return {};
    }

    // The address of `path` (from "/") on the server.
    QString addressOf(const QString& path) const { return base + path; }

    std::unique_ptr<RealServer> server;
    QString base;
};

} // namespace

// The form services as every server gets them: the request lines reach the server as sent,
// the answers count, and the GET service's answer page is kept whole.
TEST_P(RealServerTest, FormServicesAndIndexNowAnswerAsOverOurOwnServers)
{
    const QString site = prepareRun();
    const QString getAddress = preparedAddress(site, 1);
    const Output run = cli(QStringList{QStringLiteral("submit"), site} + tlsOptions());
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_EQ(numbers(run.out, u'+'), (std::set<int>{1, 2, 3}))
        << run.out.toStdString() << run.err.toStdString();

    QFile saved(AnswerPage::path(TestDirs::programDir() + QStringLiteral("/HTML"),
                                 QStringLiteral("Formular GET")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), AnswerPage::fileBytes(answerPage()));

    // The target as it went out: everything after the host, percent-encoded.
    const QByteArray target = getAddress.mid(base.size()).toLatin1();
    EXPECT_TRUE(target.contains("Muster%20Obst%20&%20Gem%FCse")) << target.toStdString();
    server->stop();
    const QByteArray log = server->accessLog();
    for (const QByteArray& line : QByteArrayList{"\"GET " + target + " HTTP/1.0\" 200",
                                                 QByteArray("\"POST /eintragen.cgi HTTP/1.0\" 200"),
                                                 "\"GET /" + key.toUtf8() + ".txt HTTP/1.0\" 200",
                                                 QByteArray("\"POST /indexnow HTTP/1.0\" 202")})
        EXPECT_TRUE(log.contains(line)) << line.toStdString() << "\n" << log.toStdString();
}

// The IndexNow key file check, the sitemap plain and packed, and a program download of five
// megabytes, byte for byte.
TEST_P(RealServerTest, KeyFileSitemapsAndDownload)
{
    pelvaro::test::installSampleCatalogue(TestDirs::programDir() + QStringLiteral("/daten"));
    const QString site = writeSite();
    const Output check =
        cli(QStringList{QStringLiteral("indexnow"), QStringLiteral("check"), site} + tlsOptions());
    EXPECT_EQ(check.code, 0) << check.out.toStdString() << check.err.toStdString();

    const QByteArray sitemap = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n"
                               "<url><loc>" +
                               base.toUtf8() + "/</loc></url>\n<url><loc>" + base.toUtf8() +
                               "/neu.html</loc></url>\n</urlset>\n";
    server->put(QStringLiteral("sitemap.xml"), sitemap);
    server->put(QStringLiteral("karte.xml.gz"), gzip(sitemap));
    const QStringList pages{base + QStringLiteral("/"), base + QStringLiteral("/neu.html")};
    for (const QString& name : {QStringLiteral("sitemap.xml"), QStringLiteral("karte.xml.gz")}) {
        SCOPED_TRACE(name.toStdString());
        const SitemapReader::Result read = SitemapReader::read(
            base + QStringLiteral("/"), pelvaro::submit::plainExchangeRunner(connection()),
            base + QLatin1Char('/') + name);
        EXPECT_EQ(read.urls, pages);
        EXPECT_TRUE(read.problems.isEmpty()) << read.problems.join(u'\n').toStdString();
    }

    const QByteArray package = programPackage();
    server->put(QStringLiteral("dateien/pelvaro_1.7.0_amd64.deb"), package);
    server->put(QStringLiteral("kelmora/pv.html"),
                "<html><head>\n<META HTTP-EQUIV=\"produkt\" CONTENT=\"Pelvaro!\">\n"
                "<META HTTP-EQUIV=\"version\" CONTENT=\"1.7.0\">\n"
                "<META HTTP-EQUIV=\"datum\" CONTENT=\"Dec 07, 2026\">\n"
                "<META HTTP-EQUIV=\"autor\" CONTENT=\"Trevanix GmbH\">\n"
                "<META HTTP-EQUIV=\"url\" CONTENT=\"" +
                    base.toUtf8() + "/dateien/pelvaro_1.7.0_amd64.deb\">\n</head></html>\n");
    {
        // The update check takes its extra certificates from the settings only: those of the
        // program folder the command is given with --home.
        SettingsStore store(SettingsStore::filePathIn(TestDirs::programDir()));
        ASSERT_TRUE(store.LoadSettings());
        store.settings().caFile = server->caFile();
        ASSERT_TRUE(store.SaveSettings());
    }
    const QString folder = TestDirs::root() + QStringLiteral("/dl");
    ASSERT_TRUE(QDir().mkpath(folder));
    const Output update = cli({QStringLiteral("update"), QStringLiteral("check"),
                               QStringLiteral("program"), QStringLiteral("--server"), base,
                               QStringLiteral("--yes"), QStringLiteral("--to"), folder});
    EXPECT_EQ(update.code, 0) << update.out.toStdString() << update.err.toStdString();
    QFile downloaded(folder + QStringLiteral("/pelvaro_1.7.0_amd64.deb"));
    ASSERT_TRUE(downloaded.open(QIODevice::ReadOnly));
    const QByteArray got = downloaded.readAll();
    EXPECT_EQ(got.size(), package.size());
    EXPECT_TRUE(got == package) << "the download differs from the served file";
    server->stop();
    EXPECT_TRUE(
        server->accessLog().contains("\"GET /dateien/pelvaro_1.7.0_amd64.deb HTTP/1.0\" 200"))
        << server->accessLog().toStdString();
}

// The crawl's HTTP/1.1 client: a site's pages one after the other over one connection (and
// one TLS handshake), an unchanged page asked with its ETag answered 304, a generated page,
// and (nginx) a large page sent chunked, all on the same connection.
TEST_P(RealServerTest, TheCrawlsClientKeepsOneConnectionForManyPages)
{
    constexpr int Pages = 30;
    for (int i = 0; i < Pages; ++i)
        server->put(QStringLiteral("seiten/%1.html").arg(i),
                    "<html><title>Seite " + QByteArray::number(i) + "</title></html>\n");
    pelvaro::submit::KeepAliveExchange exchange(connection(),
                                                "Pelvaro/1.6.1 (Seitenpr\xc3\xbc"
                                                "fung)",
                                                1024 * 1024);
    QByteArray etag;
    for (int i = 0; i < Pages; ++i) {
        const pelvaro::submit::KeepAliveExchange::Answer page =
            exchange.get({base + QStringLiteral("/seiten/%1.html").arg(i), {}, {}});
        ASSERT_TRUE(page.answered) << i << ": " << page.failure.toStdString();
        EXPECT_EQ(page.status, 200);
        EXPECT_EQ(page.body, "<html><title>Seite " + QByteArray::number(i) + "</title></html>\n");
        if (i == 0)
            etag = page.header("etag");
    }
    EXPECT_EQ(exchange.connectionsOpened(), 1);
    ASSERT_FALSE(etag.isEmpty());
    const pelvaro::submit::KeepAliveExchange::Answer again =
        exchange.get({base + QStringLiteral("/seiten/0.html"), etag, {}});
    EXPECT_EQ(again.status, 304);
    EXPECT_TRUE(again.body.isEmpty());
    const pelvaro::submit::KeepAliveExchange::Answer generated =
        exchange.get({base + QStringLiteral("/eintragen.cgi"), {}, {}});
    ASSERT_TRUE(generated.answered) << generated.failure.toStdString();
    EXPECT_EQ(generated.status, 200);
    EXPECT_TRUE(generated.body.contains("Eingetragen.")) << generated.body.toStdString();
    if (GetParam().kind == RealServer::Kind::Nginx) {
        const QByteArray big =
            "<html><title>Gro\xc3\x9f</title>" + QByteArray(100'000, 'x') + "</html>\n";
        server->put(QStringLiteral("gestueckelt/gross.html"), big);
        const pelvaro::submit::KeepAliveExchange::Answer chunked =
            exchange.get({base + QStringLiteral("/gestueckelt/gross.html"), {}, {}});
        EXPECT_EQ(chunked.header("transfer-encoding"), "chunked");
        EXPECT_TRUE(chunked.body == big) << chunked.failure.toStdString();
    }
    EXPECT_EQ(exchange.connectionsOpened(), 1);
    server->stop();
    EXPECT_TRUE(server->accessLog().contains("\"GET /seiten/29.html HTTP/1.1\" 200"))
        << server->accessLog().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Servers, RealServerTest,
                         ::testing::Values(Setup{RealServer::Kind::Nginx, false},
                                           Setup{RealServer::Kind::Nginx, true},
                                           Setup{RealServer::Kind::Apache, false},
                                           Setup{RealServer::Kind::Apache, true}),
                         setupName);

// lighttpd for the form services over http. In its default configuration it refuses a
// request whose target decodes to bytes that are no UTF-8 ("invalid character in URI"), so
// the Windows-1252 umlauts the services of the catalogue expect cannot reach it; the title
// here has none.
class LighttpdTest : public RealServerTest
{
};

TEST_P(LighttpdTest, FormServicesAnswerAsOverOurOwnServers)
{
    const QString site = prepareRun(QStringLiteral("Muster Obst & Gemuese"));
    const Output run = cli(QStringList{QStringLiteral("submit"), site});
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_EQ(numbers(run.out, u'+'), (std::set<int>{1, 2, 3}))
        << run.out.toStdString() << run.err.toStdString();
    server->stop();
    const QByteArray log = server->accessLog();
    EXPECT_TRUE(log.contains("\"POST /eintragen.cgi HTTP/1.0\" 200")) << log.toStdString();
    const QByteArray getLine = "Muster%20Obst%20&%20Gemuese&url=http%3A%2F%2F127.0.0.1:" +
                               QByteArray::number(QUrl(base).port()) + "/ HTTP/1.0\" 200";
    EXPECT_TRUE(log.contains(getLine)) << log.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Servers, LighttpdTest,
                         ::testing::Values(Setup{RealServer::Kind::Lighttpd, false}), setupName);
