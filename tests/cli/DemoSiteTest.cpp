// The demo farm as a site's web server: a generated test site from a folder, over HTTP/1.1
// connections that stay open, direct, through the proxy and inside tunnels.
#include "cli/DemoServer.h"
#include "submit/KeepAliveExchange.h"

#include "FarmConnection.h"
#include "ProcessRunner.h"
#include "TestDirs.h"
#include "TestSite.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using pelvaro::cli::DemoServer;
using pelvaro::submit::KeepAliveExchange;
using pelvaro::test::TestSite;

namespace {

// One parsed answer; the status stays 0 when the connection ended or timed out before a complete
// head arrived.
struct Response
{
    int status = 0;
    QByteArray head; // status line and headers, each line ending in CR LF
    QByteArray body;

    // The CR LF appended to the argument makes only a whole header line match, so "Connection:
    // keep" would not match "Connection: keep-alive"; the last header also matches because the
    // head keeps its final CR LF.
    bool has(const QByteArray& headerLine) const
    {
        return head.contains(QByteArray(headerLine + "\r\n"));
    }
    // The search begins at a CR LF, so the status line is never taken for a header, and the name
    // must match in case; a missing header gives an empty array.
    QByteArray header(const QByteArray& name) const
    {
        const qsizetype at = head.indexOf(QByteArray("\r\n" + name + ": "));
        if (at < 0)
            return {};
        // The value starts after the leading CR LF, the name and ": "; for "Content-Length" found
        // at 20 that is 20 + 2 + 14 + 2 = 38.
        const qsizetype start = at + name.size() + 4;
        // A following CR LF is always found, since the head ends in one.
        return head.mid(start, head.indexOf("\r\n", start) - start);
    }
};

// One connection as a plain client sees it: requests out, answers read one at a time by
// their Content-Length, so an answer that says too much or too little spoils the next.
class Connection
{
public:
    // SOCK_CLOEXEC keeps the socket out of any child process the tests start.
    explicit Connection(quint16 port) : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // A watchdog, so a server that never answers fails the test instead of hanging it.
        timeval limit{10, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        // A failed connect only records a failure; later reads then fail and give empty answers,
        // so the checks that follow fail too instead of crashing.
        if (::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            ADD_FAILURE() << "no connection to the farm";
    }
    ~Connection() { ::close(m_fd); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // MSG_NOSIGNAL turns a write to a connection the farm has closed into an error return instead
    // of SIGPIPE, which would end the test process.
    void send(const QByteArray& bytes)
    {
        ::send(m_fd, bytes.constData(), std::size_t(bytes.size()), MSG_NOSIGNAL);
    }

    // The next answer; `head`: it answers a HEAD, so its length announces no body.
    Response next(bool head = false)
    {
        // Bytes past this answer stay in m_input, which is what lets pipelined answers be read one
        // after another.
        Response response;
        qsizetype end = -1;
        // The blank line ends the head; if the farm closes or the ten-second limit runs out first,
        // the answer comes back with status 0.
        while ((end = m_input.indexOf("\r\n\r\n")) < 0)
            if (!receive())
                return response;
        // end + 2 keeps the CR LF of the last header line, which has() and header() rely on.
        response.head = m_input.left(end + 2);
        m_input.remove(0, end + 4);
        // Bytes 9 to 11 hold the code in "HTTP/1.x NNN", e.g. "HTTP/1.1 304 Not Modified" gives
        // 304.
        response.status = response.head.mid(9, 3).toInt();
        // HEAD and 304 answers announce a length but send no body; a missing Content-Length reads
        // as 0.
        const qsizetype length =
            head || response.status == 304 ? 0 : response.header("Content-Length").toLongLong();
        // On close or timeout the body is cut short and the shorter body fails the test's
        // comparison.
        while (m_input.size() < length)
            if (!receive())
                break;
        response.body = m_input.left(length);
        // Only the announced length is consumed, so a wrong Content-Length shifts every later
        // answer on this connection.
        m_input.remove(0, length);
        return response;
    }

    // Whether the farm has closed the connection, with nothing more sent.
    bool closed() { return m_input.isEmpty() && !receive(); }

private:
    // Returns false both when the farm has closed (0) and when recv fails, including the
    // SO_RCVTIMEO timeout.
    bool receive()
    {
        char buffer[16 * 1024];
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (n > 0)
            m_input.append(buffer, n);
        return n > 0;
    }

    int m_fd;
    QByteArray m_input;
};

QByteArray request(const QByteArray& method, const QByteArray& target,
                   const QByteArray& headers = {}, const QByteArray& version = "HTTP/1.1")
{
    QByteArray bytes = method + ' ' + target + ' ' + version + "\r\nHost: 127.0.0.1\r\n" + headers;
    // A POST always carries the three bytes "a=1", matching its Content-Length of 3.
    if (method == "POST")
        bytes += "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 3\r\n\r\na=1";
    else
        bytes += "\r\n";
    return bytes;
}

class DemoSiteServing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_farm.addSite("127.0.0.1", m_dir.path());
        m_farm.addSite("www.testsite.example", m_dir.path());
        QString error;
        ASSERT_TRUE(m_farm.listen(0, 0, &error)) << error.toStdString();
        // Filled after the start: the sitemap names the port.
        m_site = TestSite::generate(m_dir.path(),
                                    QStringLiteral("http://127.0.0.1:%1").arg(m_farm.port()), 60);
    }

