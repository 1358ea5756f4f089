// IndexNow: the key, the key file check, the JSON body and the endpoints' answers, against
// a real local server.
#include "submit/IndexNowKey.h"
#include "submit/IndexNowKeyCheck.h"
#include "submit/IndexNowSubmission.h"
#include "submit/RetryAfter.h"
#include "submit/ServiceWaits.h"

#include "TestDirs.h"
#include "TestHttpServer.h"
#include "TestTlsServer.h"

#include <QFile>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using pelvaro::submit::ExchangeResult;
using pelvaro::submit::IndexNowKey;
using pelvaro::submit::IndexNowKeyCheck;
using pelvaro::submit::IndexNowSubmission;
using pelvaro::submit::plainExchangeRunner;
using pelvaro::submit::RetryAfter;
using pelvaro::test::ScriptedAnswer;
using pelvaro::test::TestDirs;
using pelvaro::test::TestHttpServer;
using pelvaro::test::TestTlsServer;

namespace {

const QString key = QStringLiteral("a1B2-c3D4e5F6g7H8");

QByteArray bodyOf(const QByteArray& request)
{
    return request.mid(request.indexOf("\r\n\r\n") + 4);
}

} // namespace

// Fifty keys from generate() must each have GeneratedLength characters and pass isValid. Because a
// QSet drops duplicates, a final size of 50 shows that no two keys came out equal.
TEST(IndexNowKey, GeneratedKeysAreValidAndDiffer)
{
    QSet<QString> keys;
    for (int i = 0; i < 50; ++i) {
        const QString generated = IndexNowKey::generate();
        EXPECT_EQ(generated.size(), IndexNowKey::GeneratedLength);
        EXPECT_TRUE(IndexNowKey::isValid(generated)) << generated.toStdString();
        keys.insert(generated);
    }
    EXPECT_EQ(keys.size(), 50);
}

// The cases pin both length bounds from both sides. "abcd-123" is exactly 8 characters and passes,
// "abc-123" is 7 and fails, 128 characters pass and 129 fail. An underscore, a space and a
// non-ASCII letter are all refused, and so is the empty string.
TEST(IndexNowKey, ValidKeysAreEightToOneHundredTwentyEightLettersDigitsAndDashes)
{
    EXPECT_TRUE(IndexNowKey::isValid(QStringLiteral("abcd-123")));
    EXPECT_TRUE(IndexNowKey::isValid(QString(128, u'Z')));
    EXPECT_FALSE(IndexNowKey::isValid(QStringLiteral("abc-123")));
    EXPECT_FALSE(IndexNowKey::isValid(QString(129, u'Z')));
    EXPECT_FALSE(IndexNowKey::isValid(QStringLiteral("abcd_1234")));
    EXPECT_FALSE(IndexNowKey::isValid(QStringLiteral("abcd 1234")));
    EXPECT_FALSE(IndexNowKey::isValid(QStringLiteral("schlüssel1")));
    EXPECT_FALSE(IndexNowKey::isValid(QString()));
}

// Each site address maps to its key file at the host's root. Scheme, host and port are kept, path
// and query are dropped and the host is lowercased. A site with no scheme gets http. An ftp or
// mailto address, an empty string or a scheme with no host yields an empty string.
TEST(IndexNowKey, KeyFileSitsAtTheRootOfTheSitesHostWithItsScheme)
{
    const struct
    {
        const char* site;
        const char* expected;
    } cases[] = {
        {"https://www.example.org/shop/index.html?x=1", "https://www.example.org/KEY.txt"},
        {"http://Example.ORG", "http://example.org/KEY.txt"},
        {"www.example.org/seite", "http://www.example.org/KEY.txt"},
        {"http://127.0.0.1:8080/", "http://127.0.0.1:8080/KEY.txt"},
        {"ftp://www.example.org/", ""},
        {"", ""},
        {"http://", ""},
        {"mailto:info@example.org", ""},
    };
    // Streaming c.site after the assertion puts the failing input into gtest's message, since the
    // table has no names of its own.
    for (const auto& c : cases)
        EXPECT_EQ(IndexNowKey::keyFileUrl(QString::fromUtf8(c.site), QStringLiteral("KEY")),
                  QString::fromUtf8(c.expected))
            << c.site;
    // The key file's content is the key's UTF-8 bytes alone, with no trailing newline added.
    EXPECT_EQ(IndexNowKey::keyFileContent(key), key.toUtf8());
}

