#include "submit/HttpExchange.h"
#include "submit/AnswerPage.h"

#include "DescriptorLimit.h"
#include "TestDirs.h"
#include "TestHttpServer.h"
#include "TestNameServer.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

using namespace pelvaro::submit;
using pelvaro::test::ScriptedAnswer;
using pelvaro::test::TestHttpServer;
using pelvaro::test::TestNameServer;
using namespace std::chrono_literals;

namespace {

std::string str(const QByteArray& bytes)
{
    return bytes.toStdString();
}

std::vector<std::string> strs(const QList<QByteArray>& list)
{
    std::vector<std::string> out;
    for (const QByteArray& bytes : list)
        out.push_back(bytes.toStdString());
    return out;
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error)) + QStringLiteral(" (Error #%1)").arg(error);
}

// A loopback port nobody listens on: bound once to learn it, then released.
quint16 closedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), length);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

int openFileDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd"))
                   .entryList(QDir::NoDotAndDotDot | QDir::System)
                   .size());
}

const QByteArray Accept = "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*\r\n";
const QByteArray UserAgent = "User-Agent: Mozilla/3.0 (compatible)\r\n";
const QByteArray FormType = "Content-Type: application/x-www-form-urlencoded\r\n";

ExchangeRequest getRequest(const QString& url)
{
    ExchangeRequest request;
    request.url = url;
    return request;
}

// Cancels `exchange` from another thread once `trigger` returns (it waits for the phase the
// test wants to interrupt), and notes that it did before the cancel.
class CancelFromOtherThread
{
public:
    CancelFromOtherThread(HttpExchange& exchange, std::function<void()> trigger)
        : m_thread([&exchange, trigger = std::move(trigger), this] {
              trigger();
              m_issued = true;
              exchange.cancel();
          })
    {
    }
    ~CancelFromOtherThread() { join(); }
    void join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    bool issued() const { return m_issued; }

private:
    std::atomic<bool> m_issued{false};
    std::thread m_thread;
};

// Opens once the exchange reports a progress value: the phase it stands in.
class PhaseReached
{
public:
    explicit PhaseReached(int percent) : m_percent(percent) {}

    HttpExchange::Progress progress()
    {
        return [this](int percent) {
            if (percent != m_percent)
                return;
            std::lock_guard lock(m_mutex);
            m_reached = true;
            m_changed.notify_all();
        };
    }
    // A watchdog of ten seconds keeps a broken exchange from hanging the test; the test's
    // assertions then fail instead.
    void wait()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, 10s, [this] { return m_reached; });
    }

private:
    const int m_percent;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_reached = false;
};

} // namespace

// --- the request bytes --------------------------------------------------------------------

struct RequestCase
{
    const char* name;
    const char16_t* url; // %1 is the server's port
    bool post;
    const char16_t* body;
    const char16_t* referer;
    QByteArray expected;
};

class RequestBytes : public ::testing::TestWithParam<RequestCase>
{
};

