/*
 * Fetches pages by GET over HTTP/1.1 while keeping one connection open from one call to the next.
 * get() parses the address and proxy and builds a TLS context for https. It then reuses the kept
 * connection or opens a new one through Impl::open. Impl::exchange writes the request, reads the
 * status and headers through AnswerReader, and reads the body through BodyReader by
 * Content-Length, by chunks or until the server closes. Failures travel as Ended exceptions, which
 * get() turns into a failed Answer after dropping the connection. cancel() sets a shared flag and
 * signals the eventfd handed to every Connection.
 */
#include "submit/KeepAliveExchange.h"

#include "submit/AnswerReader.h"
#include "submit/ExchangeConnection.h"
#include "submit/HttpAddress.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

namespace pelvaro::submit {

using namespace http;

namespace {

// A chunk-size line with its extensions; anything longer is no chunked body.
constexpr qsizetype MaxChunkLine = 4096;

// Every body framing error carries the same German prefix before its detail, wrapped by badAnswer.
QString brokenBody(const QString& detail)
{
    return badAnswer(QStringLiteral("Inhalt: ") + detail);
}

// Where a kept connection leads; a request elsewhere needs a new one.
struct Endpoint
{
    // The defaulted == compares all three members, so http and https to the same host and port are
    // different endpoints.
    bool tls = false;
    QByteArray host;
    quint16 port = 0;
    bool operator==(const Endpoint&) const = default;
};

// The body's bytes: first what came with the head, then what the connection brings.
class BodyReader
{
public:
    // `first` holds the bytes AnswerReader read past the head, so no body byte is lost between the
    // two readers.
    BodyReader(Connection& connection, QByteArray first)
        : m_connection(connection), m_buffer(std::move(first))
    {
    }

    // At least `count` unread bytes; false when the server closed before.
    bool fill(qsizetype count)
    {
        // Each receive appends to m_buffer; a zero return is taken as the server having closed.
        while (available() < count) {
            if (m_connection.receive(m_buffer) == 0)
                return false;
        }
        return true;
    }
    qsizetype available() const { return m_buffer.size() - m_pos; }

    // Up to `count` bytes of what is there.
    QByteArray take(qsizetype count)
    {
        count = std::min(count, available());
        QByteArray part = m_buffer.mid(m_pos, count);
        // With 1000 bytes buffered, taking 400 leaves m_pos at 400; a further 200 brings it to
        // 600, past half, and those 600 bytes are removed.
        m_pos += count;
        // Consumed bytes go once they are the bigger part, so a long body is not moved
        // byte by byte yet never held twice.
        if (m_pos > m_buffer.size() / 2) {
            m_buffer.remove(0, m_pos);
            m_pos = 0;
        }
        return part;
    }

    // A line without its CR LF; none when the server closed first or it is too long.
    std::optional<QByteArray> line()
    {
        // The search starts at m_pos, so bytes already taken are never looked at again.
        qsizetype end = m_buffer.indexOf('\n', m_pos);
        while (end < 0) {
            // Checked before each receive: more than MaxChunkLine unread bytes without a newline
            // ends the line as invalid.
            if (available() > MaxChunkLine)
                return std::nullopt;
            const qsizetype from = m_buffer.size();
            if (m_connection.receive(m_buffer) == 0)
                return std::nullopt;
            // Only the newly received bytes can hold the newline, so the search starts where they
            // begin.
            end = m_buffer.indexOf('\n', from);
        }
        // The count includes the '\n'. For "1a\r\n" at m_pos 0, end is 3 and 4 bytes are taken,
        // which leaves "1a" after the chops.
        QByteArray text = take(end + 1 - m_pos);
        text.chop(1);
        if (text.endsWith('\r'))
            text.chop(1);
        return text;
    }

