/*
 * Reads the head of an HTTP answer from a Connection. AnswerReader keeps one buffer of received
 * bytes and a position into it. statusLine drops everything before that position, so each size
 * limit counts from the current status line, and headerBlock moves the position line by line up to
 * the empty line. start() makes the first read, finalStatusLine skips interim answers, and
 * takeRest hands over whatever lies past the head. Failures end the exchange by throwing Ended;
 * the free functions read single header lines, matching names without regard to case.
 */
#include "submit/AnswerReader.h"

#include "submit/ExchangeConnection.h"
#include "submit/HttpAddress.h"

#include "base/Windows1252.h"

#include <algorithm>

namespace pelvaro::submit::http {

namespace {

const QString noStatusLine = QStringLiteral("keine Statuszeile");
const QString tooLong = QStringLiteral("Kopfzeilen zu lang");

// While fewer than eight bytes are there, a prefix of the version still counts as possible.
bool couldBeStatusLine(QByteArrayView received)
{
    // With "HTT" received, n is 3 and both versions match, so the caller reads on; "XYZ" matches
    // neither and fails at once.
    const qsizetype n = std::min<qsizetype>(received.size(), 8);
    return QByteArrayView("HTTP/1.0").first(n) == received.first(n) ||
           QByteArrayView("HTTP/1.1").first(n) == received.first(n);
}

[[noreturn]] void fail(const QString& text)
{
    throw Ended{false, ClientFailureCode, text};
}

} // namespace

std::optional<StatusLine> parseStatusLine(QByteArray line)
{
    if (line.endsWith('\r'))
        line.chop(1);
    if (!(line.startsWith("HTTP/1.0") || line.startsWith("HTTP/1.1")) || line.size() < 12)
        return std::nullopt;
    int code = 0;
    for (qsizetype i = 9; i < 12; ++i) {
        const char c = line.at(i);
        if (c < '0' || c > '9')
            return std::nullopt;
        code = code * 10 + (c - '0');
    }
    return StatusLine{code, base::Windows1252::decode(line.mid(13)), line};
}

QByteArray retryAfterHeader(QByteArrayView headers)
{
    // The loop stops at the first empty line, so body bytes after the block are never read as
    // headers.
    for (QByteArrayView rest = headers; !rest.isEmpty();) {
        const qsizetype end = rest.indexOf('\n');
        QByteArrayView line = end < 0 ? rest : rest.first(end);
        rest = end < 0 ? QByteArrayView() : rest.sliced(end + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            break;
        const qsizetype colon = line.indexOf(':');
        // colon > 0 rejects a line that starts with ':', which has no name.
        if (colon > 0 &&
            line.first(colon).trimmed().compare("retry-after", Qt::CaseInsensitive) == 0)
            return line.sliced(colon + 1).trimmed().toByteArray();
    }
    return {};
}

bool isLocationHeader(QByteArrayView line)
{
    const qsizetype colon = line.indexOf(':');
    return colon > 0 && line.first(colon).trimmed().compare("location", Qt::CaseInsensitive) == 0;
}

std::optional<qint64> contentLengthHeader(QByteArrayView line)
{
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0 ||
        line.first(colon).trimmed().compare("content-length", Qt::CaseInsensitive) != 0)
        return std::nullopt;
    bool ok = false;
    const qint64 length = line.sliced(colon + 1).trimmed().toLongLong(&ok);
    // A value that is negative or not a whole number, such as "12x", counts as no length.
    return ok && length >= 0 ? std::optional<qint64>(length) : std::nullopt;
}

bool AnswerReader::receive()
{
    m_closed = m_connection.receive(m_received) == 0;
    return !m_closed;
}

bool AnswerReader::start()
{
    return receive();
}

StatusLine AnswerReader::statusLine(const QString& closedText)
{
    // What earlier blocks left is done with: the limits count from this line on.
    m_received.remove(0, m_pos);
    m_pos = 0;
    qsizetype lineEnd = m_received.indexOf('\n');
    // Each pass searches only the newly received bytes, starting at `before`. It gives up early
    // when the bytes cannot start a status line or pass MaxStatusLine.
    while (lineEnd < 0 && !m_closed) {
        if (!couldBeStatusLine(m_received) || m_received.size() > MaxStatusLine)
            fail(badAnswer(noStatusLine));
        const qsizetype before = m_received.size();
        receive();
        lineEnd = m_received.indexOf('\n', before);
    }
    // The buffer is empty only when the connection closed before any byte of this line.
    if (m_received.isEmpty())
        fail(closedText);
    std::optional<StatusLine> status =
        parseStatusLine(lineEnd < 0 ? m_received : m_received.left(lineEnd));
    if (!status)
        fail(badAnswer(noStatusLine));
    m_pos = lineEnd < 0 ? m_received.size() : lineEnd + 1;
    return *status;
}

StatusLine AnswerReader::finalStatusLine()
{
    const QString closedWithoutAnswer =
        badAnswer(QStringLiteral("Verbindung ohne Antwort geschlossen"));
    // With MaxInterimAnswers at 8, eight 1xx answers are passed over and a ninth fails.
    for (int interim = 0;; ++interim) {
        StatusLine status = statusLine(closedWithoutAnswer);
        if (status.code >= 200)
            return status;
        if (interim >= MaxInterimAnswers)
            fail(badAnswer(QStringLiteral("zu viele Zwischenantworten")));
        headerBlock({}, closedWithoutAnswer);
    }
}

bool AnswerReader::headerBlock(const LineHandler& onLine, const QString& closedText)
{
    for (;;) {
        const qsizetype end = m_received.indexOf('\n', m_pos);
        // Positions count from the start of the status line, so the limit covers the status line
        // and its header block together.
        if ((end < 0 ? m_received.size() : end) > MaxHeaderBlock)
            fail(badAnswer(tooLong));
        if (end < 0) {
            if (!m_closed) {
                receive();
                continue;
            }
            if (!closedText.isEmpty())
                fail(closedText);
            // The partial line is handed over with `partial` set, and the whole remainder counts
            // as consumed.
            if (onLine)
                onLine(QByteArrayView(m_received).sliced(m_pos), true);
            m_pos = m_received.size();
            return false;
        }
        QByteArrayView line = QByteArrayView(m_received).sliced(m_pos, end - m_pos);
        // m_pos moves past the '\n' before the handler runs, so a throwing handler leaves the
        // reader after that line.
        m_pos = end + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            return true;
        if (onLine)
            onLine(line, false);
    }
}

QByteArray AnswerReader::takeRest()
{
    QByteArray rest = m_received.mid(m_pos);
    m_received = QByteArray();
    m_pos = 0;
    return rest;
}

// Asks the proxy for a tunnel to the target and reads its answer up to the empty line. The
// server speaks only after the client's first TLS message, so nothing may follow it.
void openTunnel(Connection& connection, const Target& target)
{
    const QByteArray authority = target.hostPort.host + ':' + QByteArray::number(target.port());
    connection.sendAll("CONNECT " + authority + " HTTP/1.1\r\nHost: " + authority + "\r\n\r\n");
    AnswerReader reader(connection);
    reader.start();
    const StatusLine status =
        reader.statusLine(QStringLiteral("Proxy hat die Verbindung ohne Antwort geschlossen"));
    // statusLine is used rather than finalStatusLine, so a 1xx answer from the proxy is refused as
    // well, and its code becomes the failure code.
    if (status.code < 200 || status.code > 299)
        throw Ended{false, status.code,
                    QStringLiteral("Proxy verweigert die Verbindung: ") +
                        base::Windows1252::decode(status.line)};
    reader.headerBlock({}, QStringLiteral("Proxy hat die Verbindung vor dem Tunnel geschlossen"));
    if (!reader.takeRest().isEmpty())
        throw Ended{false, ClientFailureCode,
                    badAnswer(QStringLiteral("Daten des Proxys nach der Tunnel-Zusage"))};
}

} // namespace pelvaro::submit::http
