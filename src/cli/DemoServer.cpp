/*
 * Runs the loopback demo farm of search services on its own thread and the demo-server command
 * that starts and stops it. listen() creates the listening socket, a wake eventfd and a
 * certificate authority, then serve() polls every DemoConnection and hands each complete request
 * to FarmServices. FarmServices answers requests for sites added with addSite from those sites
 * without delay. Every other request goes through answerFor in a fixed order: update files, the
 * IndexNow endpoint, key files, then a hash-chosen outcome. close() wakes the thread through the
 * eventfd and joins it before the descriptors and TLS state are freed, so it must precede any
 * reuse.
 */
#include "cli/DemoServer.h"

#include "base/Error.h"
#include "base/SystemError.h"
#include "cli/CliCommand.h"
#include "cli/DemoConnection.h"
#include "cli/DemoUpdateFiles.h"
#include "cli/InterruptWatch.h"
#include "submit/HttpRequestParser.h"
#include "submit/IndexNowKey.h"
#include "submit/OpenSslHandles.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QStringDecoder>
#include <QTextStream>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace pelvaro::cli {

namespace {

using Clock = std::chrono::steady_clock;

// Cap on open connections; once reached, the listening socket is polled for nothing until one
// finishes.
constexpr std::size_t MaxConnections = 1000;
// One hour; bounds both the --delay option and every poll timeout.
constexpr int MaxDelayMs = 3600 * 1000;
using Request = submit::HttpRequestParser::Request;

// One answer of the farm. `delayed` marks service answers that wait the configured delay, as
// opposed to protocol errors and update files, which go out at once.
struct Answer
{
    int status = 400;
    bool delayed = false; // a service answer, as opposed to a protocol error
    QByteArray bytes;
    QString logLine;
};

// Request bytes are shown as Windows-1252. When Qt offers no such decoder, Latin-1 is used, which
// maps every byte to one character and so never fails.
QString fromWindows1252(const QByteArray& bytes)
{
    QStringDecoder decoder("windows-1252");
    if (!decoder.isValid())
        return QString::fromLatin1(bytes);
    return decoder.decode(bytes);
}

// For the console: what arrived, readable on one line.
QString printable(const QByteArray& bytes)
{
    // Only the first 200 bytes are shown, so a huge target cannot flood the console; control
    // characters and DEL become '?' so the line stays one line.
    QString text = fromWindows1252(bytes.left(200));
    for (QChar& c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char('?');
    }
    return text;
}

// The console's line for an answered request.
QString logLineFor(const Request& request, int status)
{
    // For example, "GET /anmelden?x=1 200".
    return QStringLiteral("%1 %2 %3")
        .arg(QString::fromLatin1(request.method), printable(request.target),
             QString::number(status));
}

QString escapeHtml(const QString& text)
{
    // Every piece of request text is passed through here before it enters HTML, because page()
    // inserts its body unescaped.
    return text.toHtmlEscaped();
}

QList<std::pair<QString, QString>> fields(const QByteArray& data)
{
    // Form or query fields split on '&' and the first '='. Nothing is percent-decoded, so fields
    // are shown exactly as sent. For example, "a=1&&b" gives ("a","1") and ("b",""); the empty
    // piece between the two ampersands is skipped.
    QList<std::pair<QString, QString>> result;
    for (const QByteArray& pair : data.split('&')) {
        if (pair.isEmpty())
            continue;
        const qsizetype equals = pair.indexOf('=');
        if (equals < 0)
            result.append({fromWindows1252(pair), QString()});
        else
            result.append(
                {fromWindows1252(pair.left(equals)), fromWindows1252(pair.mid(equals + 1))});
    }
    return result;
}

QByteArray page(const QString& title, const QString& body)
{
    // The title is escaped here, but `body` is inserted as it is, so callers escape what they put
    // into it.
    const QString html = QStringLiteral("<!DOCTYPE html>\r\n"
                                        "<html lang=\"de\">\r\n"
                                        "<head>\r\n"
                                        "<meta charset=\"utf-8\">\r\n"
                                        "<title>%1</title>\r\n"
                                        "</head>\r\n"
                                        "<body>\r\n"
                                        "<h1>%1</h1>\r\n"
                                        "%2"
                                        "</body>\r\n"
                                        "</html>\r\n")
                             .arg(escapeHtml(title), body);
    return html.toUtf8();
}

QByteArray message(int status, const QByteArray& reason, const QByteArray& extraHeaders,
                   const QByteArray& body,
                   const QByteArray& contentType = "text/html; charset=utf-8")
{
    // Every answer is HTTP/1.0 with "Connection: close"; the farm's own answers never keep a
    // connection open.
    QByteArray bytes = "HTTP/1.0 " + QByteArray::number(status) + ' ' + reason + "\r\n";
    bytes += "Server: Pelvaro-Demo-Suchdienst\r\n";
    bytes += extraHeaders;
    // Content-Type is only sent with a body. Content-Length is always sent, including 0 for a
    // redirect.
    if (!body.isEmpty())
        bytes += "Content-Type: " + contentType + "\r\n";
    bytes += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    bytes += "Connection: close\r\n\r\n";
    return bytes + body;
}

QByteArray thankYouPage(const Request& request)
{
    // The page echoes the request back: host, method, path and every field received.
    const QString host = escapeHtml(fromWindows1252(request.host));
    // Query fields count for every method, but body fields only for POST, so a GET with a body
    // shows just its query.
    const QList<std::pair<QString, QString>> received =
        fields(request.query) + fields(request.method == "POST" ? request.body : QByteArray());
    QString body = QStringLiteral("<p>Der Suchdienst <b>%1</b> hat Ihre Anmeldung erhalten "
                                  "(%2 %3).</p>\r\n")
                       .arg(host, QString::fromLatin1(request.method),
                            escapeHtml(fromWindows1252(request.path)));
    if (received.isEmpty()) {
        body += QStringLiteral("<p>Es wurden keine Felder übermittelt.</p>\r\n");
    } else {
        body += QStringLiteral("<table border=\"1\">\r\n<tr><th>Feld</th><th>Wert</th></tr>\r\n");
        for (const auto& [name, value] : received) {
            body += QStringLiteral("<tr><td>%1</td><td>%2</td></tr>\r\n")
                        .arg(escapeHtml(name), escapeHtml(value));
        }
        body += QStringLiteral("</table>\r\n");
    }
    body += QStringLiteral("<p>Ihre Seite wird in den nächsten Tagen geprüft und aufgenommen."
                           "</p>\r\n");
    return page(QStringLiteral("Vielen Dank für Ihre Anmeldung!"), body);
}

// Host and port the client addressed: the update pages name their files there. A Host
// header names no port when the client leaves the default out, so the port the server
// listens on fills it in.
QByteArray authority(const Request& request, quint16 ownPort)
{
    if (request.target.startsWith("http://")) {
        const QByteArray rest = request.target.mid(7);
        const qsizetype slash = rest.indexOf('/');
        return slash < 0 ? rest : rest.left(slash);
    }
    // The Host header wins over the parsed host. A port is added only when the farm's own port is
    // known; responseFor passes 0 and so leaves the host as it came.
    QByteArray host = request.header("Host");
    if (host.isEmpty())
        host = request.host;
    if (ownPort != 0 && !host.contains(':'))
        host += ':' + QByteArray::number(ownPort);
    return host;
}

// The farm's IndexNow endpoint: POST /indexnow on any host. A host named
// "indexnow-<status>..." answers with that status (429 with "Retry-After: 120", or without
// it when the name also holds "ohne-wartezeit"), so every outcome can be tried; any other
// host checks the body as the real endpoints do.
std::optional<Answer> indexNowAnswer(const Request& request)
{
    // Only the path decides; the method is checked further on, so a GET here gets 400 from the
    // body check.
    if (request.path != "/indexnow")
        return std::nullopt;
    struct Status
    {
        int code;
        const char* reason;
        const char* text;
    };
    // The only statuses the endpoint gives; statusOf dereferences its search without a check,
    // which holds because `code` only ever takes one of these values.
    static const Status statuses[] = {
        {200, "OK", "Die Adressen wurden übernommen."},
        {202, "Accepted", "Die Adressen wurden angenommen; der Schlüssel wird noch geprüft."},
        {400, "Bad Request", "Die Anfrage ist ungültig."},
        {403, "Forbidden", "Der Schlüssel passt nicht zur Schlüsseldatei der Site."},
        {422, "Unprocessable Entity",
         "Die Adressen gehören nicht zum Host, oder der Schlüssel hat die falsche Form."},
        {429, "Too Many Requests", "Zu viele Anfragen; bitte später noch einmal."},
    };
    const auto statusOf = [](int code) {
        return *std::find_if(std::begin(statuses), std::end(statuses),
                             [code](const Status& status) { return status.code == code; });
    };

    int code = 200;
    const QByteArray host = request.host.toLower();
    // The three characters after "indexnow-" name the status. For "indexnow-429.example", mid(9,
    // 3) is "429", giving 429. Requiring size 12 ensures those three characters exist. A number
    // not in the table, or no number at all (toInt gives 0), leaves 200, and such a host skips the
    // body check entirely.
    if (host.startsWith("indexnow-") && host.size() >= 12) {
        const int asked = host.mid(9, 3).toInt();
        if (std::any_of(std::begin(statuses), std::end(statuses),
                        [asked](const Status& status) { return status.code == asked; }))
            code = asked;
    } else {
        QJsonParseError error;
        const QJsonDocument json = QJsonDocument::fromJson(request.body, &error);
        const QJsonObject object = json.object();
        const QString site = object.value(QStringLiteral("host")).toString();
        const QJsonArray urls = object.value(QStringLiteral("urlList")).toArray();
        // The checks in order: a POST with a JSON object naming a host and a non-empty urlList
        // (else 400), a well-formed key (else 422), and every URL on that host, ignoring case
        // (else 422).
        if (request.method != "POST" || error.error != QJsonParseError::NoError ||
            !json.isObject() || site.isEmpty() || urls.isEmpty()) {
            code = 400;
        } else if (!submit::IndexNowKey::isValid(object.value(QStringLiteral("key")).toString())) {
            code = 422;
        } else if (std::any_of(urls.begin(), urls.end(), [&site](const QJsonValue& url) {
                       return QUrl(url.toString()).host().compare(site, Qt::CaseInsensitive) != 0;
                   })) {
            code = 422;
        }
    }
    const Status status = statusOf(code);
    QByteArray headers;
    // 429 carries Retry-After unless the host name holds "ohne-wartezeit", so both ways of being
    // told to wait can be tried.
    if (code == 429 && !host.contains("ohne-wartezeit"))
        headers = "Retry-After: 120\r\n";
    Answer result;
    result.status = code;
    // Treated as a service answer, so it waits the configured delay like the other services.
    result.delayed = true;
    result.bytes =
        message(code, status.reason, headers, QByteArray(status.text), "text/plain; charset=utf-8");
    result.logLine = logLineFor(request, code);
    return result;
}

// The farm plays the user's site too: "GET /<key>.txt" on any host serves that key, as a
// site with its key file in place does. A host whose name holds "ohne-schluessel" has no
// key file (404), one with "falscher-schluessel" serves another key, so a failing check can
// be tried as well.
std::optional<Answer> keyFileAnswer(const Request& request)
{
    // Only GET of a single ".txt" file qualifies. Anything else, or a name that is not a valid
    // key, falls through to the general service answers.
    if (request.method != "GET" || !request.path.startsWith('/') || !request.path.endsWith(".txt"))
        return std::nullopt;
    // Strips the leading '/' and the trailing ".txt": for "/abc.txt" (size 8), mid(1, 3) is "abc".
    const QString key = QString::fromLatin1(request.path.mid(1, request.path.size() - 5));
    if (!submit::IndexNowKey::isValid(key))
        return std::nullopt;
    const QByteArray host = request.host.toLower();
    Answer result;
    result.delayed = true;
    if (host.contains("ohne-schluessel")) {
        result.status = 404;
        result.bytes = message(404, "Not Found", {}, "Keine solche Datei.", "text/plain");
    } else {
        result.status = 200;
        // A host with "falscher-schluessel" serves a fixed other text instead of the requested
        // key, so the key comparison fails.
        const QByteArray served = host.contains("falscher-schluessel")
                                      ? QByteArray("ein-anderer-Schluessel")
                                      : key.toLatin1();
        result.bytes = message(200, "OK", {}, served + '\n', "text/plain");
    }
    result.logLine = logLineFor(request, result.status);
    return result;
}

Answer answerFor(const QByteArray& raw, quint16 ownPort, bool secure)
{
    Answer result;
    Request parsed;
    // A HEAD request is answered like malformed bytes, with a 400. The log line then uses only the
    // first line of what arrived, or "(leer)" when nothing did.
    const bool complete = submit::HttpRequestParser::parse(raw, parsed) ==
                          submit::HttpRequestParser::Status::Complete;
    const Request* request = complete && parsed.method != "HEAD" ? &parsed : nullptr;
    if (!request) {
        const QByteArray firstLine = raw.left(raw.indexOf('\n')).trimmed();
        result.status = 400;
        result.bytes =
            message(400, "Bad Request", {},
                    page(QStringLiteral("Ungültige Anfrage"),
                         QStringLiteral("<p>Die Demo-Suchdienste verstehen nur GET und POST nach "
                                        "HTTP/1.0, direkt oder über den Proxy.</p>\r\n")));
        result.logLine = QStringLiteral("%1 400").arg(firstLine.isEmpty() ? QStringLiteral("(leer)")
                                                                          : printable(firstLine));
        return result;
    }

    // The product server's update files are answered at once, without a service's delay.
    if (const std::optional<DemoUpdateFiles::File> file =
            DemoUpdateFiles::find(authority(*request, ownPort), request->path)) {
        result.status = file->status;
        result.bytes = message(file->status, file->reason, {}, file->body, file->contentType);
        result.logLine = logLineFor(*request, result.status);
        return result;
    }

    if (std::optional<Answer> indexNow = indexNowAnswer(*request))
        return *indexNow;
    if (std::optional<Answer> keyFile = keyFileAnswer(*request))
        return *keyFile;

    const QString host = escapeHtml(fromWindows1252(request->host));
    const QString path = escapeHtml(fromWindows1252(request->path));
    result.delayed = true;
    // The outcome depends only on host plus path, so repeating a request to one service always
    // gives the same status.
    switch (DemoServer::outcomeFor(request->host + request->path)) {
    case DemoServer::Outcome::Accepted:
        result.status = 200;
        result.bytes = message(200, "OK", {}, thankYouPage(*request));
        break;
    // Without a host, the Location is a path only. With one, the scheme follows whether the
    // request came through a tunnel.
    case DemoServer::Outcome::Redirected: {
        // Many services sent their thank-you page from another address.
        const QByteArray location =
            (request->host.isEmpty() ? QByteArray()
                                     : (secure ? "https://" : "http://") + request->host) +
            "/anmeldung-erhalten.html";
        result.status = 302;
        result.bytes = message(302, "Found", "Location: " + location + "\r\n", {});
        break;
    }
    case DemoServer::Outcome::NotFound:
        result.status = 404;
        result.bytes =
            message(404, "Not Found", {},
                    page(QStringLiteral("Seite nicht gefunden"),
                         QStringLiteral("<p>Die Seite %1 gibt es bei %2 nicht (mehr).</p>\r\n")
                             .arg(path, host)));
        break;
    case DemoServer::Outcome::ServerError:
        result.status = 500;
        result.bytes = message(
            500, "Internal Server Error", {},
            page(QStringLiteral("Interner Serverfehler"),
                 QStringLiteral("<p>Der Suchdienst %1 kann Anmeldungen gerade nicht "
                                "bearbeiten. Bitte versuchen Sie es später noch einmal.</p>\r\n")
                     .arg(host)));
        break;
    }
    result.logLine = logLineFor(*request, result.status);
    return result;
}

// Turns an errno value into the message that fail() in listen shows.
QString systemError(int error)
{
    return base::SystemError::text(error);
}

} // namespace

