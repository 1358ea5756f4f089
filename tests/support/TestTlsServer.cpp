/*
 * Provides loopback servers for TLS tests. A process-wide test authority and leaf key are made
 * once, and leaf certificates of each kind are built and signed with OpenSSL on demand. Listener
 * owns a listening TCP socket, an accept thread and one thread per connection; when it is
 * destroyed, its stop eventfd and socket shutdowns end them. TestTlsServer runs a handshake and
 * one HTTP exchange per connection, or stalls or half-closes it, and records requests, resumption
 * and server names under a mutex whose condition variable serves the wait methods.
 * TestConnectProxy reads a CONNECT header, then closes, refuses or tunnels to a fixed loopback
 * port.
 */
#include "TestTlsServer.h"

#include "submit/OpenSslHandles.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <list>
#include <mutex>
#include <set>
#include <thread>

namespace pelvaro::test {

namespace {

// --- certificates --------------------------------------------------------------------------

using Key = ssl::Key;
using Cert = ssl::Certificate;

// The context names both issuer and subject, so the "hash" subject key identifier is taken from
// the subject's key. ASSERT_NE returns early from this void helper, leaving the certificate
// without that extension.
void addExtension(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    ASSERT_NE(extension, nullptr) << value;
    X509_add_ext(cert, extension, -1);
    X509_EXTENSION_free(extension);
}

// Valid from `fromDays` to `toDays` days from now; signed by `issuer` (itself when null).
Cert makeCertificate(EVP_PKEY* key, const char* commonName, const char* altNames, bool ca,
                     long fromDays, long toDays, X509* issuer, EVP_PKEY* issuerKey)
{
    // A counter shared by every certificate made in the process, so each one gets its own serial.
    static std::atomic<long> serial{1};
    Cert cert(X509_new());
    // A version field of 2 means X.509 v3, which extensions require.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial++);
    // Offsets are in seconds from now: fromDays of -1 starts the validity a day ago, so the
    // certificate is valid at once.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), fromDays * 24 * 3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), toDays * 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    // Without an issuer the certificate is self-signed: its issuer name equals its subject name,
    // and it is signed with its own key.
    X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);
    X509* signer = issuer ? issuer : cert.get();
    // The authority gets key usage for signing certificates. A leaf gets serverAuth and the
    // alternative names a client checks the host against.
    if (ca) {
        addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
        addExtension(cert.get(), signer, NID_subject_alt_name, altNames);
    }
    addExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
    EXPECT_GT(X509_sign(cert.get(), issuer ? issuerKey : key, EVP_sha256()), 0);
    return cert;
}

// The test authority and a leaf key, made once per process.
struct Authority
{
    // Members initialize in declaration order, so key exists before cert uses it. Every leaf kind
    // shares leafKey, which is why a single leafKeyPem fits them all.
    Key key{EVP_EC_gen("P-256")};
    Key leafKey{EVP_EC_gen("P-256")};
    Cert cert =
        makeCertificate(key.get(), "Pelvaro Test-CA", nullptr, true, -1, 30, nullptr, nullptr);

    static Authority& instance()
    {
        // A function-local static: built on first use, once per process, with thread-safe
        // initialization under C++ rules.
        static Authority authority;
        return authority;
    }
};

const char* const goodNames = "DNS:suchdienst.test,IP:127.0.0.1";

Cert leafCertificate(TestTlsServer::Certificate kind)
{
    Authority& a = Authority::instance();
    switch (kind) {
    case TestTlsServer::Certificate::Good:
        // Valid from yesterday for 30 days, issued by the authority, and carrying both the DNS
        // name and the loopback address.
        return makeCertificate(a.leafKey.get(), "suchdienst.test", goodNames, false, -1, 30,
                               a.cert.get(), a.key.get());
    case TestTlsServer::Certificate::Expired:
        // This one ran from ten days ago to one day ago, so it has expired.
        return makeCertificate(a.leafKey.get(), "suchdienst.test", goodNames, false, -10, -1,
                               a.cert.get(), a.key.get());
    case TestTlsServer::Certificate::WrongHost:
        return makeCertificate(a.leafKey.get(), "anderer.test", "DNS:anderer.test", false, -1, 30,
                               a.cert.get(), a.key.get());
    case TestTlsServer::Certificate::SelfSigned:
        break;
    }
    // SelfSigned breaks out of the switch to here: the good names and dates, but signed with the
    // leaf key itself.
    return makeCertificate(a.leafKey.get(), "suchdienst.test", goodNames, false, -1, 30, nullptr,
                           nullptr);
}

// --- a listening socket with a thread per connection ---------------------------------------

class Listener
{
public:
    using Handler = std::function<void(int fd)>;