namespace {

// A key file scenario holds four things. name becomes the test name, answer is what the local
// server returns at the key file's path, outcome is what the check must conclude, and messagePart
// is a fragment its message must contain.
struct KeyFileCase
{
    const char* name;
    ScriptedAnswer answer;
    IndexNowKeyCheck::Outcome outcome;
    const char* messagePart;
};

class KeyFileCheck : public ::testing::TestWithParam<KeyFileCase>
{
};

} // namespace

// The site is given with the path /blog/, yet the check must fetch /KEY.txt from the root, as the
// keyFileUrl assertion shows. Exactly one request is allowed, so the check follows no redirect and
// makes no retry. The 301 case therefore ends as NotFound after a single HTTP/1.0 GET.
TEST_P(KeyFileCheck, JudgesWhatTheServerHoldsAtTheKeyFilesAddress)
{
    TestHttpServer server;
    server.script("/" + key.toUtf8() + ".txt", GetParam().answer);
    const QString site = server.url(QStringLiteral("/blog/"));
    const IndexNowKeyCheck::Result result = IndexNowKeyCheck::run(site, key, plainExchangeRunner());
    EXPECT_EQ(result.outcome, GetParam().outcome) << result.message.toStdString();
    EXPECT_EQ(result.keyFileUrl, server.url(QLatin1Char('/') + key + QStringLiteral(".txt")));
    EXPECT_TRUE(result.message.contains(QString::fromUtf8(GetParam().messagePart)))
        << result.message.toStdString();
    if (!result.ok()) {
        // Every refusal tells the user what to put where.
        EXPECT_TRUE(result.message.contains(result.keyFileUrl));
        // Unreachable is exempt from the instruction text. Every other refusal must also say which
        // file to create in the site's root, using the key's own name.
        if (result.outcome != IndexNowKeyCheck::Outcome::Unreachable) {
            EXPECT_TRUE(result.message.contains(QStringLiteral("Legen Sie im Stammverzeichnis "
                                                               "der Site die Datei \"%1.txt\" an")
                                                    .arg(key)))
                << result.message.toStdString();
        }
    }
    ASSERT_EQ(server.requests().size(), 1);
    const QByteArray keyFetch = "GET /" + key.toUtf8() + ".txt HTTP/1.0";
    EXPECT_TRUE(server.requests().first().startsWith(keyFetch));
}