// The farm's certificate authority and the certificates it has made, one per host.
struct DemoServer::Tls
{
    // Server context shared by every tunnelled connection; each connection gets its own
    // certificate on top of it.
    ssl::SslContext context;
    // One key pair signs and serves everything: the authority and each host certificate use it as
    // their public key, and the context holds it as the private key.
    ssl::Key key; // the authority's and every certificate's key
    ssl::Certificate authority;
    // Certificates already made, by host name. A failed make leaves a null entry, which is tried
    // again on the next tunnel for that host.
    std::map<QByteArray, ssl::Certificate> certificates;

    bool start();
    // A certificate for `host` (an authority's when empty), valid from yesterday for a year.
    ssl::Certificate make(const QByteArray& host) const;
    // A connection's TLS for `host`, or null when no certificate could be made.
    ssl::Ssl accept(int fd, const QByteArray& host);

private:
    // Adds one X509v3 extension from its text form; false when OpenSSL cannot build it from
    // `value`.
    static bool extend(X509* certificate, X509* issuer, int nid, const QByteArray& value);
};

bool DemoServer::Tls::extend(X509* certificate, X509* issuer, int nid, const QByteArray& value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // No configuration database, and the issuer is set so extensions that refer to the issuer can
    // be built.
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    const ssl::Extension extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value.constData()));
    if (!extension)
        return false;
    X509_add_ext(certificate, extension.get(), -1);
    return true;
}

