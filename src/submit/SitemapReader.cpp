/*
 * Reads a site's page addresses from its sitemaps. read resolves the site address, then a
 * SitemapWalk works breadth-first through a queue of sitemap files, starting at the given or the
 * default address. Each file is fetched through the ExchangeRunner with a size-capped sink,
 * unpacked by gunzip when its content starts with the gzip magic bytes, and parsed. In an index,
 * <loc> entries queue further files one level deeper; in a urlset they become addresses.
 * Everything found and every problem goes into one Result shared by reference, whose truncated and
 * cancelled flags stop the walk.
 */
#include "submit/SitemapReader.h"

#include "submit/IndexNowKey.h"

#include <QSet>
#include <QUrl>
#include <QXmlStreamReader>

#include <zlib.h>

#include <deque>

namespace pelvaro::submit {

namespace {

// Only valid http or https addresses count; the scheme is compared in lower case.
bool isWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// A sitemap file waiting to be read, with its nesting level; the first file has depth 1.
struct Pending
{
    QString url;
    int depth = 1;
};

} // namespace

// failure must point to a string; it is written only when nothing is returned.
std::optional<QByteArray> SitemapReader::gunzip(QByteArrayView data, qsizetype cap,
                                                QString* failure)
{
    // Value-initialised, so zalloc, zfree and opaque are null and zlib uses its default allocator.
    z_stream stream{};
    // 16 + MAX_WBITS: a gzip wrapper, not a bare zlib stream.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) {
        *failure = QStringLiteral("Entpacken nicht möglich");
        return std::nullopt;
    }
    QByteArray out;
    // zlib's next_in is not const, but inflate only reads the input.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    int status = Z_OK;
    char buffer[64 * 1024];
    // Each pass fills at most one 64 KiB buffer. Input that ends before the stream end, including
    // empty input, makes inflate fail, and that is reported as damaged or incomplete.
    while (status != Z_STREAM_END) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof(buffer);
        status = inflate(&stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END) {
            inflateEnd(&stream);
            *failure = QStringLiteral("die gzip-Daten sind beschädigt oder unvollständig");
            return std::nullopt;
        }
        out.append(buffer, static_cast<qsizetype>(sizeof(buffer) - stream.avail_out));
        // The check comes after each chunk, so at most one buffer beyond cap is held before giving
        // up. The message states cap in whole MB, e.g. 50 MB for MaxXmlBytes.
        if (out.size() > cap) {
            inflateEnd(&stream);
            *failure = QStringLiteral("entpackt größer als %1 MB").arg(cap / (1024 * 1024));
            return std::nullopt;
        }
    }
    inflateEnd(&stream);
    return out;
}

QString SitemapReader::defaultSitemapUrl(const QString& siteAddress)
{
    const QUrl site = IndexNowKey::siteUrl(siteAddress);
    if (site.isEmpty())
        return {};
    QUrl url;
    url.setScheme(site.scheme().toLower());
    url.setHost(site.host());
    // A site without an explicit port has port -1, so none appears in the address. The path
    // becomes /sitemap.xml, and no query or fragment is set.
    url.setPort(site.port());
    url.setPath(QStringLiteral("/sitemap.xml"));
    return url.toString(QUrl::FullyEncoded);
}

namespace {

// One read of a site's sitemaps: the files still to fetch, and the addresses found so far.
class SitemapWalk
{
public:
    SitemapWalk(SitemapReader::Result& result, const QString& host, const QString& firstUrl,
                qsizetype maxUrls)
        : m_result(result), m_host(host), m_maxUrls(maxUrls), m_pending{{firstUrl, 1}}
    {
    }

