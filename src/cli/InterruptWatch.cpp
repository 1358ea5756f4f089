/*
 * Catches SIGINT, and SIGTERM when asked, by writing one byte per signal into a non-blocking
 * socket pair whose read end an event loop can watch. drain() moves the waiting bytes into
 * m_received; take() returns the rise since its last call, and total() returns the whole count.
 * The pair is shared file-wide, hence one watch at a time.
 */
#include "cli/InterruptWatch.h"

#include "base/Error.h"
#include "base/SystemError.h"

#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace pelvaro::cli {

namespace {

// The handler may only write to a descriptor; both ends never block.
int signalPipe[2] = {-1, -1};

void onInterrupt(int)
{
    const int saved = errno;
    const char byte = 1;
    // Only write is called, as it may be inside a signal handler; errno is restored for the
    // interrupted code.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

} // namespace

InterruptWatch::InterruptWatch(Signals which) : m_terminate(which == Signals::InterruptOrTerminate)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0)
        throw Error(QStringLiteral("Strg+C kann nicht abgefangen werden: %1")
                        .arg(base::SystemError::text(errno)));
    struct sigaction action = {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    // SA_RESTART resumes system calls the signal interrupted instead of failing them with EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, &m_previous);
    if (m_terminate)
        ::sigaction(SIGTERM, &action, &m_previousTerminate);
}

InterruptWatch::~InterruptWatch()
{
    ::sigaction(SIGINT, &m_previous, nullptr);
    if (m_terminate)
        ::sigaction(SIGTERM, &m_previousTerminate, nullptr);
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

int InterruptWatch::descriptor() const
{
    return signalPipe[0];
}

void InterruptWatch::drain()
{
    char bytes[16];
    // Stops once the non-blocking end is empty and read returns -1.
    for (ssize_t got; (got = ::read(signalPipe[0], bytes, sizeof bytes)) > 0;)
        m_received += int(got);
}

int InterruptWatch::take()
{
    drain();
    const int fresh = m_received - m_reported;
    m_reported = m_received;
    return fresh;
}

int InterruptWatch::total()
{
    drain();
    return m_received;
}

} // namespace pelvaro::cli