ssl::Certificate DemoServer::Tls::make(const QByteArray& host) const
{
    // Static and atomic: serials keep rising across all certificates of the process, so no two
    // made in one run share one.
    static std::atomic<long> serial{1};
    ssl::Certificate certificate(X509_new());
    X509* const made = certificate.get();
    // Version value 2 means an X.509 v3 certificate, which the extensions require.
    X509_set_version(made, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(made), serial++);
    // Valid from one day back, so a client clock running slightly behind still accepts it.
    X509_gmtime_adj(X509_getm_notBefore(made), -24 * 3600);
    X509_gmtime_adj(X509_getm_notAfter(made), 365 * 24 * 3600);
    X509_set_pubkey(made, key.get());
    const QByteArray commonName = host.isEmpty() ? "Pelvaro Demo-Suchdienste CA" : host;
    X509_NAME* name = X509_get_subject_name(made);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName.constData()), -1,
                               -1, 0);
    // With an empty host the certificate is self-signed, becoming the authority; otherwise its
    // issuer is the authority's subject.
    X509* issuer = host.isEmpty() ? made : authority.get();
    X509_set_issuer_name(made, X509_get_subject_name(issuer));
    unsigned char address[16];
    const bool numeric = ::inet_pton(AF_INET, host.constData(), address) == 1;
    const bool ok =
        host.isEmpty()
            ? extend(made, issuer, NID_basic_constraints, "critical,CA:TRUE") &&
                  extend(made, issuer, NID_key_usage, "critical,keyCertSign,cRLSign")
            : extend(made, issuer, NID_basic_constraints, "critical,CA:FALSE") &&
                  extend(made, issuer, NID_subject_alt_name, (numeric ? "IP:" : "DNS:") + host);
    // A null certificate means failure, which accept() turns into no tunnel.
    if (!ok || X509_sign(made, key.get(), EVP_sha256()) <= 0)
        return nullptr;
    return certificate;
}