// These cases define the content rule. The key alone passes, and so does the key followed by one
// LF or one CRLF. Two newlines or a leading blank fail, so just one line ending is trimmed and no
// other whitespace is. A 5000-byte body fails as too large, even though its status is 200. A 404
// and a 301 both count as NotFound and quote their status. A reset connection is Unreachable.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeyFileCheck,
    ::testing::Values(
        KeyFileCase{"exact", ScriptedAnswer::ok(key.toUtf8()), IndexNowKeyCheck::Outcome::Ok,
                    "in Ordnung"},
        KeyFileCase{"newline", ScriptedAnswer::ok(key.toUtf8() + "\n"),
                    IndexNowKeyCheck::Outcome::Ok, "in Ordnung"},
        KeyFileCase{"crlf", ScriptedAnswer::ok(key.toUtf8() + "\r\n"),
                    IndexNowKeyCheck::Outcome::Ok, "in Ordnung"},
        KeyFileCase{"two newlines", ScriptedAnswer::ok(key.toUtf8() + "\n\n"),
                    IndexNowKeyCheck::Outcome::WrongContent, "enthält nicht den Schlüssel"},
        KeyFileCase{"other key", ScriptedAnswer::ok("OLDKEY-12345678\n"),
                    IndexNowKeyCheck::Outcome::WrongContent, "sondern \"OLDKEY-12345678\""},
        KeyFileCase{"blank before", ScriptedAnswer::ok(" " + key.toUtf8()),
                    IndexNowKeyCheck::Outcome::WrongContent, "enthält nicht den Schlüssel"},
        KeyFileCase{"error page", ScriptedAnswer::ok(QByteArray(5000, 'x')),
                    IndexNowKeyCheck::Outcome::WrongContent, "zu groß"},
        KeyFileCase{"missing",
                    ScriptedAnswer::status("HTTP/1.0 404 Not Found", {}, "<html>weg</html>"),
                    IndexNowKeyCheck::Outcome::NotFound, "nicht gefunden (HTTP 404 Not Found)"},
        KeyFileCase{"redirected",
                    ScriptedAnswer::status("HTTP/1.0 301 Moved Permanently",
                                           {"Location: http://elsewhere.example/"}),
                    IndexNowKeyCheck::Outcome::NotFound, "ist nicht abrufbar (HTTP 301"},
        KeyFileCase{"reset", ScriptedAnswer::reset(), IndexNowKeyCheck::Outcome::Unreachable,
                    "konnte nicht abgerufen werden"}),
    [](const ::testing::TestParamInfo<KeyFileCase>& info) {
        // gtest accepts only letters, digits and underscores in parameter names, so the spaces in
        // names such as "two newlines" become underscores.
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

// The counting runner stands in for the network and counts each exchange it is asked to make. A
// four-letter key must give InvalidKey, and a mailto site must give BadSiteAddress. A count of
// zero shows that both checks happen before any fetch.
TEST(IndexNowKeyCheckTest, RefusesBeforeFetchingWhenKeyOrSiteAddressIsUnusable)
{
    int fetched = 0;
    const pelvaro::submit::ExchangeRunner counting =
        [&fetched](const pelvaro::submit::ExchangeRequest&,
                   const pelvaro::submit::HttpExchange::BodySink&) {
            ++fetched;
            return ExchangeResult();
        };
    IndexNowKeyCheck::Result result = IndexNowKeyCheck::run(
        QStringLiteral("https://www.example.org/"), QStringLiteral("kurz"), counting);
    EXPECT_EQ(result.outcome, IndexNowKeyCheck::Outcome::InvalidKey);
    EXPECT_TRUE(result.message.contains(QStringLiteral("8 bis 128")));
    result = IndexNowKeyCheck::run(QStringLiteral("mailto:info@example.org"), key, counting);
    EXPECT_EQ(result.outcome, IndexNowKeyCheck::Outcome::BadSiteAddress);
    EXPECT_EQ(fetched, 0);
}

TEST(IndexNowKeyCheckTest, NoServerIsUnreachableNotMissing)
{
    QString site;
    {
        // The server lives only inside this block. The check therefore runs against an address
        // that no longer has a server behind it, and it must report Unreachable rather than
        // NotFound.
        TestHttpServer gone;
        site = gone.url(QStringLiteral("/"));
    }
    const IndexNowKeyCheck::Result result = IndexNowKeyCheck::run(site, key, plainExchangeRunner());
    EXPECT_EQ(result.outcome, IndexNowKeyCheck::Outcome::Unreachable)
        << result.message.toStdString();
}

TEST(IndexNowBody, CarriesHostKeyKeyLocationAndTheSitesAddressesOnly)
{
    const IndexNowSubmission::Body body =
        IndexNowSubmission::buildBody(QStringLiteral("https://www.Example.org/"), key,
                                      {QStringLiteral("https://www.example.org/produkte/"),
                                       QStringLiteral("http://www.example.org/alt.html#anker"),
                                       QStringLiteral("https://www.example.org/produkte/"),
                                       QStringLiteral("https://example.org/"),
                                       QStringLiteral("https://www.example.org.evil.test/"),
                                       QStringLiteral("ftp://www.example.org/datei"),
                                       QStringLiteral("https://www.example.org/straße?q=ä ö")});
    ASSERT_EQ(body.failure, QString());
    const QJsonObject json = QJsonDocument::fromJson(body.json).object();
    EXPECT_EQ(json.value(QStringLiteral("host")).toString(), QStringLiteral("www.example.org"));
    EXPECT_EQ(json.value(QStringLiteral("key")).toString(), key);
    EXPECT_EQ(json.value(QStringLiteral("keyLocation")).toString(),
              QStringLiteral("https://www.example.org/%1.txt").arg(key));
    EXPECT_EQ(
        json.value(QStringLiteral("urlList")).toArray().toVariantList(),
        QVariantList({QStringLiteral("https://www.example.org/"),
                      QStringLiteral("https://www.example.org/produkte/"),
                      QStringLiteral("http://www.example.org/alt.html"),
                      QStringLiteral("https://www.example.org/stra%C3%9Fe?q=%C3%A4%20%C3%B6")}));
    EXPECT_EQ(body.refused, QStringList({QStringLiteral("https://example.org/"),
                                         QStringLiteral("https://www.example.org.evil.test/"),
                                         QStringLiteral("ftp://www.example.org/datei")}));
    // Plain ASCII: the same bytes whatever code page the exchange sends them in.
    for (const char c : body.json)
        EXPECT_LT(static_cast<unsigned char>(c), 0x80);
}

// 10005 addresses are passed in, and the site root is added on top of them. The result must hold
// exactly MaxUrls entries with truncated set, and the root must still come first. So the cut falls
// on the passed addresses, never on the root.
TEST(IndexNowBody, StopsAtTenThousandAddresses)
{
    QStringList many;
    for (int i = 0; i < 10005; ++i)
        many << QStringLiteral("https://www.example.org/seite-%1.html").arg(i);
    const IndexNowSubmission::Body body =
        IndexNowSubmission::buildBody(QStringLiteral("https://www.example.org/"), key, many);
    EXPECT_EQ(body.urls.size(), IndexNowSubmission::MaxUrls);
    EXPECT_TRUE(body.truncated);
    EXPECT_EQ(body.urls.first(), QStringLiteral("https://www.example.org/"));
    // buildBody is called here without a URL list and with a one-letter key. Its failure must be
    // the exact text invalidKeyText gives for that key, so both places report a bad key in the
    // same words.
    EXPECT_EQ(IndexNowSubmission::buildBody(QStringLiteral("https://www.example.org/"),
                                            QStringLiteral("k"))
                  .failure,
              IndexNowKey::invalidKeyText(QStringLiteral("k")));
}

// A bare host gets https and /indexnow. An address with a scheme but no path gets /indexnow
// appended. An address that already has a path is used as given, which lets tests aim at a local
// server's path directly.
TEST(IndexNowBody, EndpointAddresses)
{
    EXPECT_EQ(IndexNowSubmission::endpointUrl(QStringLiteral("api.indexnow.example")),
              QStringLiteral("https://api.indexnow.example/indexnow"));
    EXPECT_EQ(IndexNowSubmission::endpointUrl(QStringLiteral("https://search.example")),
              QStringLiteral("https://search.example/indexnow"));
    EXPECT_EQ(IndexNowSubmission::endpointUrl(QStringLiteral("http://127.0.0.1:81/submit/in")),
              QStringLiteral("http://127.0.0.1:81/submit/in"));
}

namespace {

// One endpoint reply: the raw status line the server sends, the Kind it must map to, and the
// expected Meldung text or its beginning.
struct AnswerCase
{
    const char* statusLine;
    IndexNowSubmission::Outcome::Kind kind;
    const char* meldung; // the whole text, or its start
};

class EndpointAnswer : public ::testing::TestWithParam<AnswerCase>
{
};

} // namespace

// The time is fixed so that the 429 message, which contains a computed point in time, is the same
// on every run.
TEST_P(EndpointAnswer, PostsTheBodyOnceAndExplainsTheAnswer)
{
    TestHttpServer endpoint;
    endpoint.script("/indexnow", ScriptedAnswer::status(GetParam().statusLine, {}));
    const IndexNowSubmission::Body body =
        IndexNowSubmission::buildBody(QStringLiteral("https://www.example.org/"), key,
                                      {QStringLiteral("https://www.example.org/neu.html")});
    const QDateTime now(QDate(2026, 3, 1), QTime(12, 0), QTimeZone::utc());
    const IndexNowSubmission::Outcome outcome = IndexNowSubmission::send(
        endpoint.url(QStringLiteral("/indexnow")), body, plainExchangeRunner(), now);

    EXPECT_EQ(outcome.kind, GetParam().kind);
    EXPECT_EQ(outcome.Erfolg, GetParam().kind == IndexNowSubmission::Outcome::Kind::Success);
    EXPECT_TRUE(outcome.Meldung.startsWith(QString::fromUtf8(GetParam().meldung)))
        << outcome.Meldung.toStdString();
    // For every status there must be exactly one HTTP/1.0 POST carrying the JSON content type with
    // utf-8. Its body must equal body.json byte for byte, so the sender neither changes the body
    // nor sends it again after a refusal.
    ASSERT_EQ(endpoint.requests().size(), 1);
    const QByteArray request = endpoint.requests().first();
    EXPECT_TRUE(request.startsWith("POST /indexnow HTTP/1.0\r\n"));
    EXPECT_TRUE(request.contains("\r\nContent-Type: application/json; charset=utf-8\r\n"));
    EXPECT_EQ(bodyOf(request), body.json);
}

// The wait after a refusal for too many requests comes from the endpoint's own Retry-After
// line when it sends one, in either form, and is the default hour without it.
TEST(IndexNowAnswer, TheEndpointsRetryAfterSetsTheWait)
{
    const QDateTime now(QDate(2026, 3, 1), QTime(12, 0), QTimeZone::utc());
    const IndexNowSubmission::Body body =
        IndexNowSubmission::buildBody(QStringLiteral("https://www.example.org/"), key);
    // The second case checks that the header name is matched without regard to case and after
    // another header, with two spaces before its value. The date 12:30:00 minus now at 12:00:00
    // gives 1800 seconds.
    const struct
    {
        QList<QByteArray> headers;
        qint64 seconds;
    } cases[] = {
        {{"Retry-After: 120"}, 120},
        {{"Content-Type: text/plain", "retry-after:  Sun, 01 Mar 2026 12:30:00 GMT"}, 1800},
        {{}, 3600},
    };
    for (const auto& c : cases) {
        // A fresh server for each case means that each send sees only its own scripted 429.
        TestHttpServer endpoint;
        endpoint.script("/indexnow",
                        ScriptedAnswer::status("HTTP/1.1 429 Too Many Requests", c.headers));
        const IndexNowSubmission::Outcome outcome = IndexNowSubmission::send(
            endpoint.url(QStringLiteral("/indexnow")), body, plainExchangeRunner(), now);
        EXPECT_EQ(outcome.kind, IndexNowSubmission::Outcome::Kind::TooManyRequests);
        EXPECT_EQ(outcome.wait.count(), c.seconds);
    }
}

// 200 and 202 both count as Success but say different things. 400, 403 and 422 are Failures with
// their own wording, and 429 is TooManyRequests. 503 ends as a Failure whose generic text includes
// the full reason phrase.
INSTANTIATE_TEST_SUITE_P(
    Cases, EndpointAnswer,
    ::testing::Values(
        AnswerCase{"HTTP/1.1 200 OK", IndexNowSubmission::Outcome::Kind::Success, "übermittelt"},
        AnswerCase{"HTTP/1.1 202 Accepted", IndexNowSubmission::Outcome::Kind::Success,
                   "angenommen, Schlüssel wird noch geprüft"},
        AnswerCase{"HTTP/1.1 400 Bad Request", IndexNowSubmission::Outcome::Kind::Failure,
                   "ungültige Anfrage (HTTP 400)"},
        AnswerCase{"HTTP/1.1 403 Forbidden", IndexNowSubmission::Outcome::Kind::Failure,
                   "Schlüssel abgelehnt (HTTP 403)"},
        AnswerCase{"HTTP/1.1 422 Unprocessable Entity", IndexNowSubmission::Outcome::Kind::Failure,
                   "Adressen abgelehnt (HTTP 422)"},
        AnswerCase{"HTTP/1.1 429 Too Many Requests",
                   IndexNowSubmission::Outcome::Kind::TooManyRequests,
                   "zu viele Anfragen (HTTP 429): nächste Sendung an diesen Dienst frühestens"},
        AnswerCase{"HTTP/1.1 503 Service Unavailable", IndexNowSubmission::Outcome::Kind::Failure,
                   "unerwartete Antwort des Dienstes (HTTP 503 Service Unavailable)"}));

// evaluate is tested here without any network, using a hand-built result marked answered with
// status 429. The cases fix the bounds of the wait. A missing or unreadable value gives the
// default of 3600 seconds. Zero or a past date is raised to 60 seconds. A value far beyond any
// integer is capped at one day instead of failing.
TEST(IndexNowAnswer, TooManyRequestsWaitsAsToldWithinBounds)
{
    const QDateTime now(QDate(2026, 3, 1), QTime(12, 0), QTimeZone::utc());
    ExchangeResult answer;
    answer.answered = true;
    answer.StatusCode = 429;
    const struct
    {
        QByteArray retryAfter;
        qint64 seconds;
    } cases[] = {
        {"", 3600},                              // none: the default
        {"120", 120},                            // seconds
        {"Sun, 01 Mar 2026 12:30:00 GMT", 1800}, // a date
        {"0", 60},                               // at once: not before a minute
        {"Sun, 01 Mar 2026 11:00:00 GMT", 60},   // a date gone by
        {"99999999999999999999999", 24 * 3600},  // at most a day
        {"bald", 3600},                          // unreadable
    };
    for (const auto& c : cases) {
        const IndexNowSubmission::Outcome outcome =
            IndexNowSubmission::evaluate(answer, c.retryAfter, now);
        EXPECT_EQ(outcome.kind, IndexNowSubmission::Outcome::Kind::TooManyRequests);
        EXPECT_FALSE(outcome.Erfolg);
        EXPECT_EQ(outcome.wait.count(), c.seconds) << c.retryAfter.constData();
        // notBefore must always be now plus the wait. The message must show that moment in local
        // time in the dd.MM.yyyy 'um' HH:mm:ss form.
        EXPECT_EQ(outcome.notBefore, now.addSecs(c.seconds)) << c.retryAfter.constData();
        EXPECT_TRUE(outcome.Meldung.contains(
            outcome.notBefore.toLocalTime().toString(QStringLiteral("dd.MM.yyyy 'um' HH:mm:ss"))))
            << outcome.Meldung.toStdString();
    }
    // A 120-second wait is also given as a relative span at the end of the message: 120 s becomes
    // "(in 2 Minuten)".
    EXPECT_TRUE(IndexNowSubmission::evaluate(answer, "120", now)
                    .Meldung.endsWith(QStringLiteral("(in 2 Minuten)")));
}

TEST(RetryAfterTest, ReadsTheThreeHttpDateForms)
{
    // All three date forms must give the same instant. The form with "Sunday," and a two-digit
    // year must read 94 as 1994. The form without a zone and with a space-padded day is read as
    // UTC.
    const QDateTime expected(QDate(1994, 11, 6), QTime(8, 49, 37), QTimeZone::utc());
    for (const char* text : {"Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT",
                             "Sun Nov  6 08:49:37 1994"}) {
        const std::optional<QDateTime> date = RetryAfter::parseHttpDate(text);
        ASSERT_TRUE(date.has_value()) << text;
        EXPECT_EQ(*date, expected) << text;
    }
    // A date in any other layout gives no value.
    EXPECT_FALSE(RetryAfter::parseHttpDate("06.11.1994 08:49").has_value());
    // parse trims surrounding spaces from a seconds value, and a negative count yields no value at
    // all. The second argument is the reference time that a date value would be measured against.
    EXPECT_EQ(RetryAfter::parse(" 42 ", expected), std::chrono::seconds(42));
    EXPECT_FALSE(RetryAfter::parse("-5", expected).has_value());
}

// An https site: the key file is fetched and the endpoint posted to over TLS.
TEST(IndexNowHttps, KeyFileAndSubmissionGoOverTls)
{
    // The test CA's certificate is written to a file under the test root, and the runner is built
    // from settings that point caFile at it. Both the key check and the submission below use this
    // runner, so both must connect over TLS to the test server.
    TestTlsServer server;
    pelvaro::submit::ConnectionSettings settings;
    settings.caFile = TestDirs::root() + QStringLiteral("/test-ca.pem");
    QFile ca(settings.caFile);
    ASSERT_TRUE(ca.open(QIODevice::WriteOnly));
    ca.write(TestTlsServer::caPem());
    ca.close();
    const pelvaro::submit::ExchangeRunner runner = plainExchangeRunner(settings);

    // setAnswer takes the whole raw response. The key followed by one newline is the content that
    // passes, as the parameterised cases showed.
    server.setAnswer("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n" + key.toUtf8() + "\n");
    const IndexNowKeyCheck::Result check =
        IndexNowKeyCheck::run(server.url(QStringLiteral("/")), key, runner);
    EXPECT_TRUE(check.ok()) << check.message.toStdString();
    EXPECT_EQ(check.keyFileUrl, server.url(QLatin1Char('/') + key + QStringLiteral(".txt")));

    // The answer is changed before the second exchange, so the POST gets 202 while the earlier GET
    // got the key.
    server.setAnswer("HTTP/1.0 202 Accepted\r\n\r\n");
    const IndexNowSubmission::Body body =
        IndexNowSubmission::buildBody(server.url(QStringLiteral("/")), key);
    // The site is given by the TLS server's own https address, so keyLocation must also start with
    // https and point to the local host.
    EXPECT_TRUE(QJsonDocument::fromJson(body.json)
                    .object()
                    .value(QStringLiteral("keyLocation"))
                    .toString()
                    .startsWith(QStringLiteral("https://127.0.0.1:")));
    const IndexNowSubmission::Outcome outcome = IndexNowSubmission::send(
        server.url(QStringLiteral("/indexnow")), body, runner, QDateTime::currentDateTimeUtc());
    EXPECT_TRUE(outcome.Erfolg);
    EXPECT_EQ(outcome.Meldung, QStringLiteral("angenommen, Schlüssel wird noch geprüft"));
    // Index 1 is the POST, because the key fetch was recorded first. waitForRequests lets the
    // server finish recording both requests before they are read.
    ASSERT_TRUE(server.waitForRequests(2, std::chrono::seconds(10)));
    EXPECT_TRUE(server.requests().at(1).startsWith("POST /indexnow HTTP/1.0\r\n"));
    EXPECT_EQ(bodyOf(server.requests().at(1)), body.json);
}

TEST(IndexNowWaits, AnEndpointThatAnswered429GetsNothingUntilItsTime)
{
    // A 429 with "600" gives notBefore at now plus 600 seconds. It is recorded under the bare host
    // and then queried through the endpoint's full URL, which must find the same wait.
    const QDateTime now(QDate(2026, 3, 1), QTime(12, 0), QTimeZone::utc());
    pelvaro::submit::ServiceWaits waits;
    ExchangeResult answer;
    answer.answered = true;
    answer.StatusCode = 429;
    const IndexNowSubmission::Outcome outcome = IndexNowSubmission::evaluate(answer, "600", now);
    waits.wait(QStringLiteral("api.indexnow.example"), outcome.notBefore);
    // A shorter wish later does not cut the wait short.
    waits.wait(QStringLiteral("https://api.indexnow.example/indexnow"), now.addSecs(60));

    // At second 599 the endpoint is still blocked until second 600. At second 600 it is no longer
    // blocked, so the end time itself is already free. A host that never had a wait is never
    // blocked.
    EXPECT_EQ(waits.blockedUntil(QStringLiteral("https://api.indexnow.example/indexnow"),
                                 now.addSecs(599)),
              now.addSecs(600));
    EXPECT_FALSE(waits.blockedUntil(QStringLiteral("api.indexnow.example"), now.addSecs(600)));
    EXPECT_FALSE(waits.blockedUntil(QStringLiteral("other.example"), now));
    // skippedText gives the message shown for a send that was skipped while a wait was still
    // running.
    EXPECT_TRUE(pelvaro::submit::ServiceWaits::skippedText(now.addSecs(600))
                    .startsWith(QStringLiteral("zu viele Anfragen")));

    // A form service is known by its address without the query its GET carries.
    waits.wait(QStringLiteral("http://form.example/add.cgi?url=x&t=1"), now.addSecs(3600));
    // Asking without the query finds the wait that was stored with one, because the query is
    // removed when the wait is recorded.
    EXPECT_EQ(waits.blockedUntil(QStringLiteral("http://form.example/add.cgi"), now),
              now.addSecs(3600));

    // Kept in the settings: passed waits and unreadable lines drop out on the way.
    const QString text = waits.toText(now.addSecs(700));
    // At second 700 the api wait, which ended at 600, is left out. The form wait remains as one
    // line: the address, a tab, and 13:00 as an ISO UTC time with milliseconds.
    EXPECT_EQ(text, QStringLiteral("http://form.example/add.cgi\t2026-03-01T13:00:00.000Z"));
    // One appended line has no tab, and another has a date that cannot be read. fromText drops
    // both, and what remains writes back out to the same text, which shows that saving and loading
    // give the same waits.
    const auto back = pelvaro::submit::ServiceWaits::fromText(
        text + QStringLiteral("\nkaputt\nhttp://x.example/\tkein Datum\n"));
    EXPECT_EQ(back.blockedUntil(QStringLiteral("http://form.example/add.cgi?y"), now),
              now.addSecs(3600));
    EXPECT_EQ(back.toText(now), text);
}
