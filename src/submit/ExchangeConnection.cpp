#include "submit/ExchangeConnection.h"

#include "submit/HttpAddress.h"

#include "base/NameLookup.h"
#include "base/SystemError.h"

#include <QFile>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>

namespace pelvaro::submit::http {

QString cantResolve()
{
    return QStringLiteral("Can't resolve hostname to IP address");
}

QString systemError(int error)
{
    char buffer[256];
    const char* text = strerror_r(error, buffer, sizeof buffer);
    return QString::fromLocal8Bit(text) + QStringLiteral(" (Error #%1)").arg(error);
}

QString badAnswer(const QString& detail)
{
    return QStringLiteral("Ungültige Antwort des Servers: ") + detail;
}

QString idleTimeout(int seconds)
{
    return seconds == 1
               ? QStringLiteral("Zeitüberschreitung: 1 Sekunde lang keine Daten empfangen")
               : QStringLiteral("Zeitüberschreitung: %1 Sekunden lang keine Daten empfangen")
                     .arg(seconds);
}

QString totalTimeout(int seconds)
{
    return QStringLiteral("Zeitüberschreitung: Antwort nach %1 Sekunden noch nicht vollständig")
        .arg(seconds);
}

namespace {

} // namespace

QString tlsFailure(const QString& detail)
{
    return QStringLiteral("TLS-Verbindung fehlgeschlagen: ") + detail;
}

namespace {

// The reason of the last OpenSSL error on this thread, as its library words it.
QString openSslReason()
{
    const unsigned long error = ERR_peek_last_error();
    const char* reason = error ? ERR_reason_error_string(error) : nullptr;
    return reason ? QString::fromLatin1(reason) : QStringLiteral("unbekannter Fehler");
}

QString certificateFailure(long verifyResult, const QByteArray& host)
{
    switch (verifyResult) {
    case X509_V_ERR_CERT_HAS_EXPIRED:
        return QStringLiteral("Zertifikat abgelaufen");
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return QStringLiteral("Zertifikat noch nicht gültig");
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
        return QStringLiteral("Zertifikat gilt nicht für ") + QString::fromLatin1(host);
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        return QStringLiteral("Aussteller des Zertifikats unbekannt (selbst signiert?)");
    default:
        return QStringLiteral("Zertifikat ungültig: ") +
               QString::fromLatin1(X509_verify_cert_error_string(verifyResult));
    }
}

// Sessions of earlier exchanges, by context and "host:port", so the next exchange with the
// same service may skip the full handshake. A TLS 1.3 server hands its session over after
// the handshake, so it is stored when it comes, not when the handshake ends. A session
// object is changed by the connection that uses it (a TLS 1.3 ticket, a session given up
// after an error), so workers never share one: the cache keeps its own copy and hands out
// copies of it.
class SessionCache
{
public:
    // Never destroyed: a worker may still finish an exchange while the process exits.
    static SessionCache& instance()
    {
        static SessionCache* const cache = new SessionCache;
        return *cache;
    }

    static int keyIndex()
    {
        static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
        return index;
    }

    // The callback OpenSSL calls with a new session; 0: OpenSSL keeps its reference.
    static int store(SSL* ssl, SSL_SESSION* session)
    {
        const auto* key = static_cast<const QByteArray*>(SSL_get_ex_data(ssl, keyIndex()));
        ssl::SslSession copy(key ? SSL_SESSION_dup(session) : nullptr);
        if (!copy)
            return 0;
        SessionCache& cache = instance();
        std::lock_guard lock(cache.m_lock);
        // Hundreds of services, each visited once per run: the cache only needs a bound.
        if (cache.m_sessions.size() >= MaxSessions)
            cache.clearLocked();
        cache.m_sessions[{SSL_get_SSL_CTX(ssl), *key}] = std::move(copy);
        return 0;
    }

    void offer(SSL* ssl, const QByteArray& key)
    {
        std::lock_guard lock(m_lock);
        const auto found = m_sessions.find({SSL_get_SSL_CTX(ssl), key});
        const ssl::SslSession copy(found != m_sessions.end() ? SSL_SESSION_dup(found->second.get())
                                                             : nullptr);
        if (copy)
            SSL_set_session(ssl, copy.get()); // the connection takes its own reference
    }

private:
    static constexpr size_t MaxSessions = 4096;

