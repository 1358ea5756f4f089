#pragma once

// Reading an answer's head: status lines and header blocks, for the final answer, the
// interim ones before it and a proxy's answer to CONNECT alike. Internal to the exchange.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <optional>

namespace pelvaro::submit::http {

class Connection;
struct Target;

// A status line or header block larger than this is no HTTP answer; it ends the exchange
// instead of growing without bound when a server streams garbage.
inline constexpr qsizetype MaxStatusLine = 8 * 1024;
inline constexpr qsizetype MaxHeaderBlock = 64 * 1024;
// Interim answers (1xx) passed over before the final one; more is no server worth waiting for.
inline constexpr int MaxInterimAnswers = 8;

struct StatusLine
{
    int code = 0;
    QString text;
    QByteArray line; // as received, without its line end
};

// The code is the three characters from position 10, the text the rest from position 14.
std::optional<StatusLine> parseStatusLine(QByteArray line);
// The value of the first Retry-After line of a header block, empty when there is none.
QByteArray retryAfterHeader(QByteArrayView headers);
bool isLocationHeader(QByteArrayView line);
// The announced body length; none when the line names none.
std::optional<qint64> contentLengthHeader(QByteArrayView line);

class AnswerReader
{
public:
    explicit AnswerReader(Connection& connection) : m_connection(connection) {}

    // The first read after the request; false when the server closed without a byte.
    bool start();

    // The next status line. Throws the exchange's failure when none comes: `closedText`
    // when the connection ends before a byte of it.
    StatusLine statusLine(const QString& closedText);
    // The status line of the answer that counts: interim answers ("100 Continue" and the
    // like) are passed over with their header blocks, so a server that sends nothing else
    // never gets its interim status filed as a success.
    StatusLine finalStatusLine();

    // Each line of a header block up to its empty line, without its line end; `partial`
    // for a last line the connection cut off.
    using LineHandler = std::function<void(QByteArrayView line, bool partial)>;
    // Reads the header block after a status line. When the connection ends inside it: with
    // an empty `closedText` that ends the block (false), otherwise it throws the failure
    // with that text.
    bool headerBlock(const LineHandler& onLine, const QString& closedText = {});

    // What came after the status line read last, as far as it has arrived.
    QByteArrayView afterStatusLine() const { return QByteArrayView(m_received).sliced(m_pos); }
    // After the header block: the body's first bytes, handed over.
    QByteArray takeRest();
    bool closed() const { return m_closed; }

private:
    bool receive();

    Connection& m_connection;
    QByteArray m_received;
    qsizetype m_pos = 0;
    bool m_closed = false;
};

// Asks the proxy for a tunnel to the target and reads its answer up to the empty line.
void openTunnel(Connection& connection, const Target& target);

} // namespace pelvaro::submit::http