bool DemoServer::Tls::start()
{
    // The authority can only be made once the key exists, since make() needs it.
    key.reset(EVP_EC_gen("P-256"));
    if (key)
        authority = make({});
    context.reset(SSL_CTX_new(TLS_server_method()));
    if (!authority || !context)
        return false;
    // TLS 1.2 or newer only.
    SSL_CTX_set_min_proto_version(context.get(), TLS1_2_VERSION);
    // A client that closes without a TLS close message counts as an ordinary end rather than an
    // error.
    SSL_CTX_set_options(context.get(), SSL_OP_IGNORE_UNEXPECTED_EOF);
    // The authority goes into the chain, so it is sent along with each host certificate.
    return SSL_CTX_use_PrivateKey(context.get(), key.get()) == 1 &&
           SSL_CTX_add1_chain_cert(context.get(), authority.get()) == 1;
}

ssl::Ssl DemoServer::Tls::accept(int fd, const QByteArray& host)
{
    // operator[] inserts an empty entry for a new host, which the next line fills.
    ssl::Certificate& certificate = certificates[host];
    if (!certificate)
        certificate = make(host);
    if (!certificate)
        return nullptr;
    // The connection uses the shared context's key plus the host's certificate, and reads and
    // writes the connection's socket.
    ssl::Ssl connection(SSL_new(context.get()));
    if (connection && SSL_use_certificate(connection.get(), certificate.get()) == 1 &&
        SSL_set_fd(connection.get(), fd) == 1)
        return connection;
    return nullptr;
}