    void clearLocked() { m_sessions.clear(); }

    std::mutex m_lock;
    std::map<std::pair<const SSL_CTX*, QByteArray>, ssl::SslSession> m_sessions;
};

QString caFileProblem(const QString& path, const QString& reason)
{
    return QStringLiteral("Die Zertifikatsdatei %1 kann nicht verwendet werden: %2")
        .arg(path, reason);
}

} // namespace

TlsContext tlsContext(const QString& caFile)
{
    static std::mutex lock;
    // Never destroyed, for the same reason as the session cache.
    static auto* const contexts = new std::map<QString, SSL_CTX*>;
    std::lock_guard guard(lock);
    const auto found = contexts->find(caFile);
    if (found != contexts->end())
        return {found->second, {}};

    TlsContext out;
    if (!caFile.isEmpty()) {
        // OpenSSL's own text for a missing file says little; the system's does.
        const int fd = ::open(QFile::encodeName(caFile).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            out.problem = caFileProblem(caFile, base::SystemError::text(errno));
            return out;
        }
        ::close(fd);
    }
    ssl::SslContext owned(SSL_CTX_new(TLS_client_method()));
    SSL_CTX* const context = owned.get();
    if (!context) {
        out.problem = tlsFailure(openSslReason());
        return out;
    }
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    SSL_CTX_set_options(context, SSL_OP_IGNORE_UNEXPECTED_EOF);
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_default_verify_paths(context);
    ERR_clear_error();
    if (!caFile.isEmpty() && SSL_CTX_load_verify_locations(
                                 context, QFile::encodeName(caFile).constData(), nullptr) != 1) {
        out.problem = caFileProblem(caFile, QStringLiteral("keine lesbaren Zertifikate (PEM)"));
        return out;
    }
    SSL_CTX_set_session_cache_mode(context,
                                   SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL_STORE);
    SSL_CTX_sess_set_new_cb(context, &SessionCache::store);
    contexts->emplace(caFile, owned.release());
    out.context = context;
    return out;
}

Connection::Connection(int cancelFd, const std::atomic<bool>& cancelled,
                       const HttpExchange::Progress& progress, int idleTimeLimit,
                       int totalTimeLimit, const QByteArray& nameServers)

