/*
 * Checks whether a host can be reached, driven by the Qt event loop. The name is resolved first: a
 * dotted decimal address skips this, and any other goes through base::NameLookup, whose sockets
 * are watched by notifiers and whose deadline by m_aresTimer. Then one ICMP echo is sent and a TCP
 * connection to the web port is tried. Each phase ends in one method that closes its own socket,
 * notifier and timer before the next phase starts, and an unanswered echo still leads on to the
 * web port. stopAll drops everything without signals; finished reports both results.
 */
#include "tools/PingCheck.h"

#include "base/NameLookup.h"

#include <QSet>
#include <QSocketNotifier>
#include <QTimer>

#include <arpa/inet.h>
#include <linux/errqueue.h>
#include <netinet/in.h>
#include <netinet/ip_icmp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace pelvaro::tools {

namespace {

QString addressText(quint32 addressNet)
{
    in_addr address{};
    address.s_addr = addressNet;
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address, text, sizeof text);
    return QString::fromLatin1(text);
}

// Status texts of a failed echo, kept in the English wording ping users are used to.
QString icmpErrorText(int type, int code)
{
    // Type and code come either from the kernel's extended error or from an error message read on
    // a raw socket. Any destination-unreachable code not listed falls back to the host text, and
    // any other type to "General failure".
    switch (type) {
    case ICMP_DEST_UNREACH:
        switch (code) {
        case ICMP_NET_UNREACH:
        case ICMP_NET_UNKNOWN:
        case ICMP_NET_ANO:
        case ICMP_NET_UNR_TOS:
            return QStringLiteral("Destination net unreachable");
        case ICMP_PROT_UNREACH:
            return QStringLiteral("Destination protocol unreachable");
        case ICMP_PORT_UNREACH:
            return QStringLiteral("Destination port unreachable");
        case ICMP_FRAG_NEEDED:
            return QStringLiteral("Packet too big");
        case ICMP_SR_FAILED:
            return QStringLiteral("Bad route");
        default:
            return QStringLiteral("Destination host unreachable");
        }
    // Only a fragment reassembly timeout gets its own text; every other code of this type means
    // the hop limit ran out on the way.
    case ICMP_TIME_EXCEEDED:
        return code == ICMP_EXC_FRAGTIME ? QStringLiteral("TTL expired during reassembly")
                                         : QStringLiteral("TTL expired in transit");
    case ICMP_PARAMETERPROB:
        return QStringLiteral("Parameter problem");
    case ICMP_SOURCE_QUENCH:
        return QStringLiteral("Source quench");
    default:
        return QStringLiteral("General failure");
    }
}

// Errors of the local stack (sendto, recv, or an extended error not of ICMP origin) get the same
// ping-style texts as icmpErrorText, so the log reads alike whichever way the failure arrived.
QString localErrorText(int error)
{
    switch (error) {
    case ENETUNREACH:
        return QStringLiteral("Destination net unreachable");
    case EHOSTUNREACH:
    case EHOSTDOWN:
        return QStringLiteral("Destination host unreachable");
    case EMSGSIZE:
        return QStringLiteral("Packet too big");
    case ETIMEDOUT:
        return QStringLiteral("Request timed out");
    default:
        return QStringLiteral("General failure");
    }
}

// Texts for a failed web-port connection. The error is an errno value from socket, connect or
// SO_ERROR, or ETIMEDOUT from m_webTimer; an unlisted one shows its number and the system's text
// for it.
QString connectErrorText(int error)
{
    switch (error) {
    case ECONNREFUSED:
        return QStringLiteral("Verbindung abgelehnt");
    case ETIMEDOUT:
        return QStringLiteral("keine Antwort in der Wartezeit");
    case EHOSTUNREACH:
        return QStringLiteral("Host nicht erreichbar");
    case ENETUNREACH:
        return QStringLiteral("Netz nicht erreichbar");
    default:
        return QStringLiteral("Fehler #%1 (%2)")
            .arg(error)
            .arg(QString::fromLocal8Bit(std::strerror(error)));
    }
}