namespace {

// The farm as its connections see it, on the server's thread.
class FarmServices final : public DemoConnection::Farm
{
public:
    // Holds references to the server's TLS state, logger and site list. These are used on the
    // server thread for as long as serve() runs.
    FarmServices(DemoServer::Tls& tls, quint16 port, int delayMs,
                 const std::function<void(const QString&)>& logger,
                 const std::vector<DemoSite>& sites)
        : m_tls(tls), m_port(port), m_delay(delayMs), m_logger(logger), m_sites(sites)
    {
    }

    DemoConnection::Reply answer(const QByteArray& request, bool secure) override
    {
        Request parsed;
        // A complete request whose host matches a site added with --site is answered by that site.
        // Such answers never wait for the delay, and they may keep the connection open.
        if (submit::HttpRequestParser::parse(request, parsed) ==
            submit::HttpRequestParser::Status::Complete) {
            const auto site =
                std::find_if(m_sites.begin(), m_sites.end(), [&parsed](const DemoSite& candidate) {
                    return candidate.host() == parsed.host;
                });
            if (site != m_sites.end()) {
                const bool keepAlive = DemoSite::keepsAlive(parsed);
                DemoSite::Answer result = site->answer(parsed, keepAlive);
                return {std::move(result.bytes), logLineFor(parsed, result.status),
                        std::chrono::milliseconds::zero(), keepAlive};
            }
        }
        // Every other request, and bytes that form no complete request, get the farm's answers.
        // These never keep the connection open, since keepOpen keeps its default.
        Answer result = answerFor(request, m_port, secure);
        return {std::move(result.bytes), std::move(result.logLine),
                result.delayed ? m_delay : std::chrono::milliseconds::zero()};
    }
    ssl::Ssl tunnel(int fd, const QByteArray& host) override { return m_tls.accept(fd, host); }
    void log(const QString& line) override
    {
        if (m_logger)
            m_logger(line);
    }

private:
    DemoServer::Tls& m_tls;
    const quint16 m_port;
    const std::chrono::milliseconds m_delay;
    const std::function<void(const QString&)> m_logger;
    const std::vector<DemoSite>& m_sites;
};

using Connections = std::vector<std::unique_ptr<DemoConnection>>;

// Milliseconds until `wake` for poll(): -1 without one, never less than 0 or more than the
// longest delay.
int timeoutUntil(std::optional<Clock::time_point> wake, Clock::time_point now)
{
    // No due time means poll waits until an event arrives.
    if (!wake)
        return -1;
    // Rounded up, so poll does not wake just before the due time: 1.2 ms ahead gives 2. A time
    // already past gives 0, and anything beyond an hour gives 3,600,000.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*wake - now).count();
    return int(std::clamp<decltype(wait)>(wait, 0, MaxDelayMs));
}

std::optional<Clock::time_point> earliest(std::optional<Clock::time_point> a,
                                          std::optional<Clock::time_point> b)
{
    // Whichever is set when only one is; nothing when neither is.
    if (!a || !b)
        return a ? a : b;
    return std::min(*a, *b);
}

// Takes what waits in the backlog while there is room. Out of descriptors or memory,
// accepting pauses a moment instead of spinning on the same error.
void acceptWaiting(int listenFd, Connections& connections, DemoConnection::Farm& farm,
                   Clock::time_point& pausedUntil)
{
    // Accepts until the backlog is empty (EAGAIN ends the loop) or the cap is reached.
    while (connections.size() < MaxConnections) {
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
            connections.push_back(std::make_unique<DemoConnection>(fd, farm));
            continue;
        }
        // Out of descriptors or memory: serve() stops polling the listening socket for 100 ms. The
        // loop then ends, since such an errno is neither EINTR nor ECONNABORTED.
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
            pausedUntil = Clock::now() + std::chrono::milliseconds(100);
        // An interrupted call, or a client that left before being accepted, does not stop the
        // loop.
        if (errno == EINTR || errno == ECONNABORTED)
            continue;
        break;
    }
}

} // namespace