    // Reads the generated file as the expected body; a missing file fails the check and yields an
    // empty array.
    QByteArray file(const QString& path) const
    {
        QFile file(m_dir.path() + path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        return file.readAll();
    }

    QString url(const char* scheme, const char* path) const
    {
        return QLatin1String(scheme) + QStringLiteral("://www.testsite.example") +
               QLatin1String(path);
    }

    // Declared before the farm, so the folder is created first and removed only after the farm has
    // been destroyed.
    QTemporaryDir m_dir;
    DemoServer m_farm;
    TestSite m_site;
};

TEST_F(DemoSiteServing, AnswersRequestAfterRequestOnOneConnection)
{
    // Links leading out of the folder are refused, links within it followed.
    ASSERT_TRUE(QFile::link(QStringLiteral("/etc"), m_dir.filePath(QStringLiteral("nach-aussen"))));
    ASSERT_TRUE(QFile::link(m_dir.filePath(QStringLiteral("robots.txt")),
                            m_dir.filePath(QStringLiteral("verweis.txt"))));
    struct Case
    {
        const char* method;
        const char* target;
        int status;
        const char* header; // a header line the answer has, or nullptr
        const char* file;   // the file the body is, or nullptr
    };
    const Case cases[] = {
        {"GET", "/", 200, "Content-Type: text/html; charset=utf-8", "/index.html"},
        {"GET", "/bereich-2/", 200, "Content-Type: text/html; charset=utf-8",
         "/bereich-2/index.html"},
        {"GET", "/bereich-2/seite-3.html?zeige=alles", 200, nullptr, "/bereich-2/seite-3.html"},
        {"GET", "/robots.txt", 200, "Content-Type: text/plain; charset=utf-8", "/robots.txt"},
        {"GET", "/sitemap.xml.gz", 200, "Content-Type: application/gzip", "/sitemap.xml.gz"},
        {"GET", "/downloads/preisliste.pdf", 200, "Content-Type: application/pdf",
         "/downloads/preisliste.pdf"},
        {"HEAD", "/robots.txt", 200, "Content-Type: text/plain; charset=utf-8", nullptr},
        {"GET", "/verweis.txt", 200, nullptr, "/robots.txt"},
        {"GET", "/bereich-2", 301, "Location: /bereich-2/", nullptr},
        {"GET", "/alt/start.html", 301, "Location: /", nullptr},
        {"GET", "/alt/angebote.html", 302, "Location: /bereich-4/", nullptr},
        {"GET", "/fehlt/alte-preise.html", 404, "Connection: keep-alive", nullptr},
        {"GET", "/intern/../../etc/hostname", 404, nullptr, nullptr},
        {"GET", "/%2e%2e/%2E%2E/etc/hostname", 404, nullptr, nullptr},
        {"GET", "/.umleitungen", 404, nullptr, nullptr},
        {"GET", "/nach-aussen/hostname", 404, nullptr, nullptr},
        {"POST", "/", 405, "Allow: GET, HEAD", nullptr},
        // The farm as the proxy in front of the site.
        {"GET", "http://www.testsite.example/robots.txt", 200, nullptr, "/robots.txt"},
        {"GET", "http://WWW.TESTSITE.EXAMPLE:8080/alt/start.html", 301, "Location: /", nullptr},
    };
    // All cases share one connection, so each answer, errors and redirects included, must have an
    // exact length and keep the connection open.
    Connection connection(m_farm.port());
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.method) + ' ' + test.target);
        connection.send(request(test.method, test.target));
        // A HEAD request is read without a body, since its Content-Length describes the file.
        const Response response = connection.next(QByteArrayView(test.method) == "HEAD");
        EXPECT_EQ(response.status, test.status) << response.head.toStdString();
        EXPECT_TRUE(response.has("Connection: keep-alive"));
        if (test.header) {
            EXPECT_TRUE(response.has(test.header)) << response.head.toStdString();
        }
        if (test.file) {
            EXPECT_TRUE(response.body == file(QLatin1String(test.file)));
        }
    }
}