    : m_cancelFd(cancelFd), m_cancelled(cancelled), m_progress(progress),
      m_nameServers(nameServers), m_idleSeconds(std::max(idleTimeLimit, 0)),
      m_totalSeconds(totalTimeLimit >= 0 ? totalTimeLimit : derivedTotal(m_idleSeconds)),
      m_totalDeadline(Clock::now() + std::chrono::seconds(m_totalSeconds))
{
    heardFromPeer();
}

Connection::~Connection()
{
    closeSocket(false);
}

void Connection::restartLimits()
{
    m_totalDeadline = Clock::now() + std::chrono::seconds(m_totalSeconds);
    heardFromPeer();
}

void Connection::report(int percent) const
{
    if (m_progress)
        m_progress(percent);
}

void Connection::connectTo(const QByteArray& host, quint16 port)
{
    const std::vector<sockaddr_storage> addresses = resolve(host, port);
    int lastError = ECONNREFUSED;
    for (const sockaddr_storage& address : addresses) {
        const int error = tryConnect(address);
        if (error == 0)
            return;
        lastError = error;
    }
    throw Ended{false, ClientFailureCode,
                QStringLiteral("Can't connect: ") + systemError(lastError)};
}

// Sending and receiving try the socket first and wait only when it has nothing to
// give: most calls then cost one system call instead of two. The cancel flag is looked
// at before each try, so a server that never pauses cannot keep a cancel out.
void Connection::sendAll(const QByteArray& bytes)
{
    qsizetype sent = 0;
    while (m_ssl && sent < bytes.size()) {
        throwIfCancelled();
        ERR_clear_error();
        size_t n = 0;
        const int done =
            SSL_write_ex(m_ssl.get(), bytes.constData() + sent, size_t(bytes.size() - sent), &n);
        if (done == 1)
            sent += qsizetype(n);
        else
            waitForTls(done);
    }
    while (sent < bytes.size()) {
        throwIfCancelled();
        const ssize_t n =
            ::send(m_socket, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n >= 0)
            sent += n;
        else if (errno == EAGAIN || errno == EWOULDBLOCK)
            waitFor(m_socket, POLLOUT);
        else if (errno != EINTR)
            throw socketError(errno);
    }
    m_justSent = true;
}

// Appends at most `limit` bytes to `into`; 0 means the server closed. A service needs a
// moment to answer a request just sent: the first read after sending waits before it
// tries, which spares a read that would only say "not yet" on every exchange.
qsizetype Connection::receive(QByteArray& into, qsizetype limit)
{
    char buffer[ReadBlock];
    const qsizetype n = receiveRaw(buffer, std::min(limit, ReadBlock));
    into.append(buffer, n);
    return n;
}

// As receive(), into the caller's buffer.
qsizetype Connection::receiveRaw(char* buffer, qsizetype size)
{
    if (m_justSent) {
        m_justSent = false;
        if (!(m_ssl && SSL_has_pending(m_ssl.get())))
            waitFor(m_socket, POLLIN);
    }
    while (m_ssl) {
        throwIfCancelled();
        ERR_clear_error();
        size_t n = 0;
        const int done = SSL_read_ex(m_ssl.get(), buffer, size_t(size), &n);
        if (done == 1)
            return qsizetype(n);
        // A server that just closes the socket after its answer (no close_notify) ends
        // the answer as it does over plain HTTP: the BIO reports the end, and
        // SSL_OP_IGNORE_UNEXPECTED_EOF turns it into an orderly one. Whether the answer
        // was whole is judged where it is read, as for plain HTTP.
        if (SSL_get_error(m_ssl.get(), done) == SSL_ERROR_ZERO_RETURN)
            return 0;
        waitForTls(done);
    }
    for (;;) {
        throwIfCancelled();
        const ssize_t n = ::recv(m_socket, buffer, size_t(size), 0);
        if (n >= 0) {
            heardFromPeer();
            return n;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            waitFor(m_socket, POLLIN);
        else if (errno != EINTR)
            throw socketError(errno);
    }
}

// `orderly`: the exchange went well, so a TLS session says goodbye (one attempt, no
// waiting) and stays good for resumption.
void Connection::closeSocket(bool orderly)
{
    if (m_ssl) {
        if (orderly && m_tlsUp && !m_tlsBroken)
            SSL_shutdown(m_ssl.get());
        m_ssl.reset();
    }
    if (m_socket >= 0)
        ::close(m_socket);
    m_socket = -1;
}

// The handshake on the connected socket. The host is checked against the certificate
// and sent as SNI (a numeric address only checked: SNI carries names).
void Connection::startTls(SSL_CTX* context, const QByteArray& host, quint16 port,
                          bool reuseSessions)
{
    m_ssl.reset(SSL_new(context));
    m_peerClosed = false;
    BIO* bio = m_ssl ? BIO_new(socketMethod()) : nullptr;
    if (!bio)
        throw Ended{false, ClientFailureCode, tlsFailure(openSslReason())};
    BIO_set_data(bio, this);
    BIO_set_init(bio, 1);
    SSL_set_bio(m_ssl.get(), bio, bio);
    m_tlsHost = host;
    if (isIpLiteral(host)) {
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(m_ssl.get()), host.constData());
    } else {
        SSL_set_tlsext_host_name(m_ssl.get(), host.constData());
        SSL_set1_host(m_ssl.get(), host.constData());
    }
    if (reuseSessions) {
        m_sessionKey = host.toLower() + ':' + QByteArray::number(port);
        SSL_set_ex_data(m_ssl.get(), SessionCache::keyIndex(), &m_sessionKey);
        SessionCache::instance().offer(m_ssl.get(), m_sessionKey);
    }
    for (;;) {
        throwIfCancelled();
        ERR_clear_error();
        const int done = SSL_connect(m_ssl.get());
        if (done == 1)
            break;
        waitForTls(done);
    }
    m_tlsUp = true;
}

// Waits for what an unfinished TLS call needs, or throws the reason it failed.
void Connection::waitForTls(int returned)
{
    const int error = SSL_get_error(m_ssl.get(), returned);
    if (error == SSL_ERROR_WANT_READ) {
        waitFor(m_socket, POLLIN);
        return;
    }
    if (error == SSL_ERROR_WANT_WRITE) {
        waitFor(m_socket, POLLOUT);
        return;
    }
    m_tlsBroken = true;
    if (error == SSL_ERROR_SYSCALL && m_ioError != 0)
        throw socketError(m_ioError);
    if (!m_tlsUp) {
        const long verified = SSL_get_verify_result(m_ssl.get());
        if (verified != X509_V_OK)
            throw Ended{false, ClientFailureCode, certificateFailure(verified, m_tlsHost)};
    }
    if (error == SSL_ERROR_ZERO_RETURN ||
        (error == SSL_ERROR_SYSCALL && ERR_peek_last_error() == 0))
        throw Ended{false, ClientFailureCode,
                    tlsFailure(QStringLiteral("Verbindung vom Server geschlossen"))};
    throw Ended{false, ClientFailureCode, tlsFailure(openSslReason())};
}

// TLS reaches the socket through this instead of OpenSSL's socket BIO, whose writes
// would raise SIGPIPE on a connection the server has closed; reads count as heard.
BIO_METHOD* Connection::socketMethod()
{
    static BIO_METHOD* const method = [] {
        BIO_METHOD* m =
            BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "pelvaro exchange socket");
        BIO_meth_set_write(m, &Connection::bioWrite);
        BIO_meth_set_read(m, &Connection::bioRead);
        BIO_meth_set_ctrl(m, &Connection::bioCtrl);
        return m;
    }();
    return method;
}

