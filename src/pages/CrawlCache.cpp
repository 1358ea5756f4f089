/*
 * Keeps a site's crawled pages between runs, one file per site. save writes every PageRecord and
 * its problems into a QDataStream, compresses the bytes and writes them through QSaveFile. load
 * undoes this and returns an empty list for a file that is too big, cannot be unpacked, has
 * another magic number, fails to read or has bytes left over. pathFor names the file after a hash
 * of the site file's absolute path, and earlier and byAddress turn a loaded list into a lookup by
 * page address. The field order in the stream operators is the file format, so writer and reader
 * must change together.
 */
#include "pages/CrawlCache.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace pelvaro::pages {

namespace {

// Written first by save and checked first by load; a file that starts otherwise is ignored.
constexpr quint32 Magic = 0x50435732; // "PCW2": little-endian
// A cache file of more than this is not ours to unpack.
constexpr qsizetype MaxFileBytes = 512 * 1024 * 1024;

QDataStream& operator<<(QDataStream& out, const PageProblem& problem)
{
    // number is written and read as qint32, whatever type the record holds it in.
    return out << problem.id << problem.target << qint32(problem.number);
}

QDataStream& operator>>(QDataStream& in, PageProblem& problem)
{
    qint32 number = 0;
    in >> problem.id >> problem.target >> number;
    problem.number = number;
    return in;
}

QDataStream& operator<<(QDataStream& out, const PageRecord& page)
{
    // The order here must match operator>> field for field; the problem count comes before the
    // problems.
    out << page.url << qint32(page.status) << page.redirect << page.contentType << page.disallowed
        << page.title << page.description << page.keywords << page.robotsMeta << page.robotsHeader
        << page.canonical << qint32(page.depth) << page.inSitemap << page.fingerprint << page.etag
        << page.lastModified << page.changed << page.lastChanged << page.links << page.failure
        << quint32(page.problems.size());
    for (const PageProblem& problem : page.problems)
        out << problem;
    return out;
}

QDataStream& operator>>(QDataStream& in, PageRecord& page)
{
    qint32 status = 0;
    qint32 depth = 0;
    in >> page.url >> status >> page.redirect >> page.contentType >> page.disallowed >>
        page.title >> page.description >> page.keywords >> page.robotsMeta >> page.robotsHeader >>
        page.canonical >> depth >> page.inSitemap >> page.fingerprint >> page.etag >>
        page.lastModified >> page.changed >> page.lastChanged >> page.links >> page.failure;
    page.status = status;
    page.depth = depth;
    quint32 problems = 0;
    in >> problems;
    // Stops at the first stream error, so a damaged count cannot keep reading data that is not
    // there; load then drops the whole file.
    for (quint32 i = 0; i < problems && in.status() == QDataStream::Ok; ++i) {
        PageProblem problem;
        in >> problem;
        page.problems.append(problem);
    }
    return in;
}

} // namespace

QString CrawlCache::pathFor(const QString& siteFile)
{
    // The same site file always gives the same name; the first 32 hex characters are the first 16
    // bytes of the SHA-256 of its absolute path.
    const QByteArray key = QCryptographicHash::hash(QFileInfo(siteFile).absoluteFilePath().toUtf8(),
                                                    QCryptographicHash::Sha256);
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/pelvaro/seiten/") + QString::fromLatin1(key.toHex().left(32)) +
           QStringLiteral(".seiten");
}

QList<PageRecord> CrawlCache::load(const QString& path)
{
    QFile file(path);
    // For a file that does not exist, size() is 0, so open() decides.
    if (file.size() > MaxFileBytes || !file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray packed = file.readAll();
    // Data qUncompress cannot unpack gives an empty array; magic then stays 0 and the file is
    // refused.
    const QByteArray data = qUncompress(packed);
    QDataStream in(data);
    // Version and byte order must be the ones save uses.
    in.setVersion(QDataStream::Qt_6_4);
    in.setByteOrder(QDataStream::LittleEndian);
    quint32 magic = 0;
    quint32 count = 0;
    in >> magic >> count;
    if (magic != Magic)
        return {};
    QList<PageRecord> pages;
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        PageRecord page;
        in >> page;
        pages.append(page);
    }
    // A read error or bytes left over after the last record also drop the whole file.
    if (in.status() != QDataStream::Ok || !in.atEnd())
        return {};
    return pages;
}

QHash<QString, PageRecord> CrawlCache::byAddress(const QList<PageRecord>& pages)
{
    QHash<QString, PageRecord> byUrl;
    byUrl.reserve(pages.size());
    // A duplicate url keeps the later record, as insert replaces the earlier one.
    for (const PageRecord& page : pages)
        byUrl.insert(page.url, page);
    return byUrl;
}

QHash<QString, PageRecord> CrawlCache::earlier(const QString& path)
{
    // An empty path gives an empty lookup without touching the disk.
    return path.isEmpty() ? QHash<QString, PageRecord>() : byAddress(load(path));
}

QString CrawlCache::save(const QString& path, const QList<PageRecord>& pages)
{
    QByteArray data;
    {
        QDataStream out(&data, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_4);
        // The machine's own order: texts are written as they lie in memory, not swapped.
        out.setByteOrder(QDataStream::LittleEndian);
        out << Magic << quint32(pages.size());
        for (const PageRecord& page : pages)
            out << page;
    }
    // When the folder cannot be made, QSaveFile::open fails below and its error text is returned.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    // Compression level 1 favours speed over size. commit() replaces the file only when all was
    // written, so a failed save leaves the old cache in place; the error text is returned, and an
    // empty text means success.
    if (!file.open(QIODevice::WriteOnly) || file.write(qCompress(data, 1)) < 0 || !file.commit())
        return file.errorString();
    return {};
}

} // namespace pelvaro::pages
