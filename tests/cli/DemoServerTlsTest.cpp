// The demo farm over https: tunnels through its proxy side, certificates made per host by
// its own authority, and the same answers as over http.
#include "cli/DemoServer.h"
#include "submit/ExchangeRunner.h"
#include "submit/HttpExchange.h"
#include "submit/IndexNowSubmission.h"

#include "FarmConnection.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <mutex>

using pelvaro::cli::DemoServer;
using pelvaro::submit::ExchangeRequest;
using pelvaro::submit::ExchangeResult;
using pelvaro::submit::HttpExchange;
using pelvaro::submit::IndexNowSubmission;
using pelvaro::submit::plainExchangeRunner;

namespace {

// Sends one form POST for the given URL with the farm as the proxy and returns what the client
// makes of the answer, so an http and an https call differ only in scheme and authority file.
ExchangeResult viaFarm(const DemoServer& farm, const QString& url, const QString& caFile)
{
    ExchangeRequest request;
    request.url = url;
    request.post = true;
    // The body mixes percent-escapes with a non-ASCII character, so the plain and the tunnelled
    // path must both carry the same encoded bytes for the compared answers to match.
    request.body = QStringLiteral("url=http%3A%2F%2Fwww.muster.example%2F&name=M\u00fcller");
    // Every host goes to the farm's loopback port as its proxy; for an https URL this is where the
    // tunnel is opened.
    request.proxyHost = QStringLiteral("127.0.0.1:%1").arg(farm.port());
    // An empty authority file adds no trust for the farm's certificates, which the last check
    // below depends on.
    request.caFile = caFile;
    return HttpExchange().run(request);
}

} // namespace

TEST(DemoServerTls, AnswersEveryServiceOverHttpsAsOverHttp)
{
    // The logger may be called off the test thread, so each append and the later read of the list
    // take the same lock.
    DemoServer farm;
    QStringList logged;
    std::mutex logLock;
    farm.setLogger([&](const QString& line) {
        std::lock_guard lock(logLock);
        logged << line;
    });
    QString error;
    ASSERT_TRUE(farm.listen(0, 0, &error)) << error.toStdString();
    // Only the authority file of the farm's connection settings is needed here; it is handed to
    // each https call.
    const QString caFile = pelvaro::test::throughFarm(farm).caFile;

    // One service of each answer kind of the sample catalogue.
    for (const char* service :
         {"probedeck.example/servlet/AddUrl", "heimwerker-katalog.invalid/scripts/add.asp",
          "www.cobalt-site-finder.example/cgi/save.cgi",
          "cgi.feines-seitenregister.example/anmeldung/speichern.php"}) {
        SCOPED_TRACE(service);
        const QString address = QString::fromLatin1(service);
        // The plain answer is the reference each https answer must equal field by field.
        const ExchangeResult plain = viaFarm(farm, QStringLiteral("http://") + address, QString());
        const ExchangeResult secure = viaFarm(farm, QStringLiteral("https://") + address, caFile);
        EXPECT_EQ(secure.StatusCode, plain.StatusCode) << secure.Meldung.toStdString();
        EXPECT_EQ(secure.Erfolg, plain.Erfolg);
        EXPECT_EQ(secure.Meldung, plain.Meldung);
        EXPECT_EQ(secure.body, plain.body);
    }
    {
        // The lock is held while reading because the farm may still be logging.
        std::lock_guard lock(logLock);
        // Inside the tunnel the request is in origin form.
        EXPECT_TRUE(logged.contains(QStringLiteral("POST /servlet/AddUrl 200")))
            << logged.join(QLatin1Char('|')).toStdString();
    }

    // Without the farm's authority its certificates are refused.
    const ExchangeResult untrusted =
        viaFarm(farm, QStringLiteral("https://probedeck.example/servlet/AddUrl"), QString());
    // A refused certificate is reported as status 404 with this message, not as an answer from the
    // service.
    EXPECT_EQ(untrusted.StatusCode, 404);
    EXPECT_EQ(untrusted.Meldung,
              QStringLiteral("Aussteller des Zertifikats unbekannt (selbst signiert?)"));
}

// IndexNow tried offline: the submission goes over https through the farm, which answers as
// an endpoint, and a 429's Retry-After sets the wait.
TEST(DemoServerTls, ActsAsAnIndexNowEndpoint)
{
    DemoServer farm;
    QString error;
    ASSERT_TRUE(farm.listen(0, 0, &error)) << error.toStdString();
    const pelvaro::submit::ConnectionSettings settings = pelvaro::test::throughFarm(farm);
    const IndexNowSubmission::Body body = IndexNowSubmission::buildBody(
        QStringLiteral("https://www.muster.example/"), QStringLiteral("abcdef1234567890"),
        {QStringLiteral("https://www.muster.example/neu.html")});
    // A fixed clock makes any wait computed from the answer the same on every run.
    const QDateTime now(QDate(2026, 3, 1), QTime(12, 0), QTimeZone::utc());
    // Each call builds a fresh runner over the farm's settings and reuses the same body and clock,
    // so only the endpoint name changes between calls.
    const auto send = [&](const char* endpoint) {
        return IndexNowSubmission::send(QString::fromLatin1(endpoint), body,
                                        plainExchangeRunner(settings), now);
    };

    // The endpoint is passed as a bare host name; the farm answers it in its role as an IndexNow
    // endpoint.
    const IndexNowSubmission::Outcome accepted = send("indexnow.demo");
    EXPECT_EQ(accepted.kind, IndexNowSubmission::Outcome::Kind::Success)
        << accepted.Meldung.toStdString();
    EXPECT_EQ(accepted.StatusCode, 200);
    EXPECT_EQ(send("indexnow-202.demo").Meldung,
              QStringLiteral("angenommen, Schlüssel wird noch geprüft"));
    const IndexNowSubmission::Outcome busy = send("indexnow-429.demo");
    EXPECT_EQ(busy.kind, IndexNowSubmission::Outcome::Kind::TooManyRequests);
    // The 429 from this endpoint carries a Retry-After that the submission turns into 120 seconds.
    EXPECT_EQ(busy.wait.count(), 120);
    // For indexnow-429-ohne-wartezeit.demo the expected wait is 3600 seconds, against 120 for the
    // other 429 endpoint.
    EXPECT_EQ(send("indexnow-429-ohne-wartezeit.demo").wait.count(), 3600);
}
