#include "cli/DemoConnection.h"

#include "submit/HttpRequestParser.h"

#include <QList>

#include <algorithm>
#include <cerrno>
#include <utility>

#include <openssl/err.h>
#include <sys/socket.h>
#include <unistd.h>

namespace pelvaro::cli {

namespace {

// After the answer the client may still be sending; reading it away before the close
// keeps the kernel from resetting the connection under the answer.
constexpr auto DrainTime = std::chrono::seconds(2);
// How long a kept-open connection waits for its next request.
constexpr auto IdleTime = std::chrono::seconds(30);
// A CONNECT head still unfinished at this size is no request: it gets the 400.
constexpr qsizetype MaxTunnelHead = 64 * 1024;

// What the socket side needs to know about the bytes so far: how many form the request, or
// 0 while more must arrive. Bytes that cannot become a request are answered at once.
qsizetype requestSize(const QByteArray& data)
{
    submit::HttpRequestParser::Request request;
    switch (submit::HttpRequestParser::parse(data, request)) {
    case submit::HttpRequestParser::Status::Complete:
        return request.size;
    case submit::HttpRequestParser::Status::Malformed:
        return data.size();
    case submit::HttpRequestParser::Status::NeedMore:
        break;
    }
    return 0;
}

// A CONNECT request's head, complete: the host it asks for, or empty when it names none
// a certificate could be made for.
std::optional<QByteArray> tunnelHost(const QByteArray& input)
{
    const qsizetype end = input.indexOf("\r\n\r\n");
    if (end < 0)
        return std::nullopt;
    const QList<QByteArray> words = input.left(input.indexOf("\r\n")).split(' ');
    QByteArray host = words.value(1);
    const qsizetype colon = host.lastIndexOf(':');
    if (colon > 0)
        host = host.left(colon);
    host = host.toLower();
    const bool usable =
        !host.isEmpty() && host.size() <= 253 && std::all_of(host.begin(), host.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
        });
    return usable ? host : QByteArray();
}

} // namespace

DemoConnection::DemoConnection(int fd, Farm& farm) : m_farm(farm), m_fd(fd) {}

DemoConnection::~DemoConnection()
{
    m_ssl.reset();
    ::close(m_fd);
}

short DemoConnection::events() const
{
    switch (m_state) {
    case State::TunnelReply:
        return POLLOUT;
    case State::Handshake:
        return m_wants;
    case State::Reading:
        return m_ssl ? m_wants : short(POLLIN);
    case State::Writing:
        return m_ssl ? m_wants : short(POLLOUT);
    case State::Draining:
        return POLLIN;
    case State::Waiting:
    case State::Done:
        break;
    }
    return 0;
}

std::optional<DemoConnection::Clock::time_point> DemoConnection::due() const
{
    if (m_state == State::Waiting || m_state == State::Draining ||
        (m_state == State::Reading && m_idle))
        return m_due;
    return std::nullopt;
}

void DemoConnection::step(short revents, Clock::time_point now)
{
    switch (m_state) {
    case State::TunnelReply:
    case State::Handshake:
        if (revents != 0)
            serveTunnel();
        break;
    case State::Reading:
        if (revents != 0 && m_ssl)
            serveTunnel();
        else if (revents != 0)
            readPlain();
        else if (m_idle && now >= m_due)
            m_state = State::Done;
        break;
    case State::Waiting:
        if (revents & (POLLERR | POLLHUP | POLLNVAL))
            m_state = State::Done;
        else if (now >= m_due)
            m_state = State::Writing;
        break;
    case State::Draining:
        if ((revents != 0 && !receive(nullptr)) || now >= m_due)
            m_state = State::Done;
        break;
    case State::Writing:
        if (revents & (POLLERR | POLLNVAL))
            m_state = State::Done;
        break;
    case State::Done:
        break;
    }
    // An answer that needs no waiting goes out in the same step that made it.
    if (m_state == State::Writing)
        write();
}

void DemoConnection::readPlain()
{
    const bool open = receive(&m_input);
    // The method may still be arriving: a tunnel is told from a request by it.
    if (m_input.startsWith("CONNECT ") || (open && QByteArray("CONNECT ").startsWith(m_input)))
        openTunnel(open);
    else
        takeRequest(open);
}

// A CONNECT head: the proxy's consent goes out in plain text, TLS follows.
void DemoConnection::openTunnel(bool open)
{
    const std::optional<QByteArray> host = tunnelHost(m_input);
    if (!host) {
        if (!open)
            m_state = State::Done;
        else if (m_input.size() > MaxTunnelHead)
            startAnswer(std::exchange(m_input, {})); // no request: 400
        return;
    }
    m_input.clear();
    if (!host->isEmpty())
        m_ssl = m_farm.tunnel(m_fd, *host);
    if (!m_ssl) {
        m_output = "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n";
        m_keepOpen = false;
        m_state = State::Writing;
        return;
    }
    m_output = "HTTP/1.1 200 Connection established\r\n\r\n";
    m_written = 0;
    m_state = State::TunnelReply;
}