// The 16-bit ones' complement sum over big-endian words, e.g. the words 0xFFFF and 0x0001 add to
// 0x10000, which folds to 0x0001 and complements to 0xFFFE. An odd last byte counts as a high byte
// padded with zero: the bytes 01 02 03 sum to 0x0102 + 0x0300 = 0x0402, giving 0xFBFD.
quint16 internetChecksum(const unsigned char* data, std::size_t length)
{
    quint32 sum = 0;
    for (std::size_t i = 0; i + 1 < length; i += 2)
        sum += quint32(data[i]) << 8 | data[i + 1];
    if (length % 2)
        sum += quint32(data[length - 1]) << 8;
    // Carries above bit 15 are added back in until none remain, since one fold can itself produce
    // a new carry.
    while (sum >> 16)
        sum = (sum & 0xffff) + (sum >> 16);
    return quint16(~sum);
}

quint16 readBigEndian16(const unsigned char* p)
{
    // Reads a network-order field of an ICMP header, e.g. the bytes 0x12 0x34 give 0x1234.
    return quint16(p[0] << 8 | p[1]);
}

// Echo identifiers and sequence numbers differ between checks of one process, so a raw
// socket (which sees every ICMP message of the machine) can tell its own answer apart.
std::atomic<quint16> echoCounter{0};

// Type, code, checksum, identifier and sequence: the bytes of an echo before its data, and the
// offset used for every header check below.
constexpr int IcmpHeaderBytes = 8;

} // namespace

QString pingAddressProblem(const QString& address)
{
    if (!address.toUpper().startsWith(QLatin1String("HTTP"))) {
        return QStringLiteral("Bitte stellen Sie sicher, daß die eingegebene URL folgendes "
                              "Format hat: \"http://www.meine-seite.de\", "
                              "\"http://www.meine-firma.com\" etc.");
    }
    if (pingTargetFromAddress(address).host.isEmpty()) {
        return QStringLiteral("Bitte geben Sie die URL Ihrer Web-Site im Feld \"URL\" ein und "
                              "klicken Sie anschließend erneut auf die Schaltfläche \"URL "
                              "prüfen\"!");
    }
    return {};
}

PingTarget pingTargetFromAddress(const QString& address)
{
    QString rest = address;
    // At most one scheme is stripped; an address without a scheme is used as it is.
    for (const QLatin1String scheme : {QLatin1String("http://"), QLatin1String("https://")}) {
        if (rest.startsWith(scheme, Qt::CaseInsensitive)) {
            rest.remove(0, scheme.size());
            break;
        }
    }
    for (qsizetype i = 0; i < rest.size(); ++i) {
        const QChar c = rest.at(i);
        if (c == u'/' || c == u'?' || c == u'#') {
            rest.truncate(i);
            break;
        }
    }

    PingTarget target;
    QString portText;
    bool hasPort = false;
    // A bracketed IPv6 literal: "[::1]:81" gives host "::1" and port text "81". Text after the
    // bracket that does not start with ':' is ignored, and the default port stays.
    if (rest.startsWith(u'[') && rest.indexOf(u']') > 0) {
        const qsizetype close = rest.indexOf(u']');
        target.host = rest.mid(1, close - 1);
        const QString after = rest.mid(close + 1);
        hasPort = after.startsWith(u':');
        portText = after.mid(1);
    } else {
        const qsizetype colon = rest.indexOf(u':');
        // Several colons are no host:port; the look-up is left to say what it is.
        hasPort = colon >= 0 && colon == rest.lastIndexOf(u':');
        target.host = hasPort ? rest.left(colon) : rest;
        portText = hasPort ? rest.mid(colon + 1) : QString();
    }
    // An empty port text, as in "host:", keeps the host without its colon and leaves port 80. A
    // port that is not a number or lies outside 1 to 65535, as in "host:99999", also leaves port
    // 80.
    if (hasPort && !portText.isEmpty()) {
        bool ok = false;
        const uint port = portText.toUInt(&ok);
        if (ok && port > 0 && port <= 65535) {
            target.port = quint16(port);
        } else {
            // A port that is none stays in the host, so the failed look-up shows it.
            target.host = rest;
        }
    }
    return target;
}

