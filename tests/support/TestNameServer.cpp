/*
 * Runs a UDP name server on a loopback port for tests. A background thread counts every datagram
 * it receives and, unless the behaviour is Silent, answers each well-formed query with a "no such
 * name" reply built from that query's own header and question. The constructor binds the socket
 * and starts the thread; the destructor wakes the thread through an eventfd and joins it before
 * closing both descriptors. The query count is shared with test threads under a mutex, and
 * waitForQueries blocks on the condition variable that each received datagram signals.
 */
#include "TestNameServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QStringBuilder>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

namespace pelvaro::test {

namespace {

constexpr qsizetype DnsHeaderSize = 12;

// The header and question of a query turned into its "no such name" answer; nothing when
// the datagram is no query this server understands.
std::optional<QByteArray> noSuchNameAnswer(const QByteArray& query)
{
    // A datagram shorter than a header, or with the QR bit (0x80 of byte 2) already set, is not
    // answered, since that bit marks a response.
    if (query.size() < DnsHeaderSize || (quint8(query.at(2)) & 0x80) != 0)
        return std::nullopt;
    // The question: labels up to the root label, then type and class.
    qsizetype at = DnsHeaderSize;
    while (at < query.size() && query.at(at) != 0) {
        if ((quint8(query.at(at)) & 0xc0) != 0)
            return std::nullopt; // no compression inside a question
        // Each label is one length byte plus that many bytes: at offset 12 with "\3www", the next
        // length byte is at offset 16.
        at += 1 + quint8(query.at(at));
    }
    // This step skips the root label's zero byte and the 2-byte type and 2-byte class. For the
    // question "\3www\0" starting at offset 12, the loop stops at 16 and `at` becomes 21. A query
    // of 21 bytes or more passes the check and the answer keeps exactly those 21. A name cut short
    // ends the loop at the size and fails the check.
    at += 1 + 4;
    if (at > query.size())
        return std::nullopt;
    QByteArray answer = query.left(at);
    // Answer flag, opcode and "recursion desired" kept; "recursion available", NXDOMAIN.
    answer[2] = char(0x80 | (quint8(query.at(2)) & 0x79));
    answer[3] = char(0x80 | 3);
    // One question, no answer, authority or additional records.
    const char counts[8] = {0, 1, 0, 0, 0, 0, 0, 0};
    // Bytes 4 to 11 hold the four 16-bit counts. left() has already cut off anything after the
    // question, such as an additional record, so every count but the question's must be zero.
    answer.replace(4, 8, counts, 8);
    return answer;
}

} // namespace

struct TestNameServer::Impl
{
    // The constructor sets this before the thread starts; after that only the loop reads it.
    Behaviour behaviour = Behaviour::Silent;
    int socketFd = -1;
    // The destructor writes to this eventfd. It is polled ahead of the socket, so waiting queries
    // never delay shutdown.
    int wakeFd = -1;
    quint16 port = 0;
    std::thread thread;

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    // Counts datagrams received, whether or not they parse as queries and whatever the behaviour.
    // Guarded by mutex.
    int queries = 0;

    void loop()
    {
        for (;;) {
            pollfd fds[2] = {{wakeFd, POLLIN, 0}, {socketFd, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0 && errno != EINTR)
                return;
            // The wake descriptor has priority: once it is readable, the loop ends even if queries
            // are waiting.
            if (fds[0].revents)
                return;
            if (!fds[1].revents)
                continue;
            // recvfrom on a datagram socket drops whatever part of a datagram does not fit this
            // buffer.
            char buffer[1500];
            sockaddr_storage from{};
            socklen_t fromLength = sizeof from;
            const ssize_t n = ::recvfrom(socketFd, buffer, sizeof buffer, 0,
                                         reinterpret_cast<sockaddr*>(&from), &fromLength);
            // A result of n <= 0 carries nothing to count, for example an empty datagram or EAGAIN
            // on the nonblocking socket.
            if (n <= 0)
                continue;
            {
                std::lock_guard lock(mutex);
                ++queries;
                // The notification is sent under the lock, so a waiter in waitForQueries rechecks
                // its predicate against the new count.
                changed.notify_all();
            }
            if (behaviour == Behaviour::Silent)
                continue;
            if (const auto answer = noSuchNameAnswer(QByteArray(buffer, n))) {
                ::sendto(socketFd, answer->constData(), size_t(answer->size()), 0,
                         reinterpret_cast<const sockaddr*>(&from), fromLength);
            }
        }
    }
};

TestNameServer::TestNameServer(Behaviour behaviour) : m_impl(std::make_unique<Impl>())
{
    Impl& d = *m_impl;
    d.behaviour = behaviour;
    d.wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    d.socketFd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    const bool ok = d.wakeFd >= 0 && d.socketFd >= 0 &&
                    ::bind(d.socketFd, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
                    ::getsockname(d.socketFd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    // EXPECT rather than ASSERT lets the test go on; without a thread, the server just never
    // answers. Binding port 0 lets the kernel pick a free port, which getsockname reads back.
    EXPECT_TRUE(ok) << "test name server could not bind: " << std::strerror(errno);
    d.port = ntohs(address.sin_port);
    if (ok)
        d.thread = std::thread([&d] { d.loop(); });
}

TestNameServer::~TestNameServer()
{
    Impl& d = *m_impl;
    if (d.thread.joinable()) {
        const quint64 one = 1;
        // Any nonzero count makes the eventfd readable and ends poll in loop. The join must come
        // before the descriptors the thread still polls are closed.
        [[maybe_unused]] const ssize_t written = ::write(d.wakeFd, &one, sizeof one);
        d.thread.join();
    }
    if (d.socketFd >= 0)
        ::close(d.socketFd);
    if (d.wakeFd >= 0)
        ::close(d.wakeFd);
}

QByteArray TestNameServer::address() const
{
    return "127.0.0.1:" + QByteArray::number(m_impl->port);
}

int TestNameServer::queries() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->queries;
}

bool TestNameServer::waitForQueries(int count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_impl->mutex);
    // The predicate is checked first, so the call returns true at once if count is already
    // reached. It returns false only after the timeout, with fewer queries seen.
    return m_impl->changed.wait_for(lock, timeout, [&] { return m_impl->queries >= count; });
}

} // namespace pelvaro::test