// One step of a tunnel: its consent, the handshake or reading the request inside.
void DemoConnection::serveTunnel()
{
    if (m_state == State::TunnelReply && !sendTunnelReply())
        return;
    if (m_state == State::Handshake && !handshake())
        return;
    readSecretly();
}

bool DemoConnection::sendTunnelReply()
{
    if (!sendPlain())
        return false;
    m_output.clear();
    m_written = 0;
    m_state = State::Handshake;
    return true;
}

bool DemoConnection::handshake()
{
    ERR_clear_error();
    const int done = SSL_accept(m_ssl.get());
    if (done != 1) {
        if (!tlsWaits(done))
            m_state = State::Done;
        return false;
    }
    m_state = State::Reading;
    return true;
}

void DemoConnection::readSecretly()
{
    char buffer[16 * 1024];
    bool open = true;
    for (;;) {
        ERR_clear_error();
        std::size_t n = 0;
        const int done = SSL_read_ex(m_ssl.get(), buffer, sizeof buffer, &n);
        if (done == 1) {
            m_input.append(buffer, qsizetype(n));
            continue;
        }
        open = tlsWaits(done);
        break;
    }
    takeRequest(open);
}

// The request once it is complete; what a closing client left unfinished is answered too
// (with a 400), and a client that sent nothing is let go.
void DemoConnection::takeRequest(bool open)
{
    m_idle = m_idle && m_input.isEmpty();
    const qsizetype size = requestSize(m_input);
    if (size > 0) {
        const QByteArray request = m_input.left(size);
        m_input.remove(0, size);
        startAnswer(request);
    } else if (!open && m_input.isEmpty()) {
        m_state = State::Done;
    } else if (!open) {
        startAnswer(std::exchange(m_input, {}));
    }
}

void DemoConnection::startAnswer(const QByteArray& request)
{
    Reply reply = m_farm.answer(request, m_ssl != nullptr);
    m_output = std::move(reply.bytes);
    m_written = 0;
    m_logLine = std::move(reply.logLine);
    m_keepOpen = reply.keepOpen;
    if (reply.delay > std::chrono::milliseconds::zero()) {
        m_state = State::Waiting;
        m_due = Clock::now() + reply.delay;
    } else {
        m_state = State::Writing;
    }
}

void DemoConnection::write()
{
    while (m_state == State::Writing) {
        if (m_written == 0 && !m_logLine.isEmpty()) {
            m_farm.log(m_logLine);
            m_logLine.clear();
        }
        if (!(m_ssl ? sendSecretly() : sendPlain()))
            return;
        if (!m_keepOpen) {
            finish();
            return;
        }
        awaitNext();
    }
}

// After an answer that keeps the connection: the next request, at once when the client has
// sent it already.
void DemoConnection::awaitNext()
{
    m_output.clear();
    m_written = 0;
    m_state = State::Reading;
    m_wants = POLLIN;
    m_idle = true;
    m_due = Clock::now() + IdleTime;
    if (!m_input.isEmpty())
        takeRequest(true);
}

// Sends what is left of the output in plain text: true when all is out. A failed send ends
// the connection.
bool DemoConnection::sendPlain()
{
    while (m_written < m_output.size()) {
        const ssize_t n = ::send(m_fd, m_output.constData() + m_written,
                                 std::size_t(m_output.size() - m_written), MSG_NOSIGNAL);
        if (n > 0) {
            m_written += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return false;
        m_state = State::Done;
        return false;
    }
    return true;
}

// The answer inside a tunnel: true when all is out. A failed write ends the connection.
bool DemoConnection::sendSecretly()
{
    while (m_written < m_output.size()) {
        ERR_clear_error();
        std::size_t n = 0;
        const int done = SSL_write_ex(m_ssl.get(), m_output.constData() + m_written,
                                      std::size_t(m_output.size() - m_written), &n);
        if (done == 1) {
            m_written += qsizetype(n);
            continue;
        }
        if (!tlsWaits(done))
            m_state = State::Done;
        return false;
    }
    return true;
}

// The last answer is out: TLS's closing message in a tunnel, then what the client still
// sends is drained.
void DemoConnection::finish()
{
    if (m_ssl)
        SSL_shutdown(m_ssl.get());
    startDraining();
}

void DemoConnection::startDraining()
{
    ::shutdown(m_fd, SHUT_WR);
    m_state = State::Draining;
    m_due = Clock::now() + DrainTime;
}

// Reads what is there; false when the peer closed its side or the connection failed.
bool DemoConnection::receive(QByteArray* into)
{
    char buffer[16 * 1024];
    while (true) {
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            if (into)
                into->append(buffer, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

// What an unfinished TLS call needs; false when the connection has failed.
bool DemoConnection::tlsWaits(int returned)
{
    switch (SSL_get_error(m_ssl.get(), returned)) {
    case SSL_ERROR_WANT_READ:
        m_wants = POLLIN;
        return true;
    case SSL_ERROR_WANT_WRITE:
        m_wants = POLLOUT;
        return true;
    default:
        return false;
    }
}

} // namespace pelvaro::cli