// The four requests go out in one write; the third asks to close, so the fourth must never be
// answered.
TEST_F(DemoSiteServing, PipelinedRequestsAreAnsweredInOrderAndCloseIsHonoured)
{
    Connection connection(m_farm.port());
    connection.send(request("GET", "/") + request("HEAD", "/robots.txt") +
                    request("GET", "/sitemap.xml.gz", "Connection: close\r\n") +
                    request("GET", "/robots.txt"));
    EXPECT_TRUE(connection.next().body == file(QStringLiteral("/index.html")));
    // The HEAD answer announces the full size of robots.txt although it carries no body.
    const Response head = connection.next(true);
    EXPECT_EQ(head.header("Content-Length"),
              QByteArray::number(file(QStringLiteral("/robots.txt")).size()));
    const Response last = connection.next();
    EXPECT_TRUE(last.body == file(QStringLiteral("/sitemap.xml.gz")));
    EXPECT_TRUE(last.has("Connection: close"));
    EXPECT_TRUE(connection.closed());

    struct Case
    {
        const char* version;
        const char* headers;
        bool kept;
    };
    // HTTP/1.1 keeps the connection unless asked to close, in any letter case; HTTP/1.0 closes it
    // unless asked to keep it alive.
    for (const Case& test :
         {Case{"HTTP/1.1", "", true}, Case{"HTTP/1.1", "Connection: Close\r\n", false},
          Case{"HTTP/1.0", "", false}, Case{"HTTP/1.0", "Connection: Keep-Alive\r\n", true}}) {
        SCOPED_TRACE(std::string(test.version) + ' ' + test.headers);
        Connection one(m_farm.port());
        one.send(request("GET", "/robots.txt", test.headers, test.version));
        EXPECT_EQ(one.next().status, 200);
        if (test.kept) {
            // The follow-up request carries no connection header; only its status is checked.
            one.send(request("GET", "/robots.txt", {}, test.version));
            EXPECT_EQ(one.next().status, 200);
        } else {
            EXPECT_TRUE(one.closed());
        }
    }
}