    Listener()
    {
        // Nothing ever reads this eventfd, so once written it stays readable and every thread
        // polling it sees the stop.
        m_stopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        const bool ok =
            m_stopFd >= 0 && m_listenFd >= 0 &&
            ::bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
            ::listen(m_listenFd, 64) == 0 &&
            ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
        // Binding port 0 lets the kernel choose a free loopback port, which getsockname reads
        // back.
        EXPECT_TRUE(ok) << "test server could not listen: " << std::strerror(errno);
        m_port = ntohs(address.sin_port);
    }

    // Separate from the constructor: the handler may use members of the owner that are
    // set up after the listener.
    void start(Handler handler)
    {
        m_handler = std::move(handler);
        m_thread = std::thread([this] { acceptLoop(); });
    }

    ~Listener()
    {
        const quint64 one = 1;
        // Written before any join: it ends acceptLoop and the polls in holdUntilClosed and relay.
        [[maybe_unused]] const ssize_t written = ::write(m_stopFd, &one, sizeof one);
        // The accept thread is joined before the connection threads, so no thread is added to
        // m_connections while they are being joined below.
        if (m_thread.joinable())
            m_thread.join();
        {
            std::lock_guard lock(m_mutex);
            // Wakes every connection thread blocked in a read or write.
            for (int fd : m_open)
                ::shutdown(fd, SHUT_RDWR);
        }
        // Each connection thread erases and closes its own fd under the mutex, so the shutdowns
        // above only touch descriptors still open. A thread blocked in SSL_read or recv then
        // returns and can be joined.
        for (std::thread& t : m_connections)
            t.join();
        ::close(m_listenFd);
        ::close(m_stopFd);
    }

    quint16 port() const { return m_port; }
    int stopFd() const { return m_stopFd; }

    int accepted() const
    {
        std::lock_guard lock(m_mutex);
        return m_accepted;
    }
    bool waitForAccepted(int count, std::chrono::milliseconds timeout) const
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return m_accepted >= count; });
    }
    bool waitForNoneOpen(std::chrono::milliseconds timeout) const
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return m_open.empty(); });
    }

private:
    void acceptLoop()
    {
        for (;;) {
            pollfd fds[2] = {{m_listenFd, POLLIN, 0}, {m_stopFd, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0 && errno != EINTR)
                return;
            // The stop descriptor wins over pending connections.
            if (fds[1].revents)
                return;
            if (!fds[0].revents)
                continue;
            // A failed accept simply waits for the next connection.
            const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            // The fd is registered and counted under the lock before its thread starts, so
            // waitForAccepted sees it and the thread's erase cannot run first.
            std::lock_guard lock(m_mutex);
            m_open.insert(fd);
            ++m_accepted;
            m_changed.notify_all();
            m_connections.emplace_back([this, fd] {
                m_handler(fd);
                // After the handler returns, the fd is erased and closed under the lock, and
                // waiters for no open connections are woken.
                std::lock_guard done(m_mutex);
                m_open.erase(fd);
                ::close(fd);
                m_changed.notify_all();
            });
        }
    }

    int m_stopFd = -1;
    int m_listenFd = -1;
    quint16 m_port = 0;
    Handler m_handler;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::set<int> m_open;
    // Only ever grows: it counts connections accepted so far, whether or not they completed a
    // handshake.
    int m_accepted = 0;
    std::list<std::thread> m_connections;
};

