/*
 * Turns one parsed request into the complete bytes of an HTTP/1.1 answer from a folder. answer()
 * refuses methods other than GET and HEAD and cleans the path with safePath. It then lets the
 * folder's redirect table win over its files, and only after that serves a file through
 * fileAnswer. Every answer is built by one Reply, which adds the common headers and drops the body
 * for HEAD.
 */
#include "cli/DemoSite.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTimeZone>

#include <optional>
#include <utility>

namespace pelvaro::cli {

namespace {

// Used with the C locale, so day and month names stay English whatever the system locale.
const QString httpDate = QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'");

// A status not listed still gets a phrase, so the status line stays well formed.
QByteArray reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 304:
        return "Not Modified";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 410:
        return "Gone";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        break;
    }
    return "Status";
}

// Decided by the lower-cased last suffix only: "Page.HTM" is HTML, "list.tar.gz" is gzip, and
// anything unknown is octet-stream.
QByteArray contentType(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("html") || suffix == QLatin1String("htm"))
        return "text/html; charset=utf-8";
    if (suffix == QLatin1String("txt"))
        return "text/plain; charset=utf-8";
    if (suffix == QLatin1String("xml"))
        return "application/xml";
    if (suffix == QLatin1String("gz"))
        return "application/gzip";
    if (suffix == QLatin1String("pdf"))
        return "application/pdf";
    return "application/octet-stream";
}

QByteArray errorPage(int status, const QString& text)
{
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"de\">\n<head>\n<meta charset=\"utf-8\">\n"
                          "<title>%1 %2</title>\n</head>\n<body>\n<p>%3</p>\n</body>\n</html>\n")
        .arg(status)
        .arg(QString::fromLatin1(reason(status)), text.toHtmlEscaped())
        .toUtf8();
}

QString lastModified(const QDateTime& time)
{
    return QLocale::c().toString(time.toUTC(), httpDate);
}

// Whether If-None-Match names `etag`: any of its entries, weak or strong, or "*".
bool matches(const QByteArray& ifNoneMatch, const QByteArray& etag)
{
    // Example: `W/"abc", "def"` gives `"abc"` once W/ is dropped, and that matches the ETag
    // `"abc"`.
    for (QByteArray entry : ifNoneMatch.split(',')) {
        entry = entry.trimmed();
        if (entry.startsWith("W/"))
            entry = entry.mid(2);
        if (entry == "*" || entry == etag)
            return true;
    }
    return false;
}

// The parsed time carries no zone, so setTimeZone marks it as UTC without shifting it. Whole
// seconds match the precision of Last-Modified: a file changed at 12:00:00.700 against a header of
// 12:00:00 counts as unchanged. A missing or unparsable header never means unchanged.
bool unchangedSince(const QByteArray& ifModifiedSince, const QDateTime& modified)
{
    QDateTime since = QLocale::c().toDateTime(QString::fromLatin1(ifModifiedSince), httpDate);
    if (!since.isValid())
        return false;
    since.setTimeZone(QTimeZone::utc());
    return modified.toSecsSinceEpoch() <= since.toSecsSinceEpoch();
}

// A path as the folder's files are named: decoded, and nothing that could leave the folder
// or reach a hidden file. Empty when refused.
QByteArray safePath(const QByteArray& path)
{
    // Decoding first means encoded forms are checked too: "/a/%2e%2e/b" becomes "/a/../b", and its
    // ".." segment is refused below, as are hidden files and the redirect table. An empty path
    // fails the leading-slash test.
    const QByteArray decoded = QByteArray::fromPercentEncoding(path);
    if (!decoded.startsWith('/') || decoded.contains('\0') || decoded.contains('\\'))
        return {};
    for (const QByteArray& segment : decoded.split('/')) {
        if (segment.startsWith('.'))
            return {};
    }
    return decoded;
}

// Answers in the form every one of this site's answers has.
class Reply
{
public:
    Reply(const DemoSite::Request& request, bool keepAlive)
        : m_head(request.method == "HEAD"),
          m_connection(keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n")
    {
    }

    DemoSite::Answer operator()(int status, const QByteArray& headers, const QByteArray& body) const
    {
        QByteArray bytes = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status) +
                           "\r\nServer: Pelvaro-Demo-Site\r\n" + headers;
        // A 304 has no Content-Length. Every other status states the body's size, even for HEAD,
        // which leaves the body itself off.
        if (status != 304)
            bytes += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        bytes += m_connection + "\r\n";
        return {status, m_head ? bytes : bytes + body};
    }

    DemoSite::Answer page(int status, const QByteArray& headers, const QString& text) const
    {
        return (*this)(status, headers + "Content-Type: text/html; charset=utf-8\r\n",
                       errorPage(status, text));
    }

    DemoSite::Answer notFound() const
    {
        return page(404, {}, QStringLiteral("Diese Seite gibt es hier nicht."));
    }

private:
    bool m_head;
    QByteArray m_connection;
};

