#pragma once

#include "submit/OpenSslHandles.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <chrono>
#include <optional>

#include <poll.h>

namespace pelvaro::cli {

// One client of the demo farm, from the accepted socket to its close: the request (plain, or
// inside a CONNECT tunnel after the proxy's consent and the TLS handshake), the service's
// delay, the answer, and the reading away of what the client still sends. An answer that
// keeps the connection open is followed by the next request instead (pipelined ones too),
// until the client closes or stays silent too long. It never blocks: the farm polls for
// events() and calls step() on readiness or when due() has come.
class DemoConnection
{
public:
    Q_DISABLE_COPY_MOVE(DemoConnection)

    using Clock = std::chrono::steady_clock;

    struct Reply
    {
        QByteArray bytes;
        QString logLine;                    // told when the answer starts to go out
        std::chrono::milliseconds delay{0}; // the service's time to answer
        bool keepOpen = false;              // the next request may follow on the connection
    };

    // What a connection asks of the farm it belongs to.
    class Farm
    {
    public:
        virtual ~Farm() = default;
        // The answer to one request, or to bytes that cannot become one; `secure`: it came
        // through a tunnel.
        virtual Reply answer(const QByteArray& request, bool secure) = 0;
        // The server side of TLS on `fd` for `host`, or null when none can be made.
        virtual ssl::Ssl tunnel(int fd, const QByteArray& host) = 0;
        virtual void log(const QString& line) = 0;
    };

    // Takes `fd`, a non-blocking accepted socket, and closes it at its end.
    DemoConnection(int fd, Farm& farm);
    ~DemoConnection();

    int fd() const { return m_fd; }
    // The poll events it waits for now; none while it only waits for due().
    short events() const;
    // When step() is due without an event: an answer's delay, the end of draining or the
    // patience for a kept-open connection's next request is up.
    std::optional<Clock::time_point> due() const;
    // Advances on what poll reported for fd() (0 for nothing) at `now`.
    void step(short revents, Clock::time_point now);
    // Finished: it can be dropped, which closes the socket.
    bool done() const { return m_state == State::Done; }

private:
    enum class State
    {
        TunnelReply, // the proxy's "200 Connection established", in plain text
        Handshake,
        Reading,
        Waiting,
        Writing,
        Draining,
        Done
    };
    void readPlain();
    void openTunnel(bool open);
    void serveTunnel();
    bool sendTunnelReply();
    bool handshake();
    void readSecretly();
    void takeRequest(bool open);
    void startAnswer(const QByteArray& request);
    void write();
    void awaitNext();
    bool sendPlain();
    bool sendSecretly();
    void finish();
    void startDraining();
    bool receive(QByteArray* into);
    bool tlsWaits(int returned);

    Farm& m_farm;
    int m_fd;
    State m_state = State::Reading;
    Clock::time_point m_due;
    QByteArray m_input;
    QByteArray m_output;
    qsizetype m_written = 0;
    QString m_logLine;
    bool m_keepOpen = false; // the answer going out leaves the connection open
    bool m_idle = false;     // kept open, no byte of the next request yet: m_due ends it
    ssl::Ssl m_ssl;          // inside a tunnel
    short m_wants = POLLIN;  // what the unfinished TLS call waits for
};

} // namespace pelvaro::cli