// Reads and ignores until the peer closes or the listener stops; `firstBytes` is called
// once the peer has sent something.
void holdUntilClosed(int fd, int stopFd, const std::function<void()>& firstBytes)
{
    char buffer[512];
    bool heard = false;
    for (;;) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            return;
        if (fds[1].revents)
            return;
        if (!fds[0].revents)
            continue;
        // Returns on end of stream or a read error; the peer's bytes are discarded.
        if (::recv(fd, buffer, sizeof buffer, 0) <= 0)
            return;
        // firstBytes runs only for the first chunk received.
        if (!heard)
            firstBytes();
        heard = true;
    }
}

// The header block and as much body as Content-Length names.
bool requestComplete(const QByteArray& bytes)
{
    const qsizetype end = bytes.indexOf("\r\n\r\n");
    if (end < 0)
        return false;
    qint64 length = 0;
    // Splitting on \n leaves a trailing \r on each line, which trimmed() drops. If there are
    // several Content-Length lines, the last one wins.
    for (const QByteArray& line : bytes.left(end).split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == "content-length")
            length = line.mid(colon + 1).trimmed().toLongLong();
    }
    // For example, headers ending at index 100 with Content-Length 5 need 100 + 4 + 5 = 109 bytes.
    // Without a Content-Length, the blank line alone completes the request.
    return bytes.size() >= end + 4 + length;
}

} // namespace

// --- TestTlsServer -------------------------------------------------------------------------

struct TestTlsServer::Impl
{
    // The constructor fills this before the listener starts; after that serve only reads it.
    ssl::SslContext context;
    Behaviour behaviour = Behaviour::Answer;
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    QByteArray answer =
        "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<html>eingetragen</html>";
    // requests, resumed and serverNames each get one entry per completed handshake.
    QList<QByteArray> requests;
    QList<bool> resumed;
    QList<QByteArray> serverNames;
    // Counts StallHandshake connections that have received any bytes.
    int stalledHellos = 0;
    Listener listener; // last: its threads stop before the members above go

    void serve(int fd)
    {
        // Reads the client's bytes but never answers, leaving the handshake hanging until the
        // client closes or the listener stops.
        if (behaviour == Behaviour::StallHandshake) {
            holdUntilClosed(fd, listener.stopFd(), [this] {
                std::lock_guard lock(mutex);
                ++stalledHellos;
                changed.notify_all();
            });
            return;
        }
        if (behaviour == Behaviour::CloseInHandshake) {
            // The FIN goes out while the client's bytes are read on, so it sees an orderly
            // end rather than the reset a close with unread bytes would send.
            holdUntilClosed(fd, listener.stopFd(), [fd] { ::shutdown(fd, SHUT_WR); });
            return;
        }
        const ssl::Ssl connection(SSL_new(context.get()));
        SSL* const ssl = connection.get();
        SSL_set_fd(ssl, fd);
        // A failed handshake returns without recording anything, and the Listener then closes fd.
        if (SSL_accept(ssl) == 1) {
            {
                std::lock_guard lock(mutex);
                // A result of 1 means the client resumed a cached session. The name is the SNI
                // host, or empty when the client sent none.
                resumed.append(SSL_session_reused(ssl) == 1);
                const char* name = SSL_get_servername(ssl, TLSEXT_NAMETYPE_host_name);
                serverNames.append(name ? QByteArray(name) : QByteArray());
            }
            QByteArray request;
            char buffer[4096];
            int n = 0;
            // Reads until requestComplete holds or the connection ends; an incomplete request is
            // still recorded below.
            while (!requestComplete(request) && (n = SSL_read(ssl, buffer, sizeof buffer)) > 0)
                request.append(buffer, n);
            QByteArray reply;
            {
                std::lock_guard lock(mutex);
                requests.append(request);
                // The reply is copied under the lock, so setAnswer from a test thread does not
                // race the write.
                reply = answer;
                changed.notify_all();
            }
            // Only a complete request is answered. In Answer mode a close_notify follows the
            // reply; other behaviours leave the Listener to close the socket without one.
            if (requestComplete(request)) {
                SSL_write(ssl, reply.constData(), int(reply.size()));
                if (behaviour == Behaviour::Answer)
                    SSL_shutdown(ssl);
            }
        }
    }
};