// An unchanged file answers 304 to its ETag or its date, a changed one does not.
TEST_F(DemoSiteServing, ConditionalRequestsAnswer304WhileTheFileIsUnchanged)
{
    // changeThree reports the paths it changed; the page below is taken as one it leaves alone.
    const QStringList changed = m_site.changeThree(m_dir.path());
    ASSERT_EQ(changed.size(), 3);
    const QByteArray unchanged = "/bereich-1/seite-1.html";
    Connection connection(m_farm.port());
    QByteArray etag;
    QByteArray date;
    const auto ask = [&](const QByteArray& path, const QByteArray& headers) {
        connection.send(request("GET", path, headers));
        return connection.next();
    };
    const Response first = ask(unchanged, {});
    etag = first.header("ETag");
    date = first.header("Last-Modified");
    ASSERT_TRUE(etag.startsWith('"')) << first.head.toStdString();
    // The exact date shows the generated files carry a fixed modification time.
    EXPECT_EQ(date, "Mon, 05 Jan 2026 10:00:00 GMT");

    struct Case
    {
        QByteArray headers;
        int status;
    };
    // A weak W/ tag and "*" both match; a later date still counts as unchanged, an earlier or
    // unreadable one does not.
    const Case cases[] = {
        {"If-None-Match: " + etag + "\r\n", 304},
        {"If-None-Match: \"anders\", W/" + etag + "\r\n", 304},
        {"If-None-Match: *\r\n", 304},
        {"If-None-Match: \"anders\"\r\n", 200},
        {"If-Modified-Since: " + date + "\r\n", 304},
        {"If-Modified-Since: Tue, 06 Jan 2026 08:00:00 GMT\r\n", 304},
        {"If-Modified-Since: Sun, 04 Jan 2026 10:00:00 GMT\r\n", 200},
        {"If-Modified-Since: gestern\r\n", 200},
        // The ETag decides where both are sent.
        {"If-None-Match: \"anders\"\r\nIf-Modified-Since: " + date + "\r\n", 200},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.headers.toStdString());
        const Response response = ask(unchanged, test.headers);
        EXPECT_EQ(response.status, test.status);
        // The ETag is sent with a 304 too, and only a 304 comes without a body.
        EXPECT_EQ(response.header("ETag"), etag);
        EXPECT_EQ(response.body.isEmpty(), test.status == 304);
    }

    // What the first crawl kept of a changed page no longer fits it.
    for (const QString& path : changed) {
        SCOPED_TRACE(path.toStdString());
        const Response now = ask(path.toUtf8(), {});
        EXPECT_TRUE(now.body.contains(" (neu)</title>"));
        EXPECT_EQ(now.header("Last-Modified"), "Mon, 09 Feb 2026 16:30:00 GMT");
        // A changed page has a later Last-Modified, so the first crawl's date now gets a full
        // answer, while its new ETag gets 304.
        EXPECT_EQ(ask(path.toUtf8(), "If-Modified-Since: " + date + "\r\n").status, 200);
        EXPECT_EQ(ask(path.toUtf8(), "If-None-Match: " + now.header("ETag") + "\r\n").status, 304);
    }
}

// The crawl's own client, through the farm as proxy: plain, and in a tunnel with TLS.
TEST_F(DemoSiteServing, ProxyAndTunnelKeepTheirConnection)
{
    // The farm is the proxy for both schemes; for https its authority must be trusted for the
    // tunnel's certificate.
    const pelvaro::submit::ConnectionSettings settings = pelvaro::test::throughFarm(m_farm);
    for (const char* scheme : {"http", "https"}) {
        SCOPED_TRACE(scheme);
        KeepAliveExchange exchange(settings, "Pelvaro-Test", 1024 * 1024);
        // The second field carries an ETag to send, as the 304 check below shows.
        const KeepAliveExchange::Answer start = exchange.get({url(scheme, "/"), {}, {}});
        ASSERT_TRUE(start.answered) << start.failure.toStdString();
        EXPECT_EQ(start.status, 200);
        EXPECT_TRUE(start.body == file(QStringLiteral("/index.html")));
        const KeepAliveExchange::Answer sitemap =
            exchange.get({url(scheme, "/sitemap.xml.gz"), {}, {}});
        EXPECT_TRUE(sitemap.body == file(QStringLiteral("/sitemap.xml.gz")));
        EXPECT_EQ(exchange.get({url(scheme, "/fehlt/alte-preise.html"), {}, {}}).status, 404);
        // The header is looked up in lower case, so the client's lookup does not depend on how the
        // farm writes it.
        EXPECT_EQ(exchange.get({url(scheme, "/alt/angebote.html"), {}, {}}).header("location"),
                  "/bereich-4/");
        EXPECT_EQ(exchange.get({url(scheme, "/"), start.header("etag"), {}}).status, 304);
        // All five requests, over https inside one tunnel, used a single connection.
        EXPECT_EQ(exchange.connectionsOpened(), 1);
    }

    // Other hosts still get the services' answers.
    Connection service(m_farm.port());
    // An HTTP/1.0 request without Keep-Alive, so the farm closes after its answer.
    service.send("GET http://probedeck.example/servlet/AddUrl?s=1 HTTP/1.0\r\n"
                 "Host: probedeck.example\r\n\r\n");
    const Response thanks = service.next();
    EXPECT_TRUE(thanks.head.startsWith("HTTP/1.0 200 OK")) << thanks.head.toStdString();
    EXPECT_TRUE(thanks.body.contains("Vielen Dank"));
    EXPECT_TRUE(service.closed());
}