// The folder's redirect for `path`: status and target (the target empty for a status that
// is no redirect).
std::optional<std::pair<int, QByteArray>> redirectOf(const QString& folder, const QByteArray& path)
{
    // The table is opened anew for each request, so edits count from the next one; no table means
    // no redirects.
    QFile table(folder + QStringLiteral("/.umleitungen"));
    if (!table.open(QIODevice::ReadOnly))
        return std::nullopt;
    while (!table.atEnd()) {
        const QList<QByteArray> words = table.readLine().simplified().split(' ');
        bool number = false;
        const int status = words.value(1).toInt(&number);
        // Example: "/alt  301 /neu" gives 301 with target "/neu", and "/weg 410" gives 410 with no
        // target. The first line naming the path with a status from 200 to 599 wins; other lines
        // are skipped.
        if (words.size() >= 2 && words.at(0) == path && number && status >= 200 && status < 600)
            return std::pair{status, status / 100 == 3 ? words.value(2) : QByteArray()};
    }
    return std::nullopt;
}

DemoSite::Answer fileAnswer(const DemoSite::Request& request, const Reply& reply,
                            const QString& folder, const QByteArray& path)
{
    // Canonical paths resolve links and "..", and they are empty for anything missing, so a
    // missing folder, file or index.html ends in 404. Requiring root plus a slash keeps a sibling
    // such as "site-old" from passing for "site".
    const QString root = QFileInfo(folder).canonicalFilePath();
    QString name = folder + QString::fromUtf8(path);
    if (path.endsWith('/'))
        name += QStringLiteral("index.html");
    const QFileInfo info(name);
    // A link may lead anywhere; only what lies in the folder is served.
    const QString real = info.canonicalFilePath();
    if (root.isEmpty() || !real.startsWith(root + QLatin1Char('/')))
        return reply.notFound();
    // Reached only for a path without a trailing slash: "/docs?x=1" naming a folder gets 301 to
    // "/docs/?x=1", built from the request's undecoded path.
    if (info.isDir()) {
        const QByteArray query = request.query.isEmpty() ? QByteArray() : '?' + request.query;
        return reply.page(301, "Location: " + request.path + '/' + query + "\r\n",
                          QStringLiteral("Der Ordner steht unter seinem Namen mit /."));
    }
    QFile file(name);
    // Something that exists but is not a regular file gets 404; a regular file that cannot be
    // opened gets 403.
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        return info.isFile() ? reply.page(403, {}, QStringLiteral("Die Datei ist nicht lesbar."))
                             : reply.notFound();
    const QByteArray body = file.readAll();
    const QDateTime modified = info.lastModified().toUTC();
    // The tag is the first 20 of SHA-1's 40 hex digits, quoted, so it follows the bytes and not
    // the modification time.
    const QByteArray etag =
        '"' + QCryptographicHash::hash(body, QCryptographicHash::Sha1).toHex().left(20) + '"';
    const QByteArray validators =
        "ETag: " + etag + "\r\nLast-Modified: " + lastModified(modified).toLatin1() + "\r\n";
    const QByteArray ifNoneMatch = request.header("If-None-Match");
    // When If-None-Match is present, If-Modified-Since is ignored even if no tag matches.
    const bool unchanged = !ifNoneMatch.isEmpty()
                               ? matches(ifNoneMatch, etag)
                               : unchangedSince(request.header("If-Modified-Since"), modified);
    if (unchanged)
        return reply(304, validators, {});
    return reply(200, "Content-Type: " + contentType(name) + "\r\n" + validators, body);
}

} // namespace

DemoSite::DemoSite(const QByteArray& host, const QString& folder)
    : m_host(host.toLower()), m_folder(folder)
{
}

bool DemoSite::keepsAlive(const Request& request)
{
    const QByteArray connection = request.header("Connection").toLower();
    if (request.version == "HTTP/1.0")
        return connection.contains("keep-alive");
    return !connection.contains("close");
}

DemoSite::Answer DemoSite::answer(const Request& request, bool keepAlive) const
{
    const Reply reply(request, keepAlive);
    // The method is checked before the path, so an unknown method gets 405 even for a path that
    // does not exist.
    if (request.method != "GET" && request.method != "HEAD")
        return reply.page(405, "Allow: GET, HEAD\r\n",
                          QStringLiteral("Die Demo-Site kennt nur GET und HEAD."));
    const QByteArray path = safePath(request.path);
    if (path.isEmpty())
        return reply.notFound();
    // Redirects are checked before files, so a listed path is redirected or refused even when a
    // file exists there. A 3xx without a target gets no Location header.
    if (const auto redirect = redirectOf(m_folder, path)) {
        const auto& [status, target] = *redirect;
        return reply.page(status, target.isEmpty() ? QByteArray() : "Location: " + target + "\r\n",
                          status / 100 == 3 ? QStringLiteral("Die Seite ist umgezogen.")
                                            : QStringLiteral("Die Seite ist nicht verfügbar."));
    }
    return fileAnswer(request, reply, m_folder, path);
}

} // namespace pelvaro::cli