TestTlsServer::TestTlsServer(Certificate certificate, Behaviour behaviour)
    : m_impl(std::make_unique<Impl>())
{
    Impl& d = *m_impl;
    d.behaviour = behaviour;
    d.context.reset(SSL_CTX_new(TLS_server_method()));
    // Each server gets a freshly made certificate of the requested kind.
    const Cert cert = leafCertificate(certificate);
    EXPECT_EQ(SSL_CTX_use_certificate(d.context.get(), cert.get()), 1);
    EXPECT_EQ(SSL_CTX_use_PrivateKey(d.context.get(), Authority::instance().leafKey.get()), 1);
    // The chain a real server sends: leaf and intermediate, here the authority itself.
    if (certificate != Certificate::SelfSigned)
        SSL_CTX_add1_chain_cert(d.context.get(), Authority::instance().cert.get());
    // Started last, once context and behaviour are set, because serve reads both from connection
    // threads.
    d.listener.start([&d](int fd) { d.serve(fd); });
}

TestTlsServer::~TestTlsServer() = default;

quint16 TestTlsServer::port() const
{
    return m_impl->listener.port();
}

QString TestTlsServer::url(const QString& pathAndQuery) const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(port()) + pathAndQuery;
}

void TestTlsServer::setAnswer(const QByteArray& answer)
{
    std::lock_guard lock(m_impl->mutex);
    // Applies to every connection whose request is recorded after this call.
    m_impl->answer = answer;
}

namespace {

template <typename Write> QByteArray pemOf(Write write)
{
    // A memory BIO collects the PEM text. BIO_get_mem_data points into its buffer, and the
    // QByteArray copies that text before bio is freed.
    const ssl::Bio bio(BIO_new(BIO_s_mem()));
    write(bio.get());
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, size);
}

} // namespace

QByteArray TestTlsServer::caPem()
{
    return pemOf([](BIO* bio) { PEM_write_bio_X509(bio, Authority::instance().cert.get()); });
}

QByteArray TestTlsServer::goodChainPem()
{
    const Cert leaf = leafCertificate(Certificate::Good);
    // A newly made Good leaf followed by the authority, leaf first as in a served chain.
    return pemOf([&](BIO* bio) { PEM_write_bio_X509(bio, leaf.get()); }) + caPem();
}

QByteArray TestTlsServer::leafKeyPem()
{
    return pemOf([](BIO* bio) {
        // No cipher is passed, so the key is written unencrypted.
        PEM_write_bio_PrivateKey(bio, Authority::instance().leafKey.get(), nullptr, nullptr, 0,
                                 nullptr, nullptr);
    });
}

int TestTlsServer::connections() const
{
    // Counts every accepted TCP connection, including stalled ones and those closed during the
    // handshake.
    return m_impl->listener.accepted();
}

bool TestTlsServer::waitForConnections(int count, std::chrono::milliseconds timeout) const
{
    return m_impl->listener.waitForAccepted(count, timeout);
}

bool TestTlsServer::waitForNoConnections(std::chrono::milliseconds timeout) const
{
    // True once no connection thread is still inside its handler.
    return m_impl->listener.waitForNoneOpen(timeout);
}

bool TestTlsServer::waitForStalledHello(std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_impl->mutex);
    // Returns as soon as one stalled connection has received bytes.
    return m_impl->changed.wait_for(lock, timeout, [&] { return m_impl->stalledHellos > 0; });
}

QList<QByteArray> TestTlsServer::requests() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->requests;
}

bool TestTlsServer::waitForRequests(int count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_impl->mutex);
    // Incomplete requests count too, since serve records whatever it read.
    return m_impl->changed.wait_for(lock, timeout,
                                    [&] { return m_impl->requests.size() >= count; });
}