DemoServer::DemoServer() = default;

DemoServer::~DemoServer()
{
    close();
}

void DemoServer::setLogger(std::function<void(const QString&)> logger)
{
    m_logger = std::move(logger);
}

void DemoServer::addSite(const QByteArray& host, const QString& folder)
{
    m_sites.emplace_back(host, folder);
}

bool DemoServer::listen(quint16 port, int delayMs, QString* error)
{
    // Every failure closes what was opened so far, so the server is left as if listen had not been
    // called.
    const auto fail = [&](const QString& reason) {
        if (error) {
            *error = QStringLiteral("Die Demo-Suchdienste können nicht auf 127.0.0.1:%1 "
                                    "lauschen: %2")
                         .arg(port)
                         .arg(reason);
        }
        close();
        return false;
    };
    if (m_thread.joinable())
        return fail(QStringLiteral("Der Server läuft bereits."));

    // Out-of-range delays are clamped, for example -5 gives 0.
    m_delayMs = std::clamp(delayMs, 0, MaxDelayMs);
    // Packed before the first request, so a download is not kept waiting and a fault in the
    // packing shows at the start instead of as a failed download.
    try {
        DemoUpdateFiles::catalogueArchive();
    } catch (const Error& e) {
        return fail(e.message());
    }
    // Non-blocking, so acceptWaiting can drain the backlog without getting stuck on the last
    // accept.
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0)
        return fail(systemError(errno));
    const int on = 1;
    ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    // Loopback only: the farm cannot be reached from other machines.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(m_listenFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listenFd, SOMAXCONN) != 0)
        return fail(systemError(errno));
    socklen_t length = sizeof address;
    // Reads back the bound port, so port 0 gives the free port the system picked, and port()
    // reports it.
    if (::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return fail(systemError(errno));
    m_port = ntohs(address.sin_port);
    // Its only use is waking serve() out of poll, from close().
    m_wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_wakeFd < 0)
        return fail(systemError(errno));
    m_tls = std::make_unique<Tls>();
    if (!m_tls->start())
        return fail(QStringLiteral("Die Zertifizierungsstelle der Demo-Suchdienste kann nicht "
                                   "angelegt werden."));
    // The thread is started last, after everything serve() uses is in place.
    m_thread = std::thread(&DemoServer::serve, this);
    return true;
}