    void run(const ExchangeRunner& exchange)
    {
        // The walk ends when the queue is empty or take has hit the address cap.
        while (!m_pending.empty() && !m_result.truncated) {
            const Pending current = m_pending.front();
            m_pending.pop_front();
            // Files are matched by their exact address, so one listed by several indexes is read
            // once.
            if (m_visited.contains(current.url))
                continue;
            m_visited.insert(current.url);
            // This check follows the visited check, so only a new file beyond MaxFiles is
            // reported, and the rest of the queue is abandoned.
            if (m_result.filesRead >= SitemapReader::MaxFiles) {
                m_result.problems << QStringLiteral("Es werden höchstens %1 Sitemaps gelesen; "
                                                    "%2 und weitere wurden übergangen.")
                                         .arg(SitemapReader::MaxFiles)
                                         .arg(current.url);
                break;
            }
            // Counted before fetching, so failed files count too; fetch relies on the count to
            // recognise the first file.
            ++m_result.filesRead;
            std::optional<QByteArray> data = fetch(current.url, exchange);
            // On cancellation the walk stops at once, with no further problem line.
            if (m_result.cancelled)
                return;
            if (data)
                parse(*data, current);
        }
    }

private:
    // The file's XML, unpacked when it came gzip-compressed; nothing after noting why.
    std::optional<QByteArray> fetch(const QString& address, const ExchangeRunner& exchange)
    {
        QByteArray data;
        const HttpExchange::BodySink sink = [&data](QByteArrayView block) {
            // A non-empty text refuses the block that would take the file past MaxDownloadBytes.
            if (data.size() + block.size() > SitemapReader::MaxDownloadBytes)
                return QStringLiteral("größer als %1 MB")
                    .arg(SitemapReader::MaxDownloadBytes / (1024 * 1024));
            data.append(block);
            return QString();
        };
        ExchangeRequest request;
        request.url = address;
        const ExchangeResult answer = exchange(request, sink);
        if (answer.cancelled) {
            m_result.cancelled = true;
            return std::nullopt;
        }
        // Only a 404 or 410 for the first file sets notFound; a missing nested sitemap is just a
        // problem line.
        if (answer.answered && m_result.filesRead == 1 &&
            (answer.StatusCode == 404 || answer.StatusCode == 410))
            m_result.notFound = true;
        if (!answer.Erfolg || answer.StatusCode != 200) {
            // When the server answered with another status, the reason is that status and its
            // message; otherwise it is the exchange's own message.
            const QString reason =
                answer.answered && answer.StatusCode != 200
                    ? QStringLiteral("HTTP %1 %2").arg(answer.StatusCode).arg(answer.Meldung)
                    : answer.Meldung;
            m_result.problems << QStringLiteral("Die Sitemap %1 konnte nicht gelesen werden: %2")
                                     .arg(address, reason);
            return std::nullopt;
        }
        // Compression is recognised by the first two bytes of the content, not by the address or a
        // header.
        if (data.startsWith("\x1f\x8b")) {
            QString failure;
            std::optional<QByteArray> unpacked =
                SitemapReader::gunzip(data, SitemapReader::MaxXmlBytes, &failure);
            if (!unpacked)
                m_result.problems << QStringLiteral(
                                         "Die Sitemap %1 kann nicht entpackt werden: %2.")
                                         .arg(address, failure);
            return unpacked;
        }
        if (data.size() > SitemapReader::MaxXmlBytes) {
            m_result.problems << QStringLiteral("Die Sitemap %1 ist größer als %2 MB.")
                                     .arg(address)
                                     .arg(SitemapReader::MaxXmlBytes / (1024 * 1024));
            return std::nullopt;
        }
        return data;
    }

