// The crawl's HTTP/1.1 client against our recording server, which closes after every answer:
// how bodies are framed, what a broken frame says, what goes out, and a kept connection that
// the server has closed meanwhile. Keeping connections open is checked against real servers
// in the interop test.
#include "submit/KeepAliveExchange.h"

#include "TestHttpServer.h"

#include <gtest/gtest.h>

using pelvaro::submit::KeepAliveExchange;
using PageAnswer = pelvaro::submit::KeepAliveExchange::Answer;
using pelvaro::test::ScriptedAnswer;
using pelvaro::test::TestHttpServer;

namespace {

constexpr char UserAgent[] = "Pelvaro/1.6.1 (Seitenpr\xc3\xbc"
                             "fung)";

struct FramingCase
{
    const char* name;
    QByteArray answer;
    int status;
    QByteArray body;
    bool truncated;
    const char* failure; // part of the German reason; none: answered
};

} // namespace

TEST(KeepAliveExchange, BodiesComeAsTheirHeadFramesThem)
{
    const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n";
    const FramingCase cases[] = {
        {"counted", head + "Content-Length: 5\r\n\r\nHallo", 200, "Hallo", false, nullptr},
        {"chunked with an extension and a trailer",
         head + "Transfer-Encoding: chunked\r\n\r\n4\r\nWiki\r\n5;x=1\r\npedia\r\n0\r\nX-Ende: "
                "1\r\n\r\n",
         200, "Wikipedia", false, nullptr},
        {"until the server closes", head + "\r\nbis zum Ende", 200, "bis zum Ende", false, nullptr},
        {"not modified, no body", "HTTP/1.1 304 Not Modified\r\nETag: \"a\"\r\n\r\n", 304, "",
         false, nullptr},
        {"after an interim answer",
         "HTTP/1.1 100 Continue\r\n\r\n" + head + "Content-Length: 2\r\n\r\nok", 200, "ok", false,
         nullptr},
        {"counted beyond the cap", head + "Content-Length: 100\r\n\r\n" + QByteArray(100, 'x'), 200,
         QByteArray(16, 'x'), true, nullptr},
        {"chunked beyond the cap",
         head + "Transfer-Encoding: chunked\r\n\r\n14\r\n" + QByteArray(20, 'y') + "\r\n0\r\n\r\n",
         200, QByteArray(16, 'y'), true, nullptr},
        {"until close beyond the cap", head + "\r\n" + QByteArray(40, 'z'), 200,
         QByteArray(16, 'z'), true, nullptr},
        {"a broken chunk size", head + "Transfer-Encoding: chunked\r\n\r\nzz\r\nx\r\n", 0, "",
         false, "ungültiger Abschnitt"},
        {"a chunk cut short", head + "Transfer-Encoding: chunked\r\n\r\n9\r\nkurz", 0, "", false,
         "Abschnitt unvollständig"},
        {"shorter than its length", head + "Content-Length: 10\r\n\r\nkurz", 0, "", false,
         "kürzer als angekündigt"},
        {"a broken length", head + "Content-Length: viel\r\n\r\nx", 0, "", false,
         "ungültige Länge"},
        {"no answer at all", "", 0, "", false, "ohne Antwort geschlossen"},
    };
    for (const FramingCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestHttpServer server;
        server.script("/seite", ScriptedAnswer::rawBytes(c.answer));
        KeepAliveExchange exchange({}, UserAgent, 16);
        const PageAnswer answer = exchange.get({server.url(QStringLiteral("/seite")), {}, {}});
        EXPECT_EQ(answer.answered, c.failure == nullptr) << answer.failure.toStdString();
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.body, c.body);
        EXPECT_EQ(answer.truncated, c.truncated);
        if (c.failure) {
            EXPECT_TRUE(answer.failure.contains(QString::fromUtf8(c.failure)))
                << answer.failure.toStdString();
        }
    }
}

// What goes out: HTTP/1.1 with the host's port, the crawl's own User-Agent, the wish to
// keep the connection, and the validators of the last fetch; headers come back by name.
TEST(KeepAliveExchange, AsksAsAnHttp11ClientAndReadsTheHeaders)
{
    TestHttpServer server;
    server.script("/seite", ScriptedAnswer::rawBytes("HTTP/1.1 200 OK\r\nETag: \"v2\"\r\nX-Robots-"
                                                     "Tag: noindex,\r\n nofollow\r\nContent-"
                                                     "Length: 0\r\n\r\n"));
    KeepAliveExchange exchange({}, UserAgent, 1024);
    const PageAnswer answer = exchange.get(
        {server.url(QStringLiteral("/seite?a=b c")), "\"v1\"", "Sat, 12 Dec 2026 10:00:00 GMT"});
    ASSERT_TRUE(answer.answered) << answer.failure.toStdString();
    EXPECT_EQ(answer.header("etag"), "\"v2\"");
    EXPECT_EQ(answer.header("x-robots-tag"), "noindex, nofollow") << "a folded line joined";
    EXPECT_TRUE(answer.header("content-type").isEmpty());
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(
        server.requests().first(),
        "GET /seite?a=b%20c HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(server.port()) +
            "\r\nUser-Agent: " + UserAgent +
            "\r\nAccept: */*\r\nAccept-Encoding: identity\r\nConnection: keep-alive\r\n"
            "If-None-Match: \"v1\"\r\nIf-Modified-Since: Sat, 12 Dec 2026 10:00:00 GMT\r\n\r\n");
}

// An HTTP/1.1 answer without "Connection: close" lets the client keep the connection; our
// server closes it all the same. The next page finds it closed before a byte of its answer
// and goes again on a new connection, unnoticed by the caller. A cancel ends every later
// fetch at once.
TEST(KeepAliveExchange, AKeptConnectionTheServerClosedIsReplacedOnce)
{
    TestHttpServer server;
    server.script("/eins", ScriptedAnswer::rawBytes("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n"
                                                    "eins"));
    server.script("/zwei", ScriptedAnswer::rawBytes("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n"
                                                    "zwei"));
    KeepAliveExchange exchange({}, UserAgent, 1024);
    EXPECT_EQ(exchange.get({server.url(QStringLiteral("/eins")), {}, {}}).body, "eins");
    ASSERT_TRUE(server.waitForNoConnections(std::chrono::seconds(60)));
    const PageAnswer second = exchange.get({server.url(QStringLiteral("/zwei")), {}, {}});
    EXPECT_TRUE(second.answered) << second.failure.toStdString();
    EXPECT_EQ(second.body, "zwei");
    EXPECT_EQ(exchange.connectionsOpened(), 2);

    exchange.cancel();
    const PageAnswer cancelled = exchange.get({server.url(QStringLiteral("/eins")), {}, {}});
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_FALSE(cancelled.answered);
    EXPECT_EQ(server.requests().size(), 2);
}