// All three timers are single-shot, and their timeouts lead into the same end points as the
// sockets. A look-up timeout is processed like socket activity, an echo timeout ends the echo as
// failed, and a web-port timeout ends the connection with ETIMEDOUT, so each phase finishes in one
// place.
PingCheck::PingCheck(QObject* parent)
    : QObject(parent), m_aresTimer(new QTimer(this)), m_echoTimer(new QTimer(this)),
      m_webTimer(new QTimer(this))
{
    for (QTimer* timer : {m_aresTimer, m_echoTimer, m_webTimer})
        timer->setSingleShot(true);
    connect(m_aresTimer, &QTimer::timeout, this, [this] { processAres(-1, -1); });
    connect(m_echoTimer, &QTimer::timeout, this,
            [this] { echoDone(false, QStringLiteral("Request timed out")); });
    connect(m_webTimer, &QTimer::timeout, this, [this] { webPortDone(ETIMEDOUT); });
}

PingCheck::~PingCheck()
{
    // Closes any open socket and drops the look-up without emitting finished.
    stopAll();
}

void PingCheck::setNameServers(const QByteArray& servers)
{
    // Only read when the next look-up is created, so a change applies from the next start on; the
    // two timeouts are likewise read each time their timer is started.
    m_nameServers = servers;
}

void PingCheck::setEchoTimeout(int milliseconds)
{
    m_echoTimeoutMs = milliseconds;
}

void PingCheck::setWebPortTimeout(int milliseconds)
{
    m_webPortTimeoutMs = milliseconds;
}

bool PingCheck::isRunning() const
{
    return m_running;
}

bool PingCheck::isLookingUp() const
{
    return m_lookup != nullptr;
}

void PingCheck::start(const QString& host, quint16 webPort)
{
    // Any attempt still running is torn down without a finished signal, then the state of the
    // earlier run is reset. m_echoAnswered must start false because a machine that cannot open an
    // ICMP socket skips echoDone and reports the value as it is.
    stopAll();
    m_host = host;
    m_port = webPort;
    m_address.clear();
    m_addressNet = 0;
    m_echoAnswered = false;
    m_running = true;
    emit logLine(QStringLiteral("Host '") + host + QStringLiteral("' wird aufglöst..."));
    startLookup();
}

void PingCheck::cancel()
{
    // Only the look-up phase can be cancelled; it ends like an unknown host, with a log line and
    // finished(false, false).
    if (isLookingUp())
        lookupDone(false);
}

void PingCheck::stopAll()
{
    // Closes the resources of all three phases whatever phase is active. Notifiers are disabled at
    // once and only deleted later, as everywhere in this class, so none fires again before it
    // goes.
    destroyChannel();
    m_echoTimer->stop();
    if (m_echoNotifier) {
        m_echoNotifier->setEnabled(false);
        m_echoNotifier->deleteLater();
        m_echoNotifier = nullptr;
    }
    if (m_echoFd >= 0) {
        ::close(m_echoFd);
        m_echoFd = -1;
    }
    m_webTimer->stop();
    if (m_webNotifier) {
        m_webNotifier->setEnabled(false);
        m_webNotifier->deleteLater();
        m_webNotifier = nullptr;
    }
    if (m_webFd >= 0) {
        ::close(m_webFd);
        m_webFd = -1;
    }
    m_running = false;
}

