#include "submit/HttpExchange.h"

#include "submit/AnswerReader.h"
#include "submit/ExchangeConnection.h"
#include "submit/HttpAddress.h"

#include <openssl/ssl.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <vector>

namespace pelvaro::submit {

using namespace http;

namespace {

// Downloads go to a file: large blocks mean few system calls per megabyte.
constexpr qsizetype SinkBlock = 256 * 1024;
constexpr int TooManyRequests = 429;

// Where the body goes besides the in-memory answer.
struct Delivery
{
    const HttpExchange::BodySink& sink;
    const HttpExchange::ByteProgress& byteProgress;
};

// The body, block by block to the sink; nothing of it stays in memory.
void deliverBody(Connection& connection, const Delivery& delivery, const QByteArray& first,
                 bool closed, ExchangeResult& result)
{
    const auto deliver = [&](const char* data, qsizetype size) {
        const QString problem = delivery.sink(QByteArrayView(data, size));
        if (!problem.isEmpty())
            throw Ended{false, ClientFailureCode, problem};
        result.bodyBytes += size;
        if (delivery.byteProgress)
            delivery.byteProgress(result.bodyBytes, result.contentLength);
        connection.report(80);
    };
    if (!first.isEmpty())
        deliver(first.constData(), first.size());
    const std::unique_ptr<char[]> buffer(new char[SinkBlock]);
    while (!closed) {
        const qsizetype n = connection.receiveRaw(buffer.get(), SinkBlock);
        closed = n == 0;
        if (!closed)
            deliver(buffer.get(), n);
    }
}

// Connects (through the proxy and its tunnel where one is set), makes the TLS handshake for
// https and sends the request; the step reports 20 to 40.
void sendRequest(Connection& connection, const ExchangeRequest& request)
{
    const ParsedTarget parsed = parseTarget(request.url);
    if (!parsed.target)
        throw Ended{false, ClientFailureCode, parsed.problem};
    const Target& target = *parsed.target;
    const ParsedProxy proxy = parseProxy(request.proxyHost, request.proxyPort);
    if (!proxy.problem.isEmpty())
        throw Ended{false, ClientFailureCode, proxy.problem};

    // A CA file that cannot be used fails the exchange before it goes on the network.
    const TlsContext tls = target.tls ? tlsContext(request.caFile) : TlsContext{};
    if (!tls.problem.isEmpty())
        throw Ended{false, ClientFailureCode, tls.problem};

    if (proxy.proxy)
        connection.connectTo(proxy.proxy->host, proxy.proxy->port);
    else
        connection.connectTo(target.hostPort.lookup, target.port());
    if (target.tls) {
        if (proxy.proxy)
            openTunnel(connection, target);
        connection.startTls(tls.context, target.hostPort.lookup, target.port(),
                            request.reuseTlsSessions);
    }
    connection.report(20);

    // Header and body in one go: a request is small, and one write lets it leave in as few
    // packets as possible.
    const QByteArray wire = buildRequest(request, target, proxy.proxy.has_value());
    connection.report(30);
    connection.sendAll(wire);
    connection.report(40);
}

// The body into the answer, up to its cap, until the server closes.
void keepBody(Connection& connection, QByteArray first, bool closed, const Delivery& delivery,
              ExchangeResult& result)
{
    result.body = std::move(first);
    result.body.truncate(HttpExchange::BodyCap);
    const auto bodyProgress = [&] {
        result.bodyBytes = result.body.size();
        if (delivery.byteProgress)
            delivery.byteProgress(result.bodyBytes, result.contentLength);
    };
    if (!result.body.isEmpty()) {
        connection.report(80);
        bodyProgress();
    }
    while (!closed && result.body.size() < HttpExchange::BodyCap) {
        closed = connection.receive(result.body, HttpExchange::BodyCap - result.body.size()) == 0;
        if (!closed) {
            connection.report(80);
            bodyProgress();
        }
    }
}

ExchangeResult exchange(Connection& connection, const ExchangeRequest& request,
                        const Delivery& delivery)
{
    sendRequest(connection, request);
    ExchangeResult result;
    AnswerReader reader(connection);
    if (reader.start())
        connection.report(50);
    const StatusLine status = reader.finalStatusLine();
    result.StatusCode = status.code;
    result.Meldung = status.text;
    result.answered = true;
    if (status.code >= 400) {
        connection.closeSocket();
        // A refusal is the service's answer, not a failure of the exchange. One for too many
        // requests may say when to come again: only the lines that came with the status
        // line are read, so a server that stalls after it cannot turn its refusal into a
        // time-out.
        if (status.code == TooManyRequests)
            result.retryAfter = retryAfterHeader(reader.afterStatusLine());
        return result;
    }

    // Header block, up to the empty line. The status line has judged the answer already;
    // what follows only has to be told apart from the body. Servers that close inside the
    // block have sent no body, and a line that is no header is passed over.
    bool location = false;
    reader.headerBlock([&](QByteArrayView line, bool partial) {
        // A folded continuation belongs to the line above; a line without a colon names
        // nothing. Neither can be a Location.
        if (!line.startsWith(' ') && !line.startsWith('\t') && isLocationHeader(line))
            location = true;
        if (partial)
            return;
        if (const std::optional<qint64> length = contentLengthHeader(line))
            result.contentLength = *length;
    });
    const bool closed = reader.closed();
    connection.report(60);
    // A new location is not followed; its body is of no interest. Any other body is read
    // until the server closes; an announced length does not end it.
    if (!location) {
        connection.report(70);
        if (delivery.sink)
            deliverBody(connection, delivery, reader.takeRest(), closed, result);
        else
            keepBody(connection, reader.takeRest(), closed, delivery, result);
    }
    connection.closeSocket();
    result.Erfolg = true;
    return result;
}

} // namespace

struct HttpExchange::Impl
{
    int cancelFd = -1;
    bool ownsCancelFd = true;
    int cancelFdError = 0;
    std::atomic<bool> cancelled{false};
    QByteArray nameServers;
    BodySink sink;
    ByteProgress byteProgress;
};

HttpExchange::HttpExchange() : m_impl(std::make_unique<Impl>())
{
    // Without its cancel event an exchange could not be stopped; run() then fails at once
    // with the system's reason instead of starting.
    m_impl->cancelFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_impl->cancelFd < 0)
        m_impl->cancelFdError = errno;
}

