/*
 * Runs one c-ares address look-up without ever blocking. The constructor sets up a channel and
 * starts ares_getaddrinfo, with State, held through a unique_ptr, as the callback argument. The
 * owner then waits on what waitSet() names and passes the ready descriptors to process(), until
 * State::finished sets done and stores the addresses. Every early failure also sets done, so
 * callers see the same end either way. The destructor's ares_destroy ends a look-up still running.
 */
#include "base/NameLookup.h"

#include <ares.h>
#include <netinet/in.h>

#include <cstring>
#include <mutex>

namespace pelvaro::base {

namespace {

void initAresOnce()
{
    static std::once_flag once;
    // ares_library_init is process-wide, so call_once runs it only once however many look-ups
    // start.
    std::call_once(once, [] { ares_library_init(ARES_LIB_INIT_ALL); });
}

} // namespace

// The callback may run inside ares_getaddrinfo (hosts file) or ares_destroy (the end of a
// look-up still under way), so what it writes lives as long as the channel.
struct NameLookup::State
{
    ares_channel channel = nullptr;
    bool done = false;
    std::vector<sockaddr_storage> addresses;

    static void finished(void* arg, int /*status*/, int /*timeouts*/, ares_addrinfo* info)
    {
        auto* state = static_cast<State*>(arg);
        // Done is set before info is looked at, so a call without results still ends the look-up.
        state->done = true;
        if (!info)
            return;
        for (ares_addrinfo_node* node = info->nodes; node; node = node->ai_next) {
            // Nodes of other families are skipped, as is any address too long for
            // sockaddr_storage, so the memcpy below cannot overrun.
            if ((node->ai_family != AF_INET && node->ai_family != AF_INET6) ||
                node->ai_addrlen > sizeof(sockaddr_storage))
                continue;
            sockaddr_storage address{};
            std::memcpy(&address, node->ai_addr, node->ai_addrlen);
            state->addresses.push_back(address);
        }
        ares_freeaddrinfo(info);
    }
};

NameLookup::NameLookup(const QByteArray& host, int family, const QByteArray& nameServers)
    : m_state(std::make_unique<State>())
{
    initAresOnce();
    m_startError = ares_init(&m_state->channel);
    if (m_startError != ARES_SUCCESS) {
        m_state->channel = nullptr;
        m_state->done = true;
        return;
    }
    if (!nameServers.isEmpty()) {
        m_startError = ares_set_servers_ports_csv(m_state->channel, nameServers.constData());
        if (m_startError != ARES_SUCCESS) {
            // The channel exists here, so the destructor still destroys it; done keeps waitSet()
            // and process() from using it.
            m_nameServersRefused = true;
            m_state->done = true;
            return;
        }
    }
    // The check for an embedded NUL matters because constData() would hand c-ares a name cut short
    // at that byte.
    if (host.isEmpty() || host.contains('\0')) {
        m_state->done = true;
        return;
    }
    ares_addrinfo_hints hints{};
    hints.ai_family = family;
    hints.ai_socktype = SOCK_STREAM;
    ares_getaddrinfo(m_state->channel, host.constData(), nullptr, &hints, &State::finished,
                     m_state.get());
}

NameLookup::~NameLookup()
{
    if (m_state->channel)
        ares_destroy(m_state->channel);
}

bool NameLookup::done() const
{
    return m_state->done;
}

const std::vector<sockaddr_storage>& NameLookup::addresses() const
{
    return m_state->addresses;
}

NameLookup::Wait NameLookup::waitSet() const
{
    Wait wait;
    if (!m_state->channel || m_state->done)
        return wait;
    ares_socket_t sockets[ARES_GETSOCK_MAXNUM];
    const int bits = ares_getsock(m_state->channel, sockets, ARES_GETSOCK_MAXNUM);
    for (int i = 0; i < ARES_GETSOCK_MAXNUM; ++i) {
        short events = 0;
        if (ARES_GETSOCK_READABLE(bits, i))
            events |= POLLIN;
        if (ARES_GETSOCK_WRITABLE(bits, i))
            events |= POLLOUT;
        if (events)
            wait.fds.push_back(pollfd{sockets[i], events, 0});
    }
    timeval tv{};
    if (const timeval* timeout = ares_timeout(m_state->channel, nullptr, &tv))
        wait.timeoutMs = int(timeout->tv_sec * 1000 + (timeout->tv_usec + 999) / 1000);
    return wait;
}

void NameLookup::process(int readFd, int writeFd)
{
    // Negative descriptors become ARES_SOCKET_BAD, so a (-1, -1) call after a plain timeout only
    // lets c-ares handle its timeouts.
    if (m_state->channel && !m_state->done)
        ares_process_fd(m_state->channel, readFd < 0 ? ARES_SOCKET_BAD : readFd,
                        writeFd < 0 ? ARES_SOCKET_BAD : writeFd);
}

} // namespace pelvaro::base