void DemoServer::close()
{
    if (m_thread.joinable()) {
        // Any write to the eventfd makes serve()'s first poll entry readable, and serve() returns
        // on that.
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t ignored = ::write(m_wakeFd, &one, sizeof one);
        m_thread.join();
    }
    // Closed descriptors are set to -1, so close() can be called again, from fail(), from the
    // destructor or from runCommand.
    for (int* fd : {&m_listenFd, &m_wakeFd}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    m_tls.reset();
}

QByteArray DemoServer::caCertificatePem() const
{
    // Empty before listen() succeeds and after close().
    if (!m_tls || !m_tls->authority)
        return {};
    // PEM text is written into a memory buffer and copied out before the buffer is freed.
    const ssl::Bio bio(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509(bio.get(), m_tls->authority.get());
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, qsizetype(size));
}

DemoServer::Outcome DemoServer::outcomeFor(const QByteArray& hostAndPath)
{
    // FNV-1a: the same answer for the same service in every run and on every machine, which
    // a seeded hash would not give.
    quint32 hash = 2166136261u;
    for (const char c : hostAndPath) {
        hash ^= quint8(c);
        hash *= 16777619u;
    }
    // Out of 100 buckets: 0-79 accepted, 80-87 redirected, 88-93 not found, 94-99 server error. A
    // hash of 1234567890 gives bucket 90, which is not found.
    const quint32 bucket = hash % 100;
    if (bucket < 80)
        return Outcome::Accepted;
    if (bucket < 88)
        return Outcome::Redirected;
    if (bucket < 94)
        return Outcome::NotFound;
    return Outcome::ServerError;
}

QByteArray DemoServer::responseFor(const QByteArray& request, bool secure)
{
    // Outside the server thread no port is known, so 0 leaves the Host header unchanged.
    return answerFor(request, 0, secure).bytes;
}

void DemoServer::serve()
{
    // Lives for the whole serve() loop; every connection holds a reference to it.
    FarmServices farm(*m_tls, m_port, m_delayMs, m_logger, m_sites);
    Connections connections;
    // Starts at the clock's epoch, so accepting is not paused at first.
    Clock::time_point acceptPausedUntil;
    std::vector<pollfd> polled;
    while (true) {
        const Clock::time_point now = Clock::now();
        // Out of descriptors, or flooded: let the backlog wait instead of spinning.
        const bool acceptPaused = now < acceptPausedUntil || connections.size() >= MaxConnections;
        std::optional<Clock::time_point> wake;
        if (now < acceptPausedUntil)
            wake = acceptPausedUntil;
        // The wake eventfd and the listening socket always take slots 0 and 1, so connection i is
        // polled at slot i + 2. The listening socket asks for no events while accepting is paused.
        polled.assign({{m_wakeFd, POLLIN, 0}, {m_listenFd, short(acceptPaused ? 0 : POLLIN), 0}});
        for (const std::unique_ptr<DemoConnection>& connection : connections) {
            polled.push_back({connection->fd(), connection->events(), 0});
            wake = earliest(wake, connection->due());
        }

        // A failed poll, other than an interrupted one, ends the thread. close() can still join
        // it.
        if (::poll(polled.data(), nfds_t(polled.size()), timeoutUntil(wake, now)) < 0 &&
            errno != EINTR)
            return;
        // A write from close(): the thread returns, and the connections close as the vector is
        // destroyed.
        if (polled[0].revents != 0)
            return;
        const Clock::time_point polledAt = Clock::now();
        // Every connection steps each round, also without events, so due times are checked. After
        // an interrupted poll, revents are all 0.
        for (std::size_t i = 0; i < connections.size(); ++i)
            connections[i]->step(polled[i + 2].revents, polledAt);
        // Finished connections are dropped before accepting, so their slots count as free again.
        std::erase_if(connections, [](const std::unique_ptr<DemoConnection>& connection) {
            return connection->done();
        });
        // New connections are only appended after stepping, so the slot indices above match this
        // round's poll.
        if (polled[1].revents & POLLIN)
            acceptWaiting(m_listenFd, connections, farm, acceptPausedUntil);
    }
}

namespace {

struct CommandOptions
{
    quint16 port = 8080;
    int delayMs = 0;
    bool verbose = false;
    // An empty value means the certificate is not written.
    QString caOut;                               // where the CA certificate goes; empty: nowhere
    QList<std::pair<QByteArray, QString>> sites; // host, folder
};

// "HOST=FOLDER" of --site: the host in lower case without a port, the folder as given;
// nothing when either is missing or the folder is none.
std::optional<std::pair<QByteArray, QString>> siteOption(const QString& value)
{
    // For "Example.org:8080=/srv/site" the host becomes "example.org" and the folder "/srv/site".
    const qsizetype equals = value.indexOf(QLatin1Char('='));
    QString host = value.left(std::max<qsizetype>(equals, 0)).trimmed().toLower();
    if (const qsizetype colon = host.lastIndexOf(QLatin1Char(':')); colon > 0)
        host.truncate(colon);
    const QString folder = value.mid(equals + 1);
    // A missing '=' or one at the start, an empty host or an empty folder, or a folder that is not
    // an existing directory, rejects the value.
    if (equals <= 0 || host.isEmpty() || folder.isEmpty() || !QFileInfo(folder).isDir())
        return std::nullopt;
    return std::pair{host.toUtf8(), folder};
}

// The options of demo-server from `arguments`; the status to end with instead when its help
// was asked for or they do not fit.
std::optional<int> readOptions(CliCommand& command, const QStringList& arguments,
                               CommandOptions& options)
{
    QCommandLineParser parser;
    const QCommandLineOption portOption(QStringLiteral("port"), QString(), QStringLiteral("P"));
    const QCommandLineOption delayOption(QStringLiteral("delay"), QString(), QStringLiteral("MS"));
    const QCommandLineOption verboseOption(QStringLiteral("verbose"));
    const QCommandLineOption caOutOption(QStringLiteral("ca-out"), QString(),
                                         QStringLiteral("DATEI.pem"));
    const QCommandLineOption siteOptionName(QStringLiteral("site"), QString(),
                                            QStringLiteral("HOST=ORDNER"));
    parser.addOptions({portOption, delayOption, verboseOption, caOutOption, siteOptionName});
    if (const std::optional<int> end =
            command.parse(parser, QStringLiteral("demo-server"), arguments, 0, 0))
        return end;

    bool ok = true;
    // toInt sets `ok`; without --port, ok stays true and the port is 8080. Port 0 is allowed and
    // lets the system choose one.
    const int port = parser.isSet(portOption) ? parser.value(portOption).toInt(&ok) : 8080;
    if (!ok || port < 0 || port > 65535)
        return command.usageError(
            QStringLiteral("--port erwartet eine Portnummer von 0 bis 65535."));
    options.port = quint16(port);
    options.delayMs = parser.isSet(delayOption) ? parser.value(delayOption).toInt(&ok) : 0;
    // The same `ok` serves the delay: toInt resets it when --delay is given.
    if (!ok || options.delayMs < 0 || options.delayMs > MaxDelayMs)
        return command.usageError(QStringLiteral("--delay erwartet eine Wartezeit in "
                                                 "Millisekunden von 0 bis %1.")
                                      .arg(MaxDelayMs));
    options.verbose = parser.isSet(verboseOption);
    options.caOut = parser.value(caOutOption);
    // --ca-out given with an empty value is an error; not giving it at all means no file.
    if (parser.isSet(caOutOption) && options.caOut.isEmpty())
        return command.usageError(QStringLiteral("--ca-out erwartet einen Dateinamen."));
    // Each --site is checked on its own; the first bad one ends the command with its value in the
    // message.
    for (const QString& value : parser.values(siteOptionName)) {
        const std::optional<std::pair<QByteArray, QString>> site = siteOption(value);
        if (!site)
            return command.usageError(
                QStringLiteral("--site erwartet HOST=ORDNER mit einem vorhandenen Ordner: %1")
                    .arg(value));
        options.sites.append(*site);
    }
    return std::nullopt;
}

// The farm's CA certificate for "submit --ca-file"; false with the German reason in *error.
bool writeCertificate(const QString& path, const QByteArray& pem, QString* error)
{
    QFile file(path);
    // Success needs the file opened and emptied, the write done and the flush done; any failure
    // reports the file's error text.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(pem) >= 0 &&
        file.flush())
        return true;
    *error = QStringLiteral("Das Zertifikat kann nicht nach %1 geschrieben werden: %2")
                 .arg(path, base::SystemError::fromSystemText(file.errorString()));
    return false;
}

} // namespace