void PingCheck::startLookup()
{
    const QByteArray name = m_host.toUtf8();
    in_addr numeric{};
    // inet_pton reads only up to the first NUL, so a name with an embedded NUL could parse as a
    // different address; such a name goes to the look-up instead. A numeric host ends this phase
    // synchronously: lookupFinished, the address line and the echo all happen inside start().
    if (::inet_pton(AF_INET, name.constData(), &numeric) == 1 && !name.contains('\0')) {
        m_addressNet = numeric.s_addr;
        emit lookupFinished();
        m_address = addressText(m_addressNet);
        emit logLine(QStringLiteral("Host '") + m_host + QStringLiteral("' ist ") + m_address);
        startEcho();
        return;
    }

    // The echo and its texts are IPv4 (dotted decimal), so only that family is asked for.
    auto lookup = std::make_unique<base::NameLookup>(name, AF_INET, m_nameServers);
    // A look-up that cannot start ends the attempt here. There is no log line; the message goes
    // out for an error box, and finished(false, false) follows lookupFinished.
    if (lookup->startError() != 0) {
        m_running = false;
        emit lookupStartFailed(QStringLiteral("%1: can't start DNS lookup, error #%2")
                                   .arg(m_host)
                                   .arg(lookup->startError()));
        emit lookupFinished();
        emit finished(false, false);
        return;
    }
    m_lookup = std::move(lookup);
    // The look-up may already be done once constructed, so afterAres checks that before any socket
    // is watched.
    afterAres();
}

void PingCheck::afterAres()
{
    if (!m_lookup)
        return;
    // Runs after construction and after every processing step. A finished look-up counts as found
    // when at least one address came back; otherwise the watched sockets and the deadline are
    // refreshed for the next wait.
    if (m_lookup->done()) {
        lookupDone(!m_lookup->addresses().empty());
        return;
    }
    watchAresSockets();
}

void PingCheck::watchAresSockets()
{
    // Brings the notifiers in line with the sockets the look-up now waits on. Each socket gets a
    // read and a write notifier once; they are kept across calls and only enabled for the events
    // asked for, e.g. a socket waiting to send has just its write notifier on.
    const base::NameLookup::Wait wait = m_lookup->waitSet();
    QSet<int> wanted;
    for (const pollfd& p : wait.fds) {
        const int fd = p.fd;
        wanted.insert(fd);
        AresNotifiers& notifiers = m_aresNotifiers[fd];
        if (!notifiers.read) {
            notifiers.read = new QSocketNotifier(fd, QSocketNotifier::Read, this);
            connect(notifiers.read, &QSocketNotifier::activated, this,
                    [this, fd] { processAres(fd, -1); });
            notifiers.write = new QSocketNotifier(fd, QSocketNotifier::Write, this);
            connect(notifiers.write, &QSocketNotifier::activated, this,
                    [this, fd] { processAres(-1, fd); });
        }
        notifiers.read->setEnabled(p.events & POLLIN);
        notifiers.write->setEnabled(p.events & POLLOUT);
    }
    for (auto it = m_aresNotifiers.begin(); it != m_aresNotifiers.end();) {
        if (wanted.contains(it.key())) {
            ++it;
            continue;
        }
        // The socket is already closed by c-ares; the notifier may be the one now running.
        for (QSocketNotifier* notifier : {it->read, it->write}) {
            notifier->setEnabled(false);
            notifier->deleteLater();
        }
        it = m_aresNotifiers.erase(it);
    }
    // A negative timeout means no deadline, so the timer is stopped rather than started with it.
    if (wait.timeoutMs >= 0)
        m_aresTimer->start(wait.timeoutMs);
    else
        m_aresTimer->stop();
}

void PingCheck::processAres(int readFd, int writeFd)
{
    // A notifier or timer signal that arrives after the look-up was dropped does nothing. One of
    // the two descriptors is -1, and from the timer both are.
    if (!m_lookup)
        return;
    m_lookup->process(readFd, writeFd);
    afterAres();
}

void PingCheck::destroyChannel()
{
    // The timer and notifiers are shut off before the look-up is reset; a signal already under way
    // then finds m_lookup null in processAres.
    m_aresTimer->stop();
    for (const AresNotifiers& notifiers : std::as_const(m_aresNotifiers)) {
        for (QSocketNotifier* notifier : {notifiers.read, notifiers.write}) {
            notifier->setEnabled(false);
            notifier->deleteLater();
        }
    }
    m_aresNotifiers.clear();
    // A look-up still running ends with it.
    m_lookup.reset();
}