QList<bool> TestTlsServer::resumed() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->resumed;
}

QList<QByteArray> TestTlsServer::serverNames() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->serverNames;
}

// --- TestConnectProxy ----------------------------------------------------------------------

struct TestConnectProxy::Impl
{
    quint16 targetPort = 0;
    Behaviour behaviour = Behaviour::Tunnel;
    // The start of the reply in Refuse mode; serve appends a CRLF, Content-Length: 0 and the blank
    // line.
    QByteArray refusal;
    mutable std::mutex mutex;
    QList<QByteArray> requests;
    Listener listener;

    void serve(int fd)
    {
        QByteArray head;
        char buffer[4096];
        // Reads until the header block's blank line; the request is dropped if the client closes
        // first.
        while (!head.contains("\r\n\r\n")) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                return;
            head.append(buffer, n);
        }
        {
            std::lock_guard lock(mutex);
            requests.append(head);
        }
        // Returning lets the Listener close the client socket without any reply.
        if (behaviour == Behaviour::Close)
            return;
        if (behaviour == Behaviour::Refuse) {
            // For example, a refusal of "HTTP/1.1 403 Forbidden" is sent as "HTTP/1.1 403
            // Forbidden\r\nContent-Length: 0\r\n\r\n".
            const QByteArray reply = refusal + "\r\nContent-Length: 0\r\n\r\n";
            ::send(fd, reply.constData(), size_t(reply.size()), MSG_NOSIGNAL);
            return;
        }
        // Always connects to targetPort on loopback, whatever host the CONNECT line names.
        const int target = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(targetPort);
        // If the target refuses the connection, the client gets no reply, only the close.
        if (::connect(target, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(target);
            return;
        }
        // MSG_NOSIGNAL makes a send to a closed peer fail with an error instead of raising
        // SIGPIPE.
        const QByteArray established = "HTTP/1.1 200 Connection established\r\n\r\n";
        ::send(fd, established.constData(), size_t(established.size()), MSG_NOSIGNAL);
        // relay returns on end of stream, error or stop. The Listener closes the client fd
        // afterwards.
        relay(fd, target);
        ::close(target);
    }

    void relay(int client, int target)
    {
        char buffer[16384];
        for (;;) {
            pollfd fds[3] = {
                {client, POLLIN, 0}, {target, POLLIN, 0}, {listener.stopFd(), POLLIN, 0}};
            if (::poll(fds, 3, -1) < 0 && errno != EINTR)
                return;
            // Stop takes priority over pending data.
            if (fds[2].revents)
                return;
            for (int i = 0; i < 2; ++i) {
                if (!fds[i].revents)
                    continue;
                // Index i reads side i, and 1 - i picks the other side: client to target, target
                // to client.
                const ssize_t n = ::recv(fds[i].fd, buffer, sizeof buffer, 0);
                if (n <= 0)
                    return;
                // A short or failed send ends the tunnel, after which both sockets are closed.
                if (::send(fds[1 - i].fd, buffer, size_t(n), MSG_NOSIGNAL) != n)
                    return;
            }
        }
    }
};

TestConnectProxy::TestConnectProxy(quint16 targetPort, Behaviour behaviour,
                                   const QByteArray& refusal)
    : m_impl(std::make_unique<Impl>())
{
    m_impl->targetPort = targetPort;
    m_impl->behaviour = behaviour;
    m_impl->refusal = refusal;
    // The raw pointer stays valid for every connection thread. listener is Impl's last member, so
    // it is destroyed first and joins its threads while the rest of Impl still exists.
    m_impl->listener.start([d = m_impl.get()](int fd) { d->serve(fd); });
}

TestConnectProxy::~TestConnectProxy() = default;

QString TestConnectProxy::address() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_impl->listener.port());
}

QList<QByteArray> TestConnectProxy::requests() const
{
    std::lock_guard lock(m_impl->mutex);
    // Returns copies of every header block received, in arrival order, including those then
    // refused or closed.
    return m_impl->requests;
}

} // namespace pelvaro::test
