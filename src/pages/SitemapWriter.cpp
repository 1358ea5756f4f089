/*
 * Builds the XML of a sitemap from crawled pages within the sitemap protocol's per-file limits.
 * write walks the pages in order, skips those not meant for the sitemap and repeated addresses,
 * formats each remaining page as an indented <url> entry and appends it only while both the
 * address count and the byte size still fit. Pages left out for length or limits are counted and
 * reported as German notes.
 */
#include "pages/SitemapWriter.h"

#include <QSet>
#include <QXmlStreamWriter>

namespace pelvaro::pages {

namespace {

QByteArray entry(const PageRecord& page)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartElement(QStringLiteral("url"));
    xml.writeTextElement(QStringLiteral("loc"), page.url);
    // An invalid date writes no <lastmod> at all; valid ones are written in UTC in ISO form.
    if (page.lastChanged.isValid())
        xml.writeTextElement(QStringLiteral("lastmod"),
                             page.lastChanged.toUTC().toString(Qt::ISODate));
    xml.writeEndElement();
    // Each line of the element is indented two spaces so it nests under <urlset>.
    return "  " + out.trimmed().replace("\n", "\n  ") + '\n';
}

} // namespace

SitemapWriter::Result SitemapWriter::write(const QList<PageRecord>& pages)
{
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n";
    const QByteArray tail = "</urlset>\n";
    Result result;
    result.xml = head;
    qsizetype tooLong = 0;
    qsizetype overLimit = 0;
    QSet<QString> seen;
    for (const PageRecord& page : pages) {
        // An address is marked seen before its length is checked, so a repeated overlong address
        // counts once in tooLong.
        if (!page.belongsInSitemap() || seen.contains(page.url))
            continue;
        seen.insert(page.url);
        if (page.url.size() > MaxUrlLength) {
            ++tooLong;
            continue;
        }
        const QByteArray url = entry(page);
        // The tail is counted in so the closing tag always fits; once the size limit is hit a
        // later, shorter entry can still be taken.
        if (result.written >= MaxUrls || result.xml.size() + url.size() + tail.size() > MaxBytes) {
            ++overLimit;
            continue;
        }
        result.xml += url;
        ++result.written;
    }
    result.xml += tail;
    if (tooLong > 0)
        result.notes << QStringLiteral("%1 Adressen sind länger als %2 Zeichen und wurden nicht "
                                       "in die Sitemap aufgenommen.")
                            .arg(tooLong)
                            .arg(MaxUrlLength);
    // Both limits share one note, which gives the byte limit in MB: 50 * 1024 * 1024 / (1024 *
    // 1024) = 50.
    if (overLimit > 0)
        result.notes << QStringLiteral("Eine Sitemap fasst höchstens %1 Adressen und %2 MB; %3 "
                                       "Adressen wurden nicht aufgenommen.")
                            .arg(MaxUrls)
                            .arg(MaxBytes / (1024 * 1024))
                            .arg(overLimit);
    return result;
}

} // namespace pelvaro::pages