    bool closedAfterwards() { return available() == 0 && m_connection.receive(m_buffer) == 0; }

private:
    Connection& m_connection;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
};

// The header lines of an answer, folded lines joined to their head.
void addHeaderLine(QList<QPair<QByteArray, QByteArray>>& headers, QByteArrayView line)
{
    // A line starting with a space or tab continues the previous header, whose value gets one
    // space and the trimmed text.
    if ((line.startsWith(' ') || line.startsWith('\t')) && !headers.isEmpty()) {
        headers.last().second += ' ' + line.trimmed().toByteArray();
        return;
    }
    const qsizetype colon = line.indexOf(':');
    // A line without a colon, or with an empty name, is ignored.
    if (colon <= 0)
        return;
    // Names are stored in lower case, so header() must be asked with lower-case names.
    headers.append({line.first(colon).trimmed().toByteArray().toLower(),
                    line.sliced(colon + 1).trimmed().toByteArray()});
}

bool listHas(const QByteArray& value, QByteArrayView token)
{
    // A comma-separated list matches case-insensitively, so "gzip, Chunked" has "chunked".
    for (const QByteArray& part : value.split(','))
        if (part.trimmed().compare(token, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

QByteArray KeepAliveExchange::Answer::header(QByteArrayView name) const
{
    // The first header of that name wins; later duplicates are never returned.
    for (const auto& [key, value] : headers)
        if (key == name)
            return value;
    return {};
}

// State that lasts across get() calls: settings, cancellation, and the kept connection together
// with the endpoint it leads to.
struct KeepAliveExchange::Impl
{
    ConnectionSettings settings;
    QByteArray userAgent;
    qsizetype bodyCap = 0;
    int cancelFd = -1;
    std::atomic<bool> cancelled{false};
    HttpExchange::Progress noProgress;
    QByteArray nameServers;
    std::unique_ptr<Connection> connection;
    Endpoint endpoint;

    void drop()
    {
        if (connection)
            connection->closeSocket(false);
        connection.reset();
    }

    // Opens a connection to `target` (through the proxy, and its tunnel for https).
    void open(const Target& target, const std::optional<ProxySetting>& proxy, const TlsContext& tls)
    {
        // Any earlier connection goes first, so at most one connection exists at a time.
        drop();
        connection = std::make_unique<Connection>(cancelFd, cancelled, noProgress,
                                                  settings.idleTimeLimit, -1, nameServers);
        if (proxy)
            connection->connectTo(proxy->host, proxy->port);
        else
            connection->connectTo(target.hostPort.lookup, target.port());
        if (target.tls) {
            // Through a proxy, TLS must run inside the tunnel, so the tunnel is opened before
            // startTls.
            if (proxy)
                openTunnel(*connection, target);
            connection->startTls(tls.context, target.hostPort.lookup, target.port(),
                                 settings.reuseTlsSessions);
        }
        // The endpoint is recorded only once every step has succeeded; on a throw get() drops the
        // connection anyway.
        endpoint = Endpoint{target.tls, target.hostPort.host, target.port()};
    }

    QByteArray requestBytes(const Request& request, const Target& target, bool viaProxy) const
    {
        const QByteArray crlf = "\r\n";
        const bool defaultPort = target.port() == (target.tls ? 443 : 80);
        // Only plain http through a proxy uses the full address as target; https goes through a
        // tunnel and uses the path.
        QByteArray out = "GET " + (viaProxy && !target.tls ? target.wire : target.pathAndQuery) +
                         " HTTP/1.1\r\nHost: " + target.hostPort.host;
        if (!defaultPort)
            out += ':' + QByteArray::number(target.port());
        out += crlf + "User-Agent: " + userAgent + crlf + "Accept: */*\r\n" +
               "Accept-Encoding: identity\r\nConnection: keep-alive\r\n";
        if (!request.ifNoneMatch.isEmpty())
            out += "If-None-Match: " + request.ifNoneMatch + crlf;
        if (!request.ifModifiedSince.isEmpty())
            out += "If-Modified-Since: " + request.ifModifiedSince + crlf;
        return out + crlf;
    }

    // The body as its head frames it; whether the connection may carry a further request.
    bool readBody(BodyReader& body, Answer& answer)
    {
        const QByteArray encoding = answer.header("transfer-encoding");
        // 204 and 304 answers carry no body, so nothing is read and the connection may still be
        // kept.
        if (answer.status == 204 || answer.status == 304)
            return true;
        if (!encoding.isEmpty()) {
            // A transfer encoding other than chunked can only end with the server's close.
            if (!listHas(encoding, "chunked"))
                return readUntilClose(body, answer);
            return readChunked(body, answer);
        }
        const QByteArray length = answer.header("content-length");
        if (length.isEmpty())
            return readUntilClose(body, answer);
        bool ok = false;
        const qint64 size = length.toLongLong(&ok);
        // A malformed or negative Content-Length ends the exchange, since the body's end cannot be
        // found.
        if (!ok || size < 0)
            throw Ended{false, ClientFailureCode, brokenBody(QStringLiteral("ungültige Länge"))};
        return readCounted(body, size, answer);
    }

    bool readCounted(BodyReader& body, qint64 size, Answer& answer)
    {
        // Reads at most bodyCap. With size 5000 and a cap of 4000, 4000 bytes are kept, truncated
        // is set, and false drops the connection because 1000 unread bytes remain on it.
        const qsizetype wanted = qsizetype(std::min<qint64>(size, bodyCap));
        if (!body.fill(wanted))
            throw Ended{false, ClientFailureCode,
                        brokenBody(QStringLiteral("kürzer als angekündigt"))};
        answer.body = body.take(wanted);
        answer.truncated = size > bodyCap;
        return !answer.truncated;
    }

    bool readChunked(BodyReader& body, Answer& answer)
    {
        for (;;) {
            const std::optional<QByteArray> line = body.line();
            bool ok = false;
            // The size is hex before any ";" extension: "1a;x=y" gives 26. A missing line gives
            // -1, which is rejected below.
            const qint64 size = line ? line->split(';').first().trimmed().toLongLong(&ok, 16) : -1;
            if (!ok || size < 0)
                throw Ended{false, ClientFailureCode,
                            brokenBody(QStringLiteral("ungültiger Abschnitt"))};
            if (size == 0)
                break;
            // A chunk that would pass the cap fills only the remaining room; the rest stays
            // unread, so the connection is not kept.
            if (answer.body.size() + size > bodyCap) {
                answer.truncated = true;
                const qsizetype room = bodyCap - answer.body.size();
                body.fill(room);
                answer.body += body.take(room);
                return false;
            }
            // The extra two bytes are the CR LF that closes each chunk's data.
            if (!body.fill(qsizetype(size) + 2))
                throw Ended{false, ClientFailureCode,
                            brokenBody(QStringLiteral("Abschnitt unvollständig"))};
            answer.body += body.take(qsizetype(size));
            if (body.take(2) != "\r\n")
                throw Ended{false, ClientFailureCode,
                            brokenBody(QStringLiteral("Abschnitt ohne Zeilenende"))};
        }
        // Trailer lines, up to the empty one.
        for (;;) {
            const std::optional<QByteArray> trailer = body.line();
            // The server closed before the empty line: the body is whole, but the connection
            // cannot carry another request.
            if (!trailer)
                return false;
            if (trailer->isEmpty())
                return true;
        }
    }

    bool readUntilClose(BodyReader& body, Answer& answer)
    {
        // Takes what is buffered, then waits for more until the cap is reached or the server
        // closes.
        while (answer.body.size() < bodyCap) {
            answer.body += body.take(bodyCap - answer.body.size());
            if (answer.body.size() < bodyCap && !body.fill(1))
                return false;
        }
        // The body counts as truncated if any byte is left or still arrives past the cap. The
        // answer is always false, since this framing needs the close.
        answer.truncated = body.available() > 0 || body.fill(1);
        return false;
    }

    // One request on the open connection. False in `heard` until the server sent a byte.
    Answer exchange(const Request& request, const Target& target, bool viaProxy, bool& heard)
    {
        connection->sendAll(requestBytes(request, target, viaProxy));
        AnswerReader reader(*connection);
        // `heard` tells get() whether a failure came before any answer byte, the only case it
        // retries.
        heard = reader.start();
        if (!heard)
            throw Ended{false, ClientFailureCode,
                        QStringLiteral("Verbindung vom Server ohne Antwort geschlossen")};
        const StatusLine status = reader.finalStatusLine();
        Answer answer;
        answer.status = status.code;
        answer.statusText = status.text;
        reader.headerBlock(
            [&answer](QByteArrayView line, bool partial) {
                if (!partial)
                    addHeaderLine(answer.headers, line);
            },
            QStringLiteral("Verbindung im Kopf der Antwort geschlossen"));
        // HTTP/1.1 stays open unless "close" is named; older versions stay open only when
        // "keep-alive" is named.
        const bool http11 = status.line.startsWith("HTTP/1.1");
        const QByteArray connectionHeader = answer.header("connection");
        bool keep =
            http11 ? !listHas(connectionHeader, "close") : listHas(connectionHeader, "keep-alive");
        BodyReader body(*connection, reader.takeRest());
        // readBody runs first so the body is always read. Surplus bytes after the body would be
        // misread as the next answer's start, so they also end the connection.
        keep = readBody(body, answer) && keep && body.available() == 0;
        answer.answered = true;
        if (!keep)
            drop();
        return answer;
    }
};

KeepAliveExchange::KeepAliveExchange(const ConnectionSettings& connection,
                                     const QByteArray& userAgent, qsizetype bodyCap)
    : m_impl(std::make_unique<Impl>())
{
    m_impl->settings = connection;
    m_impl->userAgent = userAgent;
    m_impl->bodyCap = bodyCap;
    // If eventfd fails, cancelFd stays -1 and every get() then fails without connecting.
    m_impl->cancelFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

KeepAliveExchange::~KeepAliveExchange()
{
    m_impl->drop();
    if (m_impl->cancelFd >= 0)
        ::close(m_impl->cancelFd);
}

void KeepAliveExchange::cancel()
{
    m_impl->cancelled = true;
    if (m_impl->cancelFd >= 0) {
        const quint64 one = 1;
        // The written count wakes a Connection waiting on the eventfd; the flag set above stops
        // every later get() on its own.
        [[maybe_unused]] const ssize_t written = ::write(m_impl->cancelFd, &one, sizeof one);
    }
}

KeepAliveExchange::Answer KeepAliveExchange::get(const Request& request)
{
    Answer failed;
    // Cancellation is checked first, so a cancelled instance reports cancelled with no failure
    // text.
    if (m_impl->cancelled || m_impl->cancelFd < 0) {
        failed.cancelled = m_impl->cancelled;
        failed.failure = m_impl->cancelled ? QString() : systemError(errno);
        return failed;
    }
    const ParsedTarget parsed = parseTarget(request.url);
    const ParsedProxy proxy = parseProxy(m_impl->settings.proxyHost, m_impl->settings.proxyPort);
    if (!parsed.target || !proxy.problem.isEmpty()) {
        failed.failure = parsed.target ? proxy.problem : parsed.problem;
        return failed;
    }
    const Target& target = *parsed.target;
    // A TLS context is built only for https; its problem text stops the fetch before any
    // connection is made.
    const TlsContext tls = target.tls ? tlsContext(m_impl->settings.caFile) : TlsContext{};
    if (!tls.problem.isEmpty()) {
        failed.failure = tls.problem;
        return failed;
    }
    const Endpoint endpoint{target.tls, target.hostPort.host, target.port()};
    // A kept connection the server has closed since fails before its first answer byte; that
    // request goes again on a new connection, once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Reuse needs an open connection to the same scheme, host and port; anything else opens a
        // new one and counts it.
        const bool reused =
            m_impl->connection && m_impl->connection->isOpen() && m_impl->endpoint == endpoint;
        bool heard = false;
        try {
            if (reused) {
                m_impl->connection->restartLimits();
            } else {
                m_impl->open(target, proxy.proxy, tls);
                ++m_connectionsOpened;
            }
            return m_impl->exchange(request, target, proxy.proxy.has_value(), heard);
        } catch (const Ended& ended) {
            m_impl->drop();
            if (ended.cancelled) {
                failed.cancelled = true;
                return failed;
            }
            // Only a reused connection that sent nothing is retried. The catch has dropped it, so
            // the second attempt opens fresh, and a fresh connection's failure is reported.
            if (reused && !heard)
                continue;
            failed.failure = ended.text;
            // The status is kept only when the failure came after a whole answer.
            failed.status = ended.answered ? ended.code : 0;
            return failed;
        }
    }
    return failed;
}

} // namespace pelvaro::submit