int Connection::bioWrite(BIO* bio, const char* data, int size)
{
    auto* self = static_cast<Connection*>(BIO_get_data(bio));
    BIO_clear_retry_flags(bio);
    const ssize_t n = ::send(self->m_socket, data, size_t(size), MSG_NOSIGNAL);
    if (n >= 0)
        return int(n);
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
        BIO_set_retry_write(bio);
    else
        self->m_ioError = errno;
    return -1;
}

int Connection::bioRead(BIO* bio, char* data, int size)
{
    auto* self = static_cast<Connection*>(BIO_get_data(bio));
    BIO_clear_retry_flags(bio);
    const ssize_t n = ::recv(self->m_socket, data, size_t(size), 0);
    if (n > 0)
        self->heardFromPeer();
    if (n == 0)
        self->m_peerClosed = true;
    if (n >= 0)
        return int(n);
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
        BIO_set_retry_read(bio);
    else
        self->m_ioError = errno;
    return -1;
}

// Without an answer to BIO_CTRL_EOF OpenSSL cannot tell the server's end of the socket
// from a failed read, and reports every close without close_notify as an error.
long Connection::bioCtrl(BIO* bio, int command, long /*number*/, void* /*pointer*/)
{
    if (command == BIO_CTRL_FLUSH)
        return 1;
    if (command == BIO_CTRL_EOF)
        return static_cast<Connection*>(BIO_get_data(bio))->m_peerClosed ? 1 : 0;
    return 0;
}

// Capped at a year, which keeps the deadline far inside the clock's range.
int Connection::derivedTotal(int idleSeconds)
{
    constexpr qint64 year = 365 * 24 * 3600;
    return int(std::min(qint64(idleSeconds) * ExchangeRequest::TotalPerIdleLimit, year));
}

Ended Connection::socketError(int error)
{
    return Ended{false, ClientFailureCode, systemError(error)};
}

void Connection::throwIfCancelled() const
{
    if (m_cancelled.load(std::memory_order_relaxed))
        throw Ended{true, 0, {}};
}

void Connection::heardFromPeer()
{
    if (m_idleSeconds > 0)
        m_idleDeadline = Clock::now() + std::chrono::seconds(m_idleSeconds);
}

