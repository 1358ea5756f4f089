#pragma once

// One exchange's connection: name lookup, connect, TLS and the socket's reads and writes,
// all waiting with the idle and total limits and ended at once by a cancel. Internal to the
// exchange.

#include "submit/HttpExchange.h"
#include "submit/OpenSslHandles.h"

#include <QByteArray>
#include <QString>

#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <vector>

namespace pelvaro::submit::http {

// Answer pages are small; a modest block keeps two dozen workers' buffers small too.
inline constexpr qsizetype ReadBlock = 16 * 1024;
inline constexpr int ClientFailureCode = 404;

using Clock = std::chrono::steady_clock;

QString cantResolve();
QString systemError(int error);
QString badAnswer(const QString& detail);
QString idleTimeout(int seconds);
QString totalTimeout(int seconds);
QString tlsFailure(const QString& detail);

struct TlsContext
{
    SSL_CTX* context = nullptr;
    QString problem;
};

// One context per CA file for the whole process: loading the system's certificate store
// costs far more than a handshake, and the contexts are safe to share between workers.
// A file that could not be used is tried again next time, so a repaired one counts.
TlsContext tlsContext(const QString& caFile);

// How an exchange ends early: cancelled, or a failure with the client's code and text.
struct Ended
{
    bool cancelled = false;
    int code = 0;
    QString text;
    bool answered = false; // the code is the server's
    QByteArray retryAfter = {};
};

class Connection
{
public:
    Connection(int cancelFd, const std::atomic<bool>& cancelled,
               const HttpExchange::Progress& progress, int idleTimeLimit, int totalTimeLimit,
               const QByteArray& nameServers);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void report(int percent) const;

    // A connection kept open for a further request gives that request limits of its own,
    // counted from now.
    void restartLimits();
    bool isOpen() const { return m_socket >= 0; }

    void connectTo(const QByteArray& host, quint16 port);

    // Sending and receiving try the socket first and wait only when it has nothing to
    // give: most calls then cost one system call instead of two. The cancel flag is looked
    // at before each try, so a server that never pauses cannot keep a cancel out.
    void sendAll(const QByteArray& bytes);

    // Appends at most `limit` bytes to `into`; 0 means the server closed. A service needs a
    // moment to answer a request just sent: the first read after sending waits before it
    // tries, which spares a read that would only say "not yet" on every exchange.
    qsizetype receive(QByteArray& into, qsizetype limit = ReadBlock);

    // As receive(), into the caller's buffer.
    qsizetype receiveRaw(char* buffer, qsizetype size);

    // `orderly`: the exchange went well, so a TLS session says goodbye (one attempt, no
    // waiting) and stays good for resumption.
    void closeSocket(bool orderly = true);

    // The handshake on the connected socket. The host is checked against the certificate
    // and sent as SNI (a numeric address only checked: SNI carries names).
    void startTls(SSL_CTX* context, const QByteArray& host, quint16 port, bool reuseSessions);

private:
    // Waits for what an unfinished TLS call needs, or throws the reason it failed.
    void waitForTls(int returned);

    // TLS reaches the socket through this instead of OpenSSL's socket BIO, whose writes
    // would raise SIGPIPE on a connection the server has closed; reads count as heard.
    static BIO_METHOD* socketMethod();

    static int bioWrite(BIO* bio, const char* data, int size);

    static int bioRead(BIO* bio, char* data, int size);

    // Without an answer to BIO_CTRL_EOF OpenSSL cannot tell the server's end of the socket
    // from a failed read, and reports every close without close_notify as an error.
    static long bioCtrl(BIO* bio, int command, long /*number*/, void* /*pointer*/);

    // Capped at a year, which keeps the deadline far inside the clock's range.
    static int derivedTotal(int idleSeconds);
    static Ended socketError(int error);

    void throwIfCancelled() const;

    void heardFromPeer();

    // The one place an exchange waits: `fds` plus the cancel event, at most until the idle
    // or the total time limit runs out. Returns poll's count (0: `timeoutMs` passed).
    int pollWithCancel(std::vector<pollfd>& fds, int timeoutMs);

    // Returns what poll saw on `fd`.
    short waitFor(int fd, short events);

    std::vector<sockaddr_storage> resolve(const QByteArray& host, quint16 port);

    // 0 when connected, else the error number.
    int tryConnect(const sockaddr_storage& address);

    int m_cancelFd;
    const std::atomic<bool>& m_cancelled;
    const HttpExchange::Progress& m_progress;
    const QByteArray& m_nameServers;
    const int m_idleSeconds;
    const int m_totalSeconds;
    Clock::time_point m_totalDeadline;
    Clock::time_point m_idleDeadline;
    int m_socket = -1;
    bool m_justSent = false;
    ssl::Ssl m_ssl;
    bool m_tlsUp = false;
    bool m_tlsBroken = false;
    int m_ioError = 0;
    bool m_peerClosed = false; // the socket read its end (TLS only)
    QByteArray m_tlsHost;
    QByteArray m_sessionKey; // lives as long as the SSL that points at it
};

} // namespace pelvaro::submit::http