TEST(DemoSiteCommand, RejectsSitesItCannotServe)
{
    const QString folder = pelvaro::test::TestDirs::root();
    // The host without '=', an empty host, an empty folder and a folder that does not exist must
    // all be refused the same way.
    const QStringList values = {QStringLiteral("www.site.example"), QStringLiteral("=") + folder,
                                QStringLiteral("www.site.example="),
                                QStringLiteral("www.site.example=/gibt/es/nicht")};
    for (const QString& value : values) {
        SCOPED_TRACE(value.toStdString());
        QString outText;
        QString errText;
        QTextStream out(&outText);
        QTextStream err(&errText);
        // Each refused value ends the command with 1 before it prints anything to its output.
        EXPECT_EQ(DemoServer::runCommand({QStringLiteral("--port"), QStringLiteral("0"),
                                          QStringLiteral("--site"), value},
                                         out, err),
                  1);
        EXPECT_TRUE(errText.contains(QStringLiteral("--site erwartet HOST=ORDNER")))
            << errText.toStdString();
        EXPECT_TRUE(outText.isEmpty());
    }
}

// The command names each site it serves; the host is matched in any case and on any port.
TEST(DemoSiteCommand, ServesTheNamedHostFromItsFolder)
{
    QTemporaryDir folder;
    QFile page(folder.filePath(QStringLiteral("index.html")));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<p>Hallo</p>\n");
    page.close();
    QProcess farm;
    farm.setProcessEnvironment(pelvaro::test::testEnvironment());
    // The site is named with mixed case and a port to show both are ignored when requests are
    // matched.
    farm.start(pelvaro::test::binaryDir() + QStringLiteral("/pelvaro-cli"),
               {QStringLiteral("demo-server"), QStringLiteral("--port"), QStringLiteral("0"),
                QStringLiteral("--site"),
                QStringLiteral("WWW.Meine-Site.example:8080=") + folder.path()});
    QStringList lines;
    // Each wait allows ten seconds for more output and stops after three lines.
    while (lines.size() < 3 && farm.waitForReadyRead(10000)) {
        while (farm.canReadLine())
            lines << QString::fromUtf8(farm.readLine()).trimmed();
    }
    ASSERT_EQ(lines.size(), 3) << farm.readAllStandardError().toStdString();
    // The third line names the host in lower case and without its port.
    EXPECT_EQ(lines.at(2), QStringLiteral("Die Site www.meine-site.example kommt aus %1.")
                               .arg(QDir::toNativeSeparators(folder.path())));
    // The port the system chose is read from the end of the first line, after its last colon.
    const quint16 port = quint16(lines.at(0).section(QLatin1Char(':'), -1).toUInt());
    Connection connection(port);
    connection.send("GET http://www.meine-site.example/ HTTP/1.1\r\n"
                    "Host: www.meine-site.example\r\n\r\n");
    const Response answer = connection.next();
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, "<p>Hallo</p>\n");
    // terminate() sends SIGTERM, and exit code 0 is expected, so the command must end normally on
    // it.
    farm.terminate();
    EXPECT_TRUE(farm.waitForFinished(10000));
    EXPECT_EQ(farm.exitCode(), 0);
}

} // namespace