void PingCheck::lookupDone(bool found)
{
    // The address is read before destroyChannel, which resets m_lookup. The first result is read
    // as sockaddr_in, which fits because only AF_INET was asked for; on failure or cancel the
    // address stays 0.
    const quint32 addressNet =
        found && m_lookup
            ? reinterpret_cast<const sockaddr_in&>(m_lookup->addresses().front()).sin_addr.s_addr
            : 0;
    destroyChannel();
    emit lookupFinished();
    // An unknown host ends the whole attempt: neither the echo nor the web port is tried.
    if (!found) {
        m_running = false;
        emit logLine(QStringLiteral("TEST FEHLGESCHLAGEN! Fehlermeldung: Unbekannter Host '") +
                     m_host + u'\'');
        emit finished(false, false);
        return;
    }
    m_addressNet = addressNet;
    m_address = addressText(addressNet);
    emit logLine(QStringLiteral("Host '") + m_host + QStringLiteral("' ist ") + m_address);
    startEcho();
}

void PingCheck::startEcho()
{
    // An ICMP datagram socket needs no privilege where ping_group_range admits the user; a
    // raw socket needs CAP_NET_RAW. Either answers only with what the kernel lets through.
    m_echoRaw = false;
    // The datagram socket is tried first. m_echoRaw records which kind opened, because replies on
    // the two kinds are parsed differently.
    m_echoFd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (m_echoFd < 0) {
        m_echoRaw = true;
        m_echoFd = ::socket(AF_INET, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
    }
    // Without any ICMP socket the echo is skipped and counts as unanswered, but the web port is
    // still tried.
    if (m_echoFd < 0) {
        emit logLine(QStringLiteral(
            "Der Ping kann auf diesem System nicht gesendet werden: das Programm darf keine "
            "ICMP-Sockets öffnen. Erlauben lässt er sich als root mit \"sysctl -w "
            "net.ipv4.ping_group_range='0 2147483647'\" (dauerhaft in /etc/sysctl.d/) oder mit "
            "\"setcap cap_net_raw+ep\" für das Programm."));
        startWebPort();
        return;
    }
    const int ttl = EchoTimeToLive;
    ::setsockopt(m_echoFd, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl);
    // IP_RECVERR makes the kernel queue ICMP errors about the request on the socket's error queue,
    // which readEcho reads first; the TTL caps the number of hops.
    const int on = 1;
    ::setsockopt(m_echoFd, IPPROTO_IP, IP_RECVERR, &on, sizeof on);

    emit logLine(
        QStringLiteral("Sende %1 Bytes an %2 (%3)").arg(EchoDataBytes).arg(m_host, m_address));

    // Each check takes the next counter value as its sequence and mixes it into the identifier.
    // E.g. process id 0x1234 and count 1 give identifier 0x1334 and sequence 1. The counter wraps
    // after 65535.
    const quint16 count = ++echoCounter;
    m_echoId = quint16(::getpid() ^ (count << 8));
    m_echoSequence = count;
    // Header fields are written big-endian by hand, and the checksum bytes stay zero while the sum
    // is taken. The 56 data bytes are the letters A to Z twice, then A to D, so the packet is 64
    // bytes.
    unsigned char packet[IcmpHeaderBytes + EchoDataBytes] = {};
    packet[0] = ICMP_ECHO;
    packet[4] = quint8(m_echoId >> 8);
    packet[5] = quint8(m_echoId);
    packet[6] = quint8(m_echoSequence >> 8);
    packet[7] = quint8(m_echoSequence);
    for (int i = 0; i < EchoDataBytes; ++i)
        packet[IcmpHeaderBytes + i] = quint8('A' + i % 26);
    const quint16 checksum = internetChecksum(packet, sizeof packet);
    packet[2] = quint8(checksum >> 8);
    packet[3] = quint8(checksum);

    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = m_addressNet;
    // The clock starts before sendto, so the reported time covers the whole round trip. A send
    // error ends the echo at once and moves on to the web port.
    m_echoClock.start();
    if (::sendto(m_echoFd, packet, sizeof packet, 0, reinterpret_cast<const sockaddr*>(&to),
                 sizeof to) < 0) {
        echoDone(false, localErrorText(errno));
        return;
    }
    // The socket is only watched after a successful send, with the timeout as the other way out.
    m_echoNotifier = new QSocketNotifier(m_echoFd, QSocketNotifier::Read, this);
    connect(m_echoNotifier, &QSocketNotifier::activated, this, &PingCheck::readEcho);
    m_echoTimer->start(m_echoTimeoutMs);
}

void PingCheck::readEcho()
{
    unsigned char buffer[2048];
    // An ICMP error about the request lands in the error queue (IP_RECVERR), not in the data.
    for (;;) {
        char control[512];
        sockaddr_in from{};
        iovec vector{buffer, sizeof buffer};
        msghdr message{};
        message.msg_name = &from;
        message.msg_namelen = sizeof from;
        message.msg_iov = &vector;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        if (::recvmsg(m_echoFd, &message, MSG_ERRQUEUE | MSG_DONTWAIT) < 0)
            break;
        for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
            if (c->cmsg_level != IPPROTO_IP || c->cmsg_type != IP_RECVERR)
                continue;
            sock_extended_err error{};
            std::memcpy(&error, CMSG_DATA(c), sizeof error);
            // An error of ICMP origin keeps its type and code; a local one is told by its errno.
            echoDone(false, error.ee_origin == SO_EE_ORIGIN_ICMP
                                ? icmpErrorText(error.ee_type, error.ee_code)
                                : localErrorText(int(error.ee_errno)));
            return;
        }
    }

    for (;;) {
        const ssize_t received = ::recv(m_echoFd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (received < 0) {
            // Nothing is left to read, so the echo waits for the next notifier signal or the
            // timeout.
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                return;
            echoDone(false, localErrorText(errno));
            return;
        }
        const unsigned char* icmp = buffer;
        std::size_t length = std::size_t(received);
        if (m_echoRaw) {
            // A raw socket delivers the IP header too, and every ICMP message of the machine.
            const std::size_t ipHeader = length ? std::size_t(buffer[0] & 0x0f) * 4 : 0;
            if (length < ipHeader + IcmpHeaderBytes)
                continue;
            icmp += ipHeader;
            length -= ipHeader;
        } else if (length < IcmpHeaderBytes) {
            continue;
        }
        const int type = icmp[0];
        // On a raw socket the replies of other processes arrive too, so both identifier and
        // sequence must match; on a datagram socket the sequence suffices. The byte count excludes
        // the ICMP header, e.g. 64 bytes received show as 56.
        if (type == ICMP_ECHOREPLY) {
            // The kernel fills in the identifier of a datagram socket and filters by it.
            if (readBigEndian16(icmp + 6) == m_echoSequence &&
                (!m_echoRaw || readBigEndian16(icmp + 4) == m_echoId)) {
                echoDone(true, {}, int(length - IcmpHeaderBytes), m_echoClock.elapsed());
                return;
            }
            continue;
        }
        // A datagram socket has no other messages to inspect here, and on a raw socket an echo
        // request is no answer.
        if (!m_echoRaw || type == ICMP_ECHO)
            continue;
        // An error message quotes the IP header and the first bytes of our request.
        const unsigned char* quoted = icmp + IcmpHeaderBytes;
        const std::size_t quotedLength = length - IcmpHeaderBytes;
        // An empty quote gets a header length one beyond its size, so the length test below skips
        // it rather than reading quoted[0].
        const std::size_t quotedIp =
            quotedLength ? std::size_t(quoted[0] & 0x0f) * 4 : quotedLength + 1;
        if (quotedLength < quotedIp + IcmpHeaderBytes)
            continue;
        const unsigned char* request = quoted + quotedIp;
        // Only an error whose quoted request carries this check's identifier and sequence ends the
        // echo; errors about other requests are ignored.
        if (request[0] == ICMP_ECHO && readBigEndian16(request + 4) == m_echoId &&
            readBigEndian16(request + 6) == m_echoSequence) {
            echoDone(false, icmpErrorText(type, icmp[1]));
            return;
        }
    }
}

void PingCheck::echoDone(bool answered, const QString& text, int bytes, qint64 ms)
{
    // The timer is stopped and the socket closed first, so neither the timeout nor a further read
    // can end this echo a second time.
    m_echoTimer->stop();
    if (m_echoNotifier) {
        m_echoNotifier->setEnabled(false);
        m_echoNotifier->deleteLater();
        m_echoNotifier = nullptr;
    }
    if (m_echoFd >= 0) {
        ::close(m_echoFd);
        m_echoFd = -1;
    }
    m_echoAnswered = answered;
    if (answered) {
        emit logLine(QStringLiteral("TEST OK: %1 Bytes von %2 in %3 Millisekunden empfangen")
                         .arg(bytes)
                         .arg(m_address)
                         .arg(ms));
    } else {
        emit logLine(QStringLiteral("TEST FEHLGESCHLAGEN (") + m_address + QStringLiteral(") : ") +
                     text);
        emit logLine(QStringLiteral("BITTE ÜBERPRÜFEN SIE DIE ANGEGEBENE URL!"));
    }
    // Answered or not, the web port is tried next.
    startWebPort();
}

void PingCheck::startWebPort()
{
    emit logLine(QStringLiteral("Verbinde mit dem Web-Server %1 (%2) auf Port %3...")
                     .arg(m_host, m_address)
                     .arg(m_port));
    // The clock runs from before the socket is made, so the time shown includes creating the
    // socket.
    m_webClock.start();
    m_webFd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_webFd < 0) {
        webPortDone(errno);
        return;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(m_port);
    to.sin_addr.s_addr = m_addressNet;
    // A non-blocking connect normally returns EINPROGRESS; an immediate success or any other error
    // ends the step at once.
    if (::connect(m_webFd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) {
        webPortDone(0);
        return;
    }
    if (errno != EINPROGRESS) {
        webPortDone(errno);
        return;
    }
    // Writability means the connect attempt has ended; SO_ERROR then holds 0 or the errno of the
    // failure.
    m_webNotifier = new QSocketNotifier(m_webFd, QSocketNotifier::Write, this);
    connect(m_webNotifier, &QSocketNotifier::activated, this, [this] {
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(m_webFd, SOL_SOCKET, SO_ERROR, &error, &length) < 0)
            error = errno;
        webPortDone(error);
    });
    m_webTimer->start(m_webPortTimeoutMs);
}

void PingCheck::webPortDone(int error)
{
    // The elapsed time is read before the teardown. Every attempt that got past the look-up ends
    // here, so finished reports the stored echo result together with this one.
    const qint64 ms = m_webClock.elapsed();
    m_webTimer->stop();
    if (m_webNotifier) {
        m_webNotifier->setEnabled(false);
        m_webNotifier->deleteLater();
        m_webNotifier = nullptr;
    }
    if (m_webFd >= 0) {
        ::close(m_webFd);
        m_webFd = -1;
    }
    if (error == 0) {
        emit logLine(QStringLiteral("WEB-SERVER OK: Port %1 von %2 antwortet in %3 Millisekunden")
                         .arg(m_port)
                         .arg(m_address)
                         .arg(ms));
    } else {
        emit logLine(QStringLiteral("WEB-SERVER ANTWORTET NICHT (%1, Port %2) : %3")
                         .arg(m_address)
                         .arg(m_port)
                         .arg(connectErrorText(error)));
    }
    m_running = false;
    emit finished(m_echoAnswered, error == 0);
}

} // namespace pelvaro::tools