TEST_P(RequestBytes, AreExactlyTheRequiredLinesInOrder)
{
    TestHttpServer server;
    const RequestCase& c = GetParam();
    ExchangeRequest request;
    request.url = QString::fromUtf16(c.url).arg(server.port());
    request.post = c.post;
    request.body = QString::fromUtf16(c.body);
    request.referer = QString::fromUtf16(c.referer);

    HttpExchange().run(request);

    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(str(server.requests().at(0)), str(c.expected));
    EXPECT_EQ(str(HttpExchange::requestBytes(request)), str(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    HttpExchange, RequestBytes,
    ::testing::Values(
        RequestCase{"GetWithRefererAndUmlautQuery",
                    u"http://127.0.0.1:%1/cgi-bin/add.pl?firma=M\u00fcller&url=x", false, u"XXX",
                    u"http://www.example.org/anmelden.html",
                    "GET /cgi-bin/add.pl?firma=M%FCller&url=x HTTP/1.0\r\n" + Accept +
                        "Referer: http://www.example.org/anmelden.html\r\n" + UserAgent +
                        "Host: 127.0.0.1\r\n\r\n"},
        RequestCase{"GetRootWithoutRefererAnyCaseScheme", u"HTTP://127.0.0.1:%1", false, u"XXX",
                    u"", "GET / HTTP/1.0\r\n" + Accept + UserAgent + "Host: 127.0.0.1\r\n\r\n"},
        RequestCase{"GetQueryWithoutPath", u"http://127.0.0.1:%1?a=b", false, u"", u"",
                    "GET /?a=b HTTP/1.0\r\n" + Accept + UserAgent + "Host: 127.0.0.1\r\n\r\n"},
        RequestCase{"PostCountsWindows1252Bytes", u"http://127.0.0.1:%1/submit", true,
                    u"name=Gr\u00fc\u00dfe&preis=5\u20ac", u"http://www.example.org/",
                    "POST /submit HTTP/1.0\r\n" + Accept + "Referer: http://www.example.org/\r\n" +
                        FormType + UserAgent +
                        "Host: 127.0.0.1\r\nContent-Length: 19\r\n\r\nname=Gr\xfc\xdf"
                        "e&preis=5\x80"},
        RequestCase{"PostWithUserAndPassword", u"http://anna:geheim@127.0.0.1:%1/add", true, u"a=1",
                    u"",
                    "POST /add HTTP/1.0\r\n" + Accept + FormType + UserAgent +
                        "Host: 127.0.0.1\r\nAuthorization: Basic YW5uYTpnZWhlaW0=\r\n"
                        "Content-Length: 3\r\n\r\na=1"},
        RequestCase{"UserWithoutPasswordSendsNoAuthorization", u"http://anna@127.0.0.1:%1/add",
                    false, u"XXX", u"",
                    "GET /add HTTP/1.0\r\n" + Accept + UserAgent + "Host: 127.0.0.1\r\n\r\n"},
        // A long description comes with CR LF: in an address it would end the line early.
        RequestCase{"LineBreaksInQueryAndRefererAreEscaped",
                    u"http://127.0.0.1:%1/add?text=Zeile 1\r\nZeile 2\nHost: b\r&x=1", false,
                    u"XXX", u"http://www.example.org/\r\nCookie: a",
                    "GET /add?text=Zeile%201%0D%0AZeile%202%0AHost:%20b%0D&x=1 HTTP/1.0\r\n" +
                        Accept + "Referer: http://www.example.org/%0D%0ACookie: a\r\n" + UserAgent +
                        "Host: 127.0.0.1\r\n\r\n"},
        // What no request target may hold goes encoded; what a query may hold, and what is
        // encoded already, goes as it is.
        RequestCase{"TargetIsPercentEncodedOnTheWire",
                    u"http://127.0.0.1:%1/such dienst/add?t=Mein Titel&k=\"a\"<b>\\^`{|}"
                    u"&q=50%25+x/y?z:w&e=\u20ac\u00e4\t\x7f",
                    false, u"", u"",
                    "GET /such%20dienst/add?t=Mein%20Titel&k=%22a%22%3Cb%3E%5C%5E%60%7B%7C%7D"
                    "&q=50%25+x/y?z:w&e=%80%E4%09%7F HTTP/1.0\r\n" +
                        Accept + UserAgent + "Host: 127.0.0.1\r\n\r\n"},
        RequestCase{"PostBodyKeepsItsLineBreaks", u"http://127.0.0.1:%1/add", true,
                    u"text=a\r\nb\nc", u"",
                    "POST /add HTTP/1.0\r\n" + Accept + FormType + UserAgent +
                        "Host: 127.0.0.1\r\nContent-Length: 11\r\n\r\ntext=a\r\nb\nc"}),
    [](const auto& info) { return std::string(info.param.name); });

// Through a proxy the request line carries the whole address, Host still names the target,
// and only the proxy is looked up: the target's name could not be resolved at all.
TEST(HttpExchange, ProxyGetsTheAbsoluteAddressAndTheTargetHost)
{
    TestHttpServer proxy;
    proxy.script("/add", ScriptedAnswer::ok("eingetragen"));
    const QString port = QString::number(proxy.port());
    const QByteArray expected = "GET http://suchdienst.invalid:8080/add?u=M%FCller HTTP/1.0\r\n" +
                                Accept + UserAgent + "Host: suchdienst.invalid\r\n\r\n";
    const std::pair<QString, QString> settings[] = {
        {QStringLiteral("127.0.0.1:") + port, QStringLiteral("1")}, // the port in the host wins
        {QStringLiteral("127.0.0.1"), port},
        {QStringLiteral("localhost"), port},
        {QStringLiteral(" http://127.0.0.1:") + port + QStringLiteral("/ "), QString()},
    };
    for (const auto& [host, proxyPort] : settings) {
        SCOPED_TRACE(host.toStdString() + " / " + proxyPort.toStdString());
        ExchangeRequest request =
            getRequest(QStringLiteral("http://suchdienst.invalid:8080/add?u=M\u00fcller"));
        request.proxyHost = host;
        request.proxyPort = proxyPort;
        const int before = int(proxy.requests().size());

        const ExchangeResult result = HttpExchange().run(request);

        EXPECT_TRUE(result.Erfolg) << result.Meldung.toStdString();
        EXPECT_EQ(str(result.body), "eingetragen");
        ASSERT_EQ(proxy.requests().size(), before + 1);
        EXPECT_EQ(str(proxy.requests().last()), str(expected));
        EXPECT_EQ(str(HttpExchange::requestBytes(request)), str(expected));
    }
}

TEST(HttpExchange, LineBreaksStayInsideTheProxyRequestLine)
{
    TestHttpServer proxy;
    proxy.script("/add", ScriptedAnswer::ok("eingetragen"));
    ExchangeRequest request =
        getRequest(QStringLiteral("http://suchdienst.invalid/add?k=eins\r\nX-Neu: zwei\n"));
    request.proxyHost = QStringLiteral("127.0.0.1:%1").arg(proxy.port());

    const ExchangeResult result = HttpExchange().run(request);

    EXPECT_TRUE(result.Erfolg) << result.Meldung.toStdString();
    EXPECT_EQ(str(result.body), "eingetragen");
    ASSERT_EQ(proxy.requests().size(), 1);
    EXPECT_EQ(str(proxy.requests().first()),
              str("GET http://suchdienst.invalid/add?k=eins%0D%0AX-Neu:%20zwei%0A HTTP/1.0\r\n" +
                  Accept + UserAgent + "Host: suchdienst.invalid\r\n\r\n"));
}

// --- judging the answer -------------------------------------------------------------------

struct JudgementCase
{
    const char* name;
    ScriptedAnswer answer;
    bool erfolg;
    int code;
    QString meldung;
    QByteArray body;
};

class Judgement : public ::testing::TestWithParam<JudgementCase>
{
};

TEST_P(Judgement, FollowsTheStatusLineAndHeaderBlock)
{
    TestHttpServer server;
    const JudgementCase& c = GetParam();
    server.script("/a", c.answer);

    const ExchangeResult result = HttpExchange().run(getRequest(server.url(QStringLiteral("/a"))));

    EXPECT_EQ(result.Erfolg, c.erfolg);
    EXPECT_EQ(result.StatusCode, c.code);
    EXPECT_EQ(result.Meldung, c.meldung);
    EXPECT_EQ(str(result.body), str(c.body));
    EXPECT_FALSE(result.cancelled);
}

std::vector<JudgementCase> judgementCases()
{
    const QString noStatus = QStringLiteral("Ungültige Antwort des Servers: keine Statuszeile");
    using A = ScriptedAnswer;
    return {
        {"Ok", A::status("HTTP/1.1 200 OK", {"Content-Type: text/html"}, "<html>Danke</html>"),
         true, 200, QStringLiteral("OK"), "<html>Danke</html>"},
        {"AnnouncedLengthDoesNotEndTheBody",
         A::status("HTTP/1.0 200 OK", {"Content-Length: 3"}, "abcdef"), true, 200,
         QStringLiteral("OK"), "abcdef"},
        {"StatusWithoutText", A::rawBytes("HTTP/1.1 201\r\n\r\nx"), true, 201, QString(), "x"},
        {"LoneLineFeeds", A::rawBytes("HTTP/1.0 200 OK\nServer: alt\n\nbody"), true, 200,
         QStringLiteral("OK"), "body"},
        {"LocationIsNotFollowed",
         A::status("HTTP/1.0 302 Found", {"location: http://example.org/neu"}, "moved"), true, 302,
         QStringLiteral("Found"), ""},
        {"NotFound", A::status("HTTP/1.0 404 Not Found", {}, "<html>weg</html>"), false, 404,
         QStringLiteral("Not Found"), ""},
        {"ServerError", A::status("HTTP/1.1 500 Internal Server Error", {}, "x"), false, 500,
         QStringLiteral("Internal Server Error"), ""},
        {"ServerTextIsWindows1252", A::rawBytes("HTTP/1.0 403 Zugriff f\xfcr G\xe4ste\r\n\r\n"),
         false, 403, QStringLiteral("Zugriff für Gäste"), ""},
        {"ErrorStatusCutShort", A::rawBytes("HTTP/1.0 404 Not Found"), false, 404,
         QStringLiteral("Not Found"), ""},
        {"Garbage", A::rawBytes("Hallo, hier spricht kein Webserver\r\n\r\n"), false, 404, noStatus,
         ""},
        {"BinaryGarbage", A::rawBytes(QByteArray("\x16\x03\x01\x00\xa5\x01\x00\x00", 8)), false,
         404, noStatus, ""},
        {"ShortStatusLine", A::rawBytes("HTTP/1.0 20\r\n\r\n"), false, 404, noStatus, ""},
        {"LetterInCode", A::rawBytes("HTTP/1.1 2x0 OK\r\n\r\n"), false, 404, noStatus, ""},
        {"OtherVersion", A::rawBytes("HTTP/2.0 200 OK\r\n\r\n"), false, 404, noStatus, ""},
        // Interim answers are passed over; the answer after them counts, but not forever.
        {"TwoInterimAnswersThenTheAnswer",
         A::rawBytes("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 102 Processing\r\nX: y\r\n\r\n"
                     "HTTP/1.1 201 Created\r\n\r\nda"),
         true, 201, QStringLiteral("Created"), "da"},
        {"EndlessInterimAnswers",
         A::rawBytes(QByteArray("HTTP/1.1 100 Continue\r\n\r\n").repeated(9)), false, 404,
         QStringLiteral("Ungültige Antwort des Servers: zu viele Zwischenantworten"), ""},
        // Below 400 the status line decides: what is odd about the header block after it
        // does not turn the answer into a failure.
        {"HeaderWithoutColonIsSkipped",
         A::rawBytes("HTTP/1.0 200 OK\r\nkein Doppelpunkt\r\nServer: x\r\n\r\nx"), true, 200,
         QStringLiteral("OK"), "x"},
        {"CloseInsideTheHeaderBlock", A::rawBytes("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n"),
         true, 200, QStringLiteral("OK"), ""},
        {"CloseInsideAHeaderLine", A::rawBytes("HTTP/1.1 201 Created\r\nContent-Ty"), true, 201,
         QStringLiteral("Created"), ""},
        {"CloseAfterTheStatusLine", A::rawBytes("HTTP/1.0 200 OK"), true, 200, QStringLiteral("OK"),
         ""},
        {"CutLocationStillNotFollowed", A::rawBytes("HTTP/1.0 302 Found\r\nLocation: /neu"), true,
         302, QStringLiteral("Found"), ""},
        {"EndlessHeaderBlock",
         A::rawBytes("HTTP/1.0 200 OK\r\n" + QByteArray("X-Fuell: 1234567890\r\n").repeated(4000)),
         false, 404, QStringLiteral("Ungültige Antwort des Servers: Kopfzeilen zu lang"), ""},
        {"ClosedWithoutAnswer", A::rawBytes(""), false, 404,
         QStringLiteral("Ungültige Antwort des Servers: Verbindung ohne Antwort geschlossen"), ""},
        {"Reset", A::reset(), false, 404, systemError(ECONNRESET), ""},
    };
}

INSTANTIATE_TEST_SUITE_P(HttpExchange, Judgement, ::testing::ValuesIn(judgementCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HttpExchange, BodyStopsAtTheCap)
{
    TestHttpServer server;
    server.script("/endlos", ScriptedAnswer::sendForever());

    const ExchangeResult result =
        HttpExchange().run(getRequest(server.url(QStringLiteral("/endlos"))));

    EXPECT_TRUE(result.Erfolg);
    EXPECT_EQ(result.StatusCode, 200);
    EXPECT_EQ(result.body.size(), HttpExchange::BodyCap);
    EXPECT_EQ(result.body.count('x'), HttpExchange::BodyCap);
    EXPECT_TRUE(server.waitForNoConnections(5s)) << "the client kept the connection open";
}

// An error status or a new location ends the exchange without reading what follows, even
// from a server that would never stop sending.
TEST(HttpExchange, ErrorStatusAndLocationCloseBeforeTheBody)
{
    TestHttpServer server;
    server.script("/fehler", ScriptedAnswer::sendForever("HTTP/1.0 503 Service Unavailable"));
    server.script("/weiter", ScriptedAnswer::sendForever("HTTP/1.0 301 Moved", {"Location: /x"}));

    const ExchangeResult failed =
        HttpExchange().run(getRequest(server.url(QStringLiteral("/fehler"))));
    const ExchangeResult moved =
        HttpExchange().run(getRequest(server.url(QStringLiteral("/weiter"))));

    EXPECT_FALSE(failed.Erfolg);
    EXPECT_EQ(failed.StatusCode, 503);
    EXPECT_TRUE(failed.body.isEmpty());
    EXPECT_TRUE(moved.Erfolg);
    EXPECT_EQ(moved.StatusCode, 301);
    EXPECT_TRUE(moved.body.isEmpty());
    EXPECT_TRUE(server.waitForNoConnections(5s));
}

// --- failures before an answer ------------------------------------------------------------

struct AddressCase
{
    const char* name;
    const char16_t* url;
    const char16_t* proxyHost;
    const char16_t* proxyPort;
    const char16_t* meldung;
};

class AddressFailure : public ::testing::TestWithParam<AddressCase>
{
};

TEST_P(AddressFailure, IsAFailureWithStatus404)
{
    const AddressCase& c = GetParam();
    ExchangeRequest request = getRequest(QString::fromUtf16(c.url));
    request.proxyHost = QString::fromUtf16(c.proxyHost);
    request.proxyPort = QString::fromUtf16(c.proxyPort);

    const ExchangeResult result = HttpExchange().run(request);

    EXPECT_FALSE(result.Erfolg);
    EXPECT_FALSE(result.cancelled);
    EXPECT_EQ(result.StatusCode, 404);
    EXPECT_EQ(result.Meldung, QString::fromUtf16(c.meldung));
}

INSTANTIATE_TEST_SUITE_P(
    HttpExchange, AddressFailure,
    ::testing::Values(AddressCase{"UnknownHost", u"http://suchdienst.invalid/add", u"", u"",
                                  u"Can't resolve hostname to IP address"},
                      AddressCase{"UnknownProxy", u"http://127.0.0.1/add", u"proxy.invalid:3128",
                                  u"", u"Can't resolve hostname to IP address"},
                      AddressCase{"OtherScheme", u"ftp://127.0.0.1/add", u"", u"",
                                  u"Nicht unterstützte Adresse: ftp://127.0.0.1/add"},
                      AddressCase{"PortOutOfRange", u"http://127.0.0.1:99999/", u"", u"",
                                  u"Ungültige Zieladresse: http://127.0.0.1:99999/"},
                      AddressCase{"NoHost", u"http:///add", u"", u"",
                                  u"Ungültige Zieladresse: http:///add"},
                      AddressCase{"LineBreakInHost", u"http://a\nHost: b/", u"", u"",
                                  u"Ungültige Zieladresse: http://a\nHost: b/"},
                      AddressCase{"ProxyPortNotANumber", u"http://127.0.0.1/", u"127.0.0.1",
                                  u"acht", u"Ungültige Proxy-Einstellung: 127.0.0.1, Port acht"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HttpExchange, RefusedConnectionDirectOrThroughProxy)
{
    const QString port = QString::number(closedPort());
    ExchangeRequest direct =
        getRequest(QStringLiteral("http://127.0.0.1:") + port + QStringLiteral("/"));
    ExchangeRequest proxied = getRequest(QStringLiteral("http://suchdienst.invalid/"));
    proxied.proxyHost = QStringLiteral("127.0.0.1");
    proxied.proxyPort = port;

    for (const ExchangeRequest& request : {direct, proxied}) {
        const ExchangeResult result = HttpExchange().run(request);
        EXPECT_FALSE(result.Erfolg);
        EXPECT_EQ(result.StatusCode, 404);
        EXPECT_EQ(result.Meldung, QStringLiteral("Can't connect: ") + systemError(ECONNREFUSED));
    }
}

// --- progress and cancel ------------------------------------------------------------------

TEST(HttpExchange, ProgressFollowsThePhases)
{
    TestHttpServer server;
    server.script("/ok", ScriptedAnswer::ok("Danke"));
    server.script("/weg", ScriptedAnswer::status("HTTP/1.0 410 Gone", {}));
    server.script("/neu", ScriptedAnswer::status("HTTP/1.0 302 Found", {"Location: /x"}));
    const auto progressOf = [](const QString& url) {
        std::vector<int> seen;
        HttpExchange().run(getRequest(url), [&seen](int percent) {
            if (seen.empty() || !(percent == 80 && seen.back() == 80))
                seen.push_back(percent);
        });
        return seen;
    };

    EXPECT_EQ(progressOf(server.url(QStringLiteral("/ok"))),
              (std::vector<int>{5, 20, 30, 40, 50, 60, 70, 80, 100}));
    EXPECT_EQ(progressOf(server.url(QStringLiteral("/neu"))),
              (std::vector<int>{5, 20, 30, 40, 50, 60, 100}));
    EXPECT_EQ(progressOf(server.url(QStringLiteral("/weg"))),
              (std::vector<int>{5, 20, 30, 40, 50, 100}));
    EXPECT_EQ(progressOf(QStringLiteral("http://suchdienst.invalid/")), (std::vector<int>{5, 100}));
}

TEST(HttpExchange, CancelBeforeRunSendsNothing)
{
    TestHttpServer server;
    HttpExchange exchange;
    exchange.cancel();
    bool progressed = false;

    const ExchangeResult result =
        exchange.run(getRequest(server.url(QStringLiteral("/"))), [&](int) { progressed = true; });

    EXPECT_TRUE(result.cancelled);
    EXPECT_FALSE(result.Erfolg);
    EXPECT_FALSE(progressed);
    // A later exchange's request is the first the server ever sees.
    EXPECT_TRUE(HttpExchange().run(getRequest(server.url(QStringLiteral("/danach")))).StatusCode ==
                404);
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_TRUE(server.requests().first().startsWith("GET /danach "));
}

struct CancelCase
{
    const char* name;
    QByteArray sentFirst; // what the server sends before it falls silent
    int phase;            // the progress value of the phase the cancel interrupts
};

class CancelWhileWaiting : public ::testing::TestWithParam<CancelCase>
{
};

// Whatever the server has sent so far, a cancel ends the exchange. Without it the exchange
// would wait for ever (no idle limit), so returning as cancelled is the proof.
TEST_P(CancelWhileWaiting, EndsTheExchange)
{
    TestHttpServer server;
    server.script("/h", ScriptedAnswer::neverAnswer(GetParam().sentFirst));
    HttpExchange exchange;
    PhaseReached phase(GetParam().phase);
    CancelFromOtherThread canceller(exchange, [&phase] { phase.wait(); });
    ExchangeRequest request = getRequest(server.url(QStringLiteral("/h")));
    request.idleTimeLimit = 0;

    const ExchangeResult result = exchange.run(request, phase.progress());

    EXPECT_TRUE(canceller.issued());
    EXPECT_TRUE(result.cancelled);
    EXPECT_FALSE(result.Erfolg);
    EXPECT_TRUE(server.waitForNoConnections(5s)) << "the socket was left open";
}

INSTANTIATE_TEST_SUITE_P(
    HttpExchange, CancelWhileWaiting,
    ::testing::Values(CancelCase{"BeforeAnyAnswer", QByteArray(), 40},
                      CancelCase{"InsideTheHeaderBlock", "HTTP/1.0 200 OK\r\nContent-Ty", 50},
                      CancelCase{"InsideTheBody", "HTTP/1.0 200 OK\r\n\r\nerster Teil", 80}),
    [](const auto& info) { return std::string(info.param.name); });

// --- the idle time limit ------------------------------------------------------------------

class IdleLimit : public ::testing::TestWithParam<CancelCase>
{
};

// A service that falls silent no longer holds its worker for ever: after the limit without
// a byte received the exchange fails like the other failures the client detects.
TEST_P(IdleLimit, EndsASilentExchangeAsAFailure)
{
    TestHttpServer server;
    server.script("/still", ScriptedAnswer::neverAnswer(GetParam().sentFirst));
    ExchangeRequest request = getRequest(server.url(QStringLiteral("/still")));
    request.idleTimeLimit = 1;
    std::vector<int> progress;

    const ExchangeResult result =
        HttpExchange().run(request, [&progress](int percent) { progress.push_back(percent); });

    EXPECT_FALSE(result.Erfolg);
    EXPECT_FALSE(result.cancelled);
    EXPECT_EQ(result.StatusCode, 404);
    EXPECT_EQ(result.Meldung,
              QStringLiteral("Zeitüberschreitung: 1 Sekunde lang keine Daten empfangen"));
    EXPECT_TRUE(result.body.isEmpty());
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 100);
    EXPECT_NE(std::find(progress.begin(), progress.end(), GetParam().phase), progress.end());
    EXPECT_TRUE(server.waitForNoConnections(5s)) << "the socket was left open";
}

INSTANTIATE_TEST_SUITE_P(
    HttpExchange, IdleLimit,
    ::testing::Values(CancelCase{"BeforeAnyAnswer", QByteArray(), 40},
                      CancelCase{"InsideTheHeaderBlock", "HTTP/1.0 200 OK\r\nContent-Ty", 50},
                      CancelCase{"InsideTheBody", "HTTP/1.0 200 OK\r\n\r\nerster Teil", 80}),
    [](const auto& info) { return std::string(info.param.name); });

// --- name resolution against a local name server ------------------------------------------

TEST(HttpExchange, CancelEndsALookupThatNeverAnswers)
{
    TestNameServer names(TestNameServer::Behaviour::Silent);
    HttpExchange exchange;
    exchange.setNameServers(names.address());
    CancelFromOtherThread canceller(exchange, [&names] { names.waitForQueries(1, 10s); });
    ExchangeRequest request = getRequest(QStringLiteral("http://suchdienst.example/add"));
    request.idleTimeLimit = 0;

    const ExchangeResult result = exchange.run(request);

    // The look-up was under way (the name server had the query) and the resolver had no
    // answer to give up on yet: only the cancel can have ended it.
    EXPECT_GE(names.queries(), 1);
    EXPECT_TRUE(canceller.issued());
    EXPECT_TRUE(result.cancelled);
    EXPECT_FALSE(result.Erfolg);
}

TEST(HttpExchange, UnknownHostFromTheNameServer)
{
    TestNameServer names(TestNameServer::Behaviour::NoSuchName);
    for (const bool viaProxy : {false, true}) {
        SCOPED_TRACE(viaProxy ? "proxy" : "direct");
        HttpExchange exchange;
        exchange.setNameServers(names.address());
        ExchangeRequest request = getRequest(QStringLiteral("http://unbekannt.example/add"));
        if (viaProxy) {
            request.url = QStringLiteral("http://127.0.0.1/add");
            request.proxyHost = QStringLiteral("proxy.unbekannt.example:3128");
        }
        const int queriesBefore = names.queries();

        const ExchangeResult result = exchange.run(request);

        EXPECT_FALSE(result.Erfolg);
        EXPECT_FALSE(result.cancelled);
        EXPECT_EQ(result.StatusCode, 404);
        EXPECT_EQ(result.Meldung, QStringLiteral("Can't resolve hostname to IP address"));
        EXPECT_GT(names.queries(), queriesBefore) << "the answer came from the name server";
    }
}

// No descriptor for the cancel event, or none for the socket: the exchange fails with the
// system's reason like any other socket failure, and nothing is sent.
TEST(HttpExchange, RefusedDescriptorsFailTheExchange)
{
    TestHttpServer server;
    const QString tooMany = systemError(EMFILE);
    ExchangeResult withoutEvent;
    {
        pelvaro::test::DescriptorLimit limit;
        ASSERT_TRUE(limit.active());
        HttpExchange exchange;
        limit.lift();
        withoutEvent = exchange.run(getRequest(server.url(QStringLiteral("/"))));
    }
    ExchangeResult withoutSocket;
    {
        HttpExchange exchange;
        pelvaro::test::DescriptorLimit limit;
        ASSERT_TRUE(limit.active());
        withoutSocket = exchange.run(getRequest(server.url(QStringLiteral("/"))));
    }

    for (const ExchangeResult& result : {withoutEvent, withoutSocket}) {
        EXPECT_FALSE(result.Erfolg);
        EXPECT_FALSE(result.cancelled);
        EXPECT_EQ(result.StatusCode, 404);
    }
    EXPECT_EQ(withoutEvent.Meldung, tooMany);
    EXPECT_EQ(withoutSocket.Meldung, QStringLiteral("Can't connect: ") + tooMany);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST(HttpExchange, LeavesNoFileDescriptorsBehind)
{
    const int before = openFileDescriptors();
    {
        TestHttpServer server;
        server.script("/ok", ScriptedAnswer::ok("Danke"));
        server.script("/weg", ScriptedAnswer::status("HTTP/1.0 404 Not Found", {}));
        server.script("/reset", ScriptedAnswer::reset());
        server.script("/haengt", ScriptedAnswer::neverAnswer());
        const QString refused = QStringLiteral("http://127.0.0.1:%1/").arg(closedPort());
        TestNameServer unknowing(TestNameServer::Behaviour::NoSuchName);
        TestNameServer silent(TestNameServer::Behaviour::Silent);
        for (int round = 0; round < 5; ++round) {
            HttpExchange unknown;
            unknown.setNameServers(unknowing.address());
            EXPECT_FALSE(
                unknown.run(getRequest(QStringLiteral("http://unbekannt.example/"))).Erfolg);
            HttpExchange lookingUp;
            lookingUp.setNameServers(silent.address());
            const int queries = silent.queries();
            CancelFromOtherThread cancelLookup(
                lookingUp, [&silent, queries] { silent.waitForQueries(queries + 1, 10s); });
            EXPECT_TRUE(
                lookingUp.run(getRequest(QStringLiteral("http://suchdienst.example/"))).cancelled);

            for (const QString& url :
                 {server.url(QStringLiteral("/ok")), server.url(QStringLiteral("/weg")),
                  server.url(QStringLiteral("/reset")), refused,
                  QStringLiteral("http://suchdienst.invalid/"),
                  QStringLiteral("http://localhost:1/")})
                HttpExchange().run(getRequest(url));
            HttpExchange hanging;
            PhaseReached sent(40);
            CancelFromOtherThread canceller(hanging, [&sent] { sent.wait(); });
            EXPECT_TRUE(
                hanging.run(getRequest(server.url(QStringLiteral("/haengt"))), sent.progress())
                    .cancelled);
        }
    }
    EXPECT_EQ(openFileDescriptors(), before);
}

// --- the answer page ----------------------------------------------------------------------

struct LinesCase
{
    QByteArray body;
    std::vector<std::string> lines;
};

class AnswerPageLines : public ::testing::TestWithParam<LinesCase>
{
};

TEST_P(AnswerPageLines, EndAtCarriageReturns)
{
    EXPECT_EQ(strs(AnswerPage::lines(GetParam().body)), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(AnswerPage, AnswerPageLines,
                         ::testing::Values(LinesCase{"", {}}, LinesCase{"a", {"a"}},
                                           LinesCase{"a\r\nb\nc", {"a", "b\nc"}},
                                           LinesCase{"a\rb\r", {"a", "b"}},
                                           LinesCase{"a\r\r\nb\r\n", {"a", "", "b"}},
                                           LinesCase{"\r\n\r\n", {"", ""}},
                                           LinesCase{"x\n", {"x\n"}}));

TEST(AnswerPage, WriteReplacesTheFileWithCrLfLines)
{
    const QString dir = pelvaro::test::TestDirs::programDir();
    const QString file = AnswerPage::path(dir, QStringLiteral("Suchdienst Ä & Co."));
    EXPECT_EQ(file, dir + QStringLiteral("/Suchdienst Ä & Co..html"));
    {
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(1000, '#'));
    }

    ASSERT_TRUE(AnswerPage::write(file, "a\r\nb\nc"));
    QFile page(file);
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_EQ(str(page.readAll()), "a\r\nb\nc\r\n");
    page.close();

    ASSERT_TRUE(AnswerPage::write(file, ""));
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(QFile(file).size(), 0);

    EXPECT_FALSE(AnswerPage::write(dir + QStringLiteral("/fehlt/x.html"), "a"));
}

TEST(AnswerPage, NamesThatAreNoFileNamesGetNoFile)
{
    const QString dir = pelvaro::test::TestDirs::programDir() + QStringLiteral("/HTML");
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString names[] = {
        QStringLiteral("a/b"),  QStringLiteral("a\\b"),   QStringLiteral("a:b"),
        QStringLiteral("a*b"),  QStringLiteral("a?b"),    QStringLiteral("a\"b"),
        QStringLiteral("a<b"),  QStringLiteral("a>b"),    QStringLiteral("a|b"),
        QStringLiteral("a\tb"), QStringLiteral("\u007f"), QStringLiteral("\u0085"),
        QStringLiteral("."),    QStringLiteral(".."),     QString()};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(AnswerPage::fileNameAllowed(name));
        EXPECT_TRUE(AnswerPage::path(dir, name).isEmpty());
        EXPECT_FALSE(AnswerPage::write(AnswerPage::path(dir, name), "x"));
        // A separator is the caller's to catch by the name; anything else the path shows.
        if (!name.contains(QLatin1Char('/'))) {
            EXPECT_FALSE(
                AnswerPage::write(dir + QLatin1Char('/') + name + QStringLiteral(".html"), "x"));
        }
    }
    EXPECT_TRUE(QDir(dir).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_TRUE(QDir(dir + QStringLiteral("/.."))
                    .entryList({QStringLiteral("*.html")}, QDir::Files | QDir::Hidden)
                    .isEmpty());
}
