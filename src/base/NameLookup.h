#pragma once

#include <QByteArray>

#include <poll.h>
#include <sys/socket.h>

#include <memory>
#include <vector>

namespace pelvaro::base {

// One name look-up through c-ares, owned: the channel goes with the object, ending a
// look-up still under way. It never waits itself, so a blocking poll loop (the exchange)
// and Qt's socket notifiers (the ping check) drive it alike: wait for what waitSet() names,
// then hand what became ready to process().
class NameLookup
{
public:
    // Starts looking `host` up in `family` (AF_UNSPEC or AF_INET) with the system's
    // resolver, or with `nameServers` ("127.0.0.1:5353,..." as c-ares takes it). A name
    // c-ares cannot be asked about (empty, or with a NUL) ends at once with nothing found.
    NameLookup(const QByteArray& host, int family, const QByteArray& nameServers = {});
    ~NameLookup();
    NameLookup(const NameLookup&) = delete;
    NameLookup& operator=(const NameLookup&) = delete;

    // 0 when the look-up runs or ran; else c-ares' status from setting up the channel.
    int startError() const { return m_startError; }
    // Whether the name servers could not be used (a start error that names them).
    bool nameServersRefused() const { return m_nameServersRefused; }
    bool done() const;
    // The addresses found, in c-ares' order, of the families asked for; port 0.
    const std::vector<sockaddr_storage>& addresses() const;

    struct Wait
    {
        std::vector<pollfd> fds;
        int timeoutMs = -1; // when c-ares wants process() called anyway; -1: never
        bool stuck() const { return fds.empty() && timeoutMs < 0; }
    };
    Wait waitSet() const;
    // After a wait: the descriptor that became readable and the one that became writable,
    // -1 for none (both -1 after the timeout).
    void process(int readFd, int writeFd);

private:
    struct State;
    std::unique_ptr<State> m_state;
    int m_startError = 0;
    bool m_nameServersRefused = false;
};

} // namespace pelvaro::base