    void parse(const QByteArray& data, const Pending& current)
    {
        QXmlStreamReader xml(data);
        bool index = false;
        bool rootSeen = false;
        QString parent;
        while (!xml.atEnd() && !m_result.truncated) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            const QStringView name = xml.name();
            if (!rootSeen) {
                rootSeen = true;
                // xml.name() is the local name, so a namespace prefix does not change the root
                // test.
                index = name == QLatin1String("sitemapindex");
                if (!index && name != QLatin1String("urlset")) {
                    m_result.problems << QStringLiteral("%1 ist keine Sitemap (Wurzelelement <%2> "
                                                        "statt <urlset> oder <sitemapindex>).")
                                             .arg(current.url, name.toString());
                    break;
                }
                continue;
            }
            if (name == QLatin1String("url") || name == QLatin1String("sitemap"))
                parent = name.toString();
            else if (name == QLatin1String("loc"))
                take(xml.readElementText().trimmed(), current, index, parent);
        }
        // Addresses taken before an XML error are kept; the error only adds a problem line.
        if (xml.hasError())
            m_result.problems << QStringLiteral("Die Sitemap %1 ist kein gültiges XML (Zeile %2, "
                                                "Spalte %3: %4).")
                                     .arg(current.url)
                                     .arg(xml.lineNumber())
                                     .arg(xml.columnNumber())
                                     .arg(xml.errorString());
    }

    // A <loc>: a further sitemap of an index, or a page address of a urlset.
    void take(const QString& loc, const Pending& current, bool index, const QString& parent)
    {
        const QUrl url(loc);
        // Hosts are compared through IndexNowKey::hostKey. A foreign sitemap of an index is
        // reported by name, while a foreign page address is only counted.
        if (!isWebAddress(url) || IndexNowKey::hostKey(url) != m_host) {
            if (index)
                m_result.problems << QStringLiteral("Die Sitemap %1 liegt nicht auf %2 und "
                                                    "wurde übergangen.")
                                         .arg(loc, m_host);
            else
                ++m_result.foreignUrls;
            return;
        }
        if (index && parent == QLatin1String("sitemap")) {
            // With MaxDepth 3, the first index is depth 1, a nested index 2 and its sitemaps 3; a
            // <sitemap> inside a depth-3 index is refused.
            if (current.depth >= SitemapReader::MaxDepth)
                m_result.problems << QStringLiteral("Die Sitemap %1 ist zu tief verschachtelt "
                                                    "und wurde übergangen.")
                                         .arg(loc);
            else
                m_pending.push_back({url.toString(QUrl::FullyEncoded), current.depth + 1});
            return;
        }
        // What remains is only a <loc> of a urlset under <url>.
        if (index || parent != QLatin1String("url"))
            return;
        // Fully encoded addresses are compared, so two spellings that normalise alike count once.
        const QString address = url.toString(QUrl::FullyEncoded);
        if (m_seen.contains(address))
            return;
        // truncated is set only when a further new address arrives after the cap. With maxUrls 2,
        // the third distinct address sets it, and two are kept.
        if (m_result.urls.size() >= m_maxUrls) {
            m_result.truncated = true;
            return;
        }
        m_seen.insert(address);
        m_result.urls << address;
    }

    SitemapReader::Result& m_result;
    const QString m_host;
    const qsizetype m_maxUrls;
    std::deque<Pending> m_pending;
    QSet<QString> m_visited;
    QSet<QString> m_seen;
};

} // namespace

SitemapReader::Result SitemapReader::read(const QString& siteAddress,
                                          const ExchangeRunner& exchange, const QString& sitemapUrl,
                                          qsizetype maxUrls)
{
    Result result;
    const QUrl site = IndexNowKey::siteUrl(siteAddress);
    if (site.isEmpty()) {
        result.problems << IndexNowKey::badSiteAddressText(siteAddress);
        return result;
    }
    // The walk is a temporary; it fills result by reference and ends with this statement.
    SitemapWalk(result, IndexNowKey::hostKey(site),
                sitemapUrl.isEmpty() ? defaultSitemapUrl(siteAddress) : sitemapUrl, maxUrls)
        .run(exchange);
    if (result.truncated)
        result.problems << QStringLiteral("Die Sitemap nennt mehr als %1 Adressen; nur die ersten "
                                          "%1 werden verwendet.")
                               .arg(maxUrls);
    return result;
}

} // namespace pelvaro::submit