// The one place an exchange waits: `fds` plus the cancel event, at most until the idle
// or the total time limit runs out. Returns poll's count (0: `timeoutMs` passed).
int Connection::pollWithCancel(std::vector<pollfd>& fds, int timeoutMs)
{
    fds.push_back(pollfd{m_cancelFd, POLLIN, 0});
    for (;;) {
        int waitMs = timeoutMs;
        bool limited = false;
        const auto limit = [&](int seconds, Clock::time_point deadline, auto text) {
            if (seconds <= 0)
                return;
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                throw Ended{false, ClientFailureCode, text(seconds)};
            if (waitMs < 0 || left < waitMs) {
                waitMs = int(left);
                limited = true;
            }
        };
        limit(m_totalSeconds, m_totalDeadline, totalTimeout);
        limit(m_idleSeconds, m_idleDeadline, idleTimeout);
        const int n = ::poll(fds.data(), nfds_t(fds.size()), waitMs);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw socketError(errno);
        if (fds.back().revents != 0)
            throw Ended{true, 0, {}};
        if (n == 0 && limited)
            continue; // the checks at the top end the exchange when a limit is reached
        fds.pop_back();
        return n;
    }
}

// Returns what poll saw on `fd`.
short Connection::waitFor(int fd, short events)
{
    std::vector<pollfd> fds{pollfd{fd, events, 0}};
    pollWithCancel(fds, -1);
    return fds.front().revents;
}

std::vector<sockaddr_storage> Connection::resolve(const QByteArray& host, quint16 port)
{
    if (reservedInvalidName(host) || host.contains('\0'))
        throw Ended{false, ClientFailureCode, cantResolve()};
    // This c-ares asks the name server even for a numeric address when both families
    // are wanted, so numeric hosts are taken as they are.
    sockaddr_storage numeric{};
    auto& v4 = reinterpret_cast<sockaddr_in&>(numeric);
    auto& v6 = reinterpret_cast<sockaddr_in6&>(numeric);
    if (::inet_pton(AF_INET, host.constData(), &v4.sin_addr) == 1) {
        v4.sin_family = AF_INET;
        v4.sin_port = htons(port);
        return {numeric};
    }
    if (::inet_pton(AF_INET6, host.constData(), &v6.sin6_addr) == 1) {
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(port);
        return {numeric};
    }
    base::NameLookup lookup(host, AF_UNSPEC, m_nameServers);
    if (lookup.nameServersRefused())
        throw Ended{false, ClientFailureCode,
                    QStringLiteral("Namensserver nicht verwendbar: ") +
                        QString::fromLatin1(m_nameServers)};
    if (lookup.startError() != 0)
        throw Ended{false, ClientFailureCode, cantResolve()};
    while (!lookup.done()) {
        base::NameLookup::Wait wait = lookup.waitSet();
        if (wait.stuck())
            break; // nothing left that could finish the look-up
        if (pollWithCancel(wait.fds, wait.timeoutMs) == 0) {
            lookup.process(-1, -1);
            continue;
        }
        for (const pollfd& p : wait.fds) {
            const bool readable = p.revents & (POLLIN | POLLERR | POLLHUP);
            const bool writable = p.revents & POLLOUT;
            if (readable)
                heardFromPeer();
            if (readable || writable)
                lookup.process(readable ? p.fd : -1, writable ? p.fd : -1);
        }
    }
    std::vector<sockaddr_storage> addresses = lookup.addresses();
    if (addresses.empty())
        throw Ended{false, ClientFailureCode, cantResolve()};
    for (sockaddr_storage& address : addresses) {
        if (address.ss_family == AF_INET)
            reinterpret_cast<sockaddr_in&>(address).sin_port = htons(port);
        else
            reinterpret_cast<sockaddr_in6&>(address).sin6_port = htons(port);
    }
    return addresses;
}

// 0 when connected, else the error number.
int Connection::tryConnect(const sockaddr_storage& address)
{
    m_socket = ::socket(address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_socket < 0)
        return errno;
    const socklen_t length =
        address.ss_family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
    int error = 0;
    if (::connect(m_socket, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        error = errno;
        if (error == EINPROGRESS || error == EINTR) {
            // Writable without an error flag means connected; only a failed connect
            // needs its reason fetched.
            error = 0;
            if (waitFor(m_socket, POLLOUT) & (POLLERR | POLLHUP)) {
                socklen_t size = sizeof error;
                if (::getsockopt(m_socket, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
                    error = errno;
            }
        }
    }
    if (error != 0)
        closeSocket();
    return error;
}

} // namespace pelvaro::submit::http