HttpExchange::HttpExchange(int cancelEvent) : m_impl(std::make_unique<Impl>())
{
    m_impl->cancelFd = cancelEvent;
    m_impl->ownsCancelFd = false;
}

HttpExchange::~HttpExchange()
{
    if (m_impl->ownsCancelFd && m_impl->cancelFd >= 0)
        ::close(m_impl->cancelFd);
}

void HttpExchange::cancel()
{
    m_impl->cancelled = true;
    if (m_impl->cancelFd >= 0) {
        // The counter is never read back, so every later poll sees the event too.
        const quint64 one = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_impl->cancelFd, &one, sizeof one);
    }
}

void HttpExchange::setNameServers(const QByteArray& servers)
{
    m_impl->nameServers = servers;
}

void HttpExchange::setBodySink(BodySink sink)
{
    m_impl->sink = std::move(sink);
}

void HttpExchange::setByteProgress(ByteProgress progress)
{
    m_impl->byteProgress = std::move(progress);
}

bool tlsSessionReuseDefault()
{
    static const bool reuse = [] {
        const char* value = std::getenv("PELVARO_TLS_SESSIONS");
        return !(value && QByteArrayView(value) == "0");
    }();
    return reuse;
}

QString HttpExchange::checkCaFile(const QString& path)
{
    return path.isEmpty() ? QString() : tlsContext(path).problem;
}

QByteArray HttpExchange::requestBytes(const ExchangeRequest& request)
{
    const ParsedTarget parsed = parseTarget(request.url);
    if (!parsed.target)
        return {};
    const bool viaProxy = parseProxy(request.proxyHost, request.proxyPort).proxy.has_value();
    return buildRequest(request, *parsed.target, viaProxy);
}

QString HttpExchange::wireAddress(const QString& url)
{
    const ParsedTarget parsed = parseTarget(url);
    return parsed.target ? QString::fromLatin1(parsed.target->wire) : url;
}

ExchangeResult HttpExchange::run(const ExchangeRequest& request, const Progress& progress)
{
    ExchangeResult result;
    if (m_impl->cancelled) {
        result.cancelled = true;
        return result;
    }
    if (progress)
        progress(5);
    try {
        if (m_impl->cancelFd < 0)
            throw Ended{false, ClientFailureCode, systemError(m_impl->cancelFdError)};
        Connection connection(m_impl->cancelFd, m_impl->cancelled, progress, request.idleTimeLimit,
                              request.totalTimeLimit, m_impl->nameServers);
        result = exchange(connection, request, Delivery{m_impl->sink, m_impl->byteProgress});
    } catch (const Ended& ended) {
        result = ExchangeResult();
        if (ended.cancelled) {
            result.cancelled = true;
            return result;
        }
        result.StatusCode = ended.code;
        result.Meldung = ended.text;
        result.answered = ended.answered;
        result.retryAfter = ended.retryAfter;
    }
    if (progress)
        progress(100);
    return result;
}

} // namespace pelvaro::submit