int DemoServer::runCommand(const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    // Nothing has started yet, so an error in the options only prints its message and returns a
    // status.
    CliCommand command(out, err);
    CommandOptions options;
    if (const std::optional<int> end = readOptions(command, arguments, options))
        return *end;

    // Ctrl+C and SIGTERM are the command's ordinary end: caught from before the start, so
    // that neither ends it without its closing line. The previous handling returns with it.
    InterruptWatch stop(InterruptWatch::Signals::InterruptOrTerminate);
    // The server thread logs while this thread may still be printing.
    std::mutex outLock;
    // Declared after the mutex and the watch, so the server and its thread end before the things
    // its logger uses.
    DemoServer server;
    for (const auto& [host, folder] : std::as_const(options.sites))
        server.addSite(host, folder);
    if (options.verbose) {
        // Runs on the server thread; the lock keeps its lines from interleaving with the startup
        // lines printed here.
        server.setLogger([&](const QString& line) {
            const std::lock_guard lock(outLock);
            out << line << Qt::endl;
        });
    }
    QString error;
    if (!server.listen(options.port, options.delayMs, &error))
        return command.fail(error);
    if (!options.caOut.isEmpty() &&
        !writeCertificate(options.caOut, server.caCertificatePem(), &error)) {
        // The server is already listening, so it is stopped before the failure is reported.
        server.close();
        return command.fail(error);
    }
    {
        const std::lock_guard lock(outLock);
        out << QStringLiteral("Demo-Suchdienste lauschen auf 127.0.0.1:%1").arg(server.port())
            << Qt::endl
            << QStringLiteral("Im Programm als Proxy eintragen: Andere, 127.0.0.1, Port %1. "
                              "Beenden mit Strg+C.")
                   .arg(server.port())
            << Qt::endl;
        for (const auto& [host, folder] : std::as_const(options.sites))
            out << QStringLiteral("Die Site %1 kommt aus %2.")
                       .arg(QString::fromUtf8(host), QDir::toNativeSeparators(folder))
                << Qt::endl;
    }

    pollfd stopped{stop.descriptor(), POLLIN, 0};
    // Sleeps in poll on the watch's descriptor until a first signal has been counted. A wake-up
    // without a signal, or an interrupted poll, just loops.
    while (stop.total() == 0)
        ::poll(&stopped, 1, -1);
    // Joins the server thread first, so the closing line needs no lock.
    server.close();
    out << QStringLiteral("Demo-Suchdienste beendet.") << Qt::endl;
    return 0;
}

} // namespace pelvaro::cli
