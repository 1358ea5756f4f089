/*
 * Writes and reads the site-info file: a fixed record of SiteRecord::ByteSize bytes followed by an
 * optional trailer. The trailer is a chain of blocks, each made of magic bytes, a 32-bit length
 * and tagged entries of at most 0xffff bytes; longer values are split into pieces by
 * appendLongEntry and joined again in decodeBlock. The IndexNow key is stored plainly, while the
 * further addresses, each ledger entry and batches of page history are serialised with Writer,
 * packed through one shared Deflater, and on reading unpacked by one Inflater and parsed by
 * Reader. encodeTrailer drops ledger addresses and page history as needed to stay within
 * MaxTrailer. A damaged trailer is skipped piece by piece instead of failing the read.
 */
#include "site/SiteFile.h"

#include "base/AtomicFile.h"
#include "base/FileTexts.h"

#include <QFile>
#include <QTimeZone>
#include <QtEndian>

#include <zlib.h>

#include <limits>
#include <optional>

namespace pelvaro::site {

namespace {

constexpr qsizetype tagSize = 4;
constexpr qsizetype magicSize = 4;
// A block header is the magic bytes followed by the 32-bit little-endian length of the block's
// entries.
constexpr qsizetype blockHeaderSize = magicSize + 4;
// This is the largest length an entry's 16-bit field can state. A piece of exactly this size means
// another piece of the same value follows.
constexpr qsizetype maxPiece = 0xffff;
// Written in place of an invalid QDateTime. Reading this value back gives an invalid time again,
// so a missing time survives the round trip.
constexpr qint64 noTime = std::numeric_limits<qint64>::min();

bool isTag(QByteArrayView tag, const char* name)
{
    // Exactly tagSize bytes of name are compared, so every tag constant must be at least four
    // characters long.
    return tag == QByteArrayView(name, tagSize);
}

void appendEntry(QByteArray& entries, const char* tag, QByteArrayView value)
{
    entries.append(tag, tagSize);
    // The entry is written as tag, 2-byte little-endian length, then the bytes. Anything beyond
    // maxPiece is cut off here; splitting long values is appendLongEntry's job.
    const quint16 length = static_cast<quint16>(qMin<qsizetype>(value.size(), maxPiece));
    char lengthBytes[2];
    qToLittleEndian(length, lengthBytes);
    entries.append(lengthBytes, 2);
    entries.append(value.first(length));
}

// Pieces of exactly maxPiece bytes and a shorter last one, so a reader knows where the value
// ends without a length of its own.
void appendLongEntry(QByteArray& entries, const char* tag, QByteArrayView value)
{
    for (;;) {
        const qsizetype piece = qMin(value.size(), maxPiece);
        appendEntry(entries, tag, value.first(piece));
        value = value.sliced(piece);
        // For example, 70000 bytes become pieces of 65535 and 4465 bytes. A value of exactly 65535
        // bytes is followed by an empty piece, and an empty value is a single empty piece.
        if (piece < maxPiece)
            return;
    }
}

QByteArray block(const QByteArray& entries)
{
    QByteArray out(SiteFile::Magic, magicSize);
    char lengthBytes[4];
    // The length covers the entries only, not the 8-byte header in front of them.
    qToLittleEndian(static_cast<quint32>(entries.size()), lengthBytes);
    out.append(lengthBytes, 4);
    return out + entries;
}

// One zlib stream for all the values a file packs: each value starts it afresh (deflateReset),
// which packs it byte for byte as compress2() does, without a new stream's four 64 KiB
// buffers for every entry of the ledger.
class Deflater
{
public:
    // If initialisation fails, m_ready stays false and every deflated() call returns an empty
    // array.
    Deflater() : m_ready(deflateInit(&m_stream, Z_DEFAULT_COMPRESSION) == Z_OK) {}
    ~Deflater()
    {
        if (m_ready)
            deflateEnd(&m_stream);
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    QByteArray deflated(const QByteArray& plain)
    {
        if (!m_ready || deflateReset(&m_stream) != Z_OK)
            return {};
        // compressBound gives the worst-case packed size, so a single deflate call with Z_FINISH
        // must end the stream. Any other result is treated as failure.
        QByteArray out(static_cast<qsizetype>(compressBound(static_cast<uLong>(plain.size()))),
                       Qt::Uninitialized);
        m_stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.constData()));
        m_stream.avail_in = static_cast<uInt>(plain.size());
        m_stream.next_out = reinterpret_cast<Bytef*>(out.data());
        m_stream.avail_out = static_cast<uInt>(out.size());
        if (deflate(&m_stream, Z_FINISH) != Z_STREAM_END)
            return {};
        // total_out counts from the last deflateReset, so it is exactly this value's packed size.
        out.truncate(static_cast<qsizetype>(m_stream.total_out));
        return out;
    }

private:
    z_stream m_stream{};
    bool m_ready;
};

// The same for unpacking (inflateReset keeps the window of the previous value).
class Inflater
{
public:
    // If initialisation fails, every inflated() call returns nothing.
    Inflater() : m_ready(inflateInit(&m_stream) == Z_OK) {}
    ~Inflater()
    {
        if (m_ready)
            inflateEnd(&m_stream);
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    // Unpacks at most SiteFile::MaxValue bytes; a damaged, unfinished or larger stream gives
    // nothing, so no claim inside the data decides how much memory is taken.
    std::optional<QByteArray> inflated(QByteArrayView packed)
    {
        if (!m_ready || inflateReset(&m_stream) != Z_OK)
            return std::nullopt;
        m_stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
        m_stream.avail_in = static_cast<uInt>(packed.size());
        QByteArray out;
        int status = Z_OK;
        while (status == Z_OK) {
            // The room grows with the output, starting at 64 KiB and never passing MaxValue in
            // total. For example, a large value is read into buffers of 64 KiB, then 128 KiB, then
            // 256 KiB, each step doubling until the cap is reached.
            const qsizetype room = qMin<qsizetype>(qMax<qsizetype>(out.size(), 64 * 1024),
                                                   SiteFile::MaxValue - out.size());
            // When the cap is reached before the stream ends, the loop stops with status still
            // Z_OK, and the check below rejects the value.
            if (room <= 0)
                break;
            const qsizetype start = out.size();
            out.resize(start + room);
            m_stream.next_out = reinterpret_cast<Bytef*>(out.data() + start);
            m_stream.avail_out = static_cast<uInt>(room);
            status = inflate(&m_stream, Z_NO_FLUSH);
            out.truncate(start + room - static_cast<qsizetype>(m_stream.avail_out));
        }
        // Leftover input after the end of the stream is rejected as well as an unfinished stream.
        if (status != Z_STREAM_END || m_stream.avail_in != 0)
            return std::nullopt;
        return out;
    }

private:
    z_stream m_stream{};
    bool m_ready;
};

class Writer
{
public:
    void u8(quint8 value) { m_out.append(char(value)); }
    void i32(qint32 value) { add(value); }
    void u32(quint32 value) { add(value); }
    // All integers are little-endian, and an invalid time is written as noTime.
    void time(const QDateTime& value) { add(value.isValid() ? value.toMSecsSinceEpoch() : noTime); }
    void bytes(QByteArrayView value)
    {
        // Byte strings carry a 32-bit length prefix, and text is that same form holding UTF-8.
        u32(static_cast<quint32>(value.size()));
        m_out.append(value);
    }
    void text(const QString& value) { bytes(value.toUtf8()); }
    const QByteArray& data() const { return m_out; }

private:
    template <typename T> void add(T value)
    {
        char raw[sizeof(T)];
        qToLittleEndian(value, raw);
        m_out.append(raw, sizeof(T));
    }
    QByteArray m_out;
};

// Every read past the end leaves the reader failed for good, so a caller checks once.
class Reader
{
public:
    explicit Reader(QByteArrayView data) : m_data(data) {}
    bool ok() const { return m_ok; }
    bool atEnd() const { return m_data.isEmpty(); }
    quint8 u8() { return take<quint8>(); }
    qint32 i32() { return take<qint32>(); }
    quint32 u32() { return take<quint32>(); }
    QDateTime time()
    {
        const qint64 ms = take<qint64>();
        // Times are read back in UTC.
        return ms == noTime ? QDateTime() : QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc());
    }
    QByteArray bytes()
    {
        const quint32 length = u32();
        // A length beyond the remaining data fails the reader instead of returning a short value.
        if (!m_ok || length > static_cast<quint64>(m_data.size())) {
            m_ok = false;
            return {};
        }
        const QByteArray out = m_data.first(length).toByteArray();
        m_data = m_data.sliced(length);
        return out;
    }
    QString text() { return QString::fromUtf8(bytes()); }
    QStringList texts(quint32 count)
    {
        QStringList out;
        // Each text takes at least its length, so the data bound the count before it is used.
        out.reserve(qMin<qsizetype>(count, m_data.size() / 4));
        for (quint32 i = 0; i < count && m_ok; ++i)
            out.append(text());
        // On any failure an empty list is returned instead of a partial one.
        return m_ok ? out : QStringList();
    }

private:
    template <typename T> T take()
    {
        // Once failed, take returns a zero value without consuming anything.
        if (!m_ok || m_data.size() < qsizetype(sizeof(T))) {
            m_ok = false;
            return T{};
        }
        const T value = qFromLittleEndian<T>(m_data.data());
        m_data = m_data.sliced(sizeof(T));
        return value;
    }
    QByteArrayView m_data;
    bool m_ok = true;
};

QByteArray encodeUrls(const QStringList& urls)
{
    // The addresses are length-prefixed UTF-8 strings written back to back with no count.
    // decodeUrls reads until the data ends.
    Writer out;
    for (const QString& url : urls)
        out.text(url);
    return out.data();
}

std::optional<QStringList> decodeUrls(QByteArrayView data)
{
    Reader in(data);
    QStringList urls;
    while (in.ok() && !in.atEnd())
        urls.append(in.text());
    // One truncated string rejects the whole list.
    if (!in.ok())
        return std::nullopt;
    return urls;
}

QByteArray encodeEntry(const LedgerEntry& entry, bool withAddresses)
{
    // The field order here must match decodeEntry exactly. Without addresses, a count of zero is
    // written.
    Writer out;
    out.i32(entry.nr);
    out.time(entry.when);
    out.u8(static_cast<quint8>(entry.outcome));
    out.i32(entry.statusCode);
    out.text(entry.message);
    out.time(entry.notBefore);
    out.bytes(entry.fingerprint);
    const QStringList addresses = withAddresses ? entry.addresses : QStringList();
    out.u32(static_cast<quint32>(addresses.size()));
    for (const QString& address : addresses)
        out.text(address);
    return out.data();
}

std::optional<LedgerEntry> decodeEntry(QByteArrayView data)
{
    Reader in(data);
    LedgerEntry entry;
    entry.nr = in.i32();
    entry.when = in.time();
    const quint8 outcome = in.u8();
    entry.statusCode = in.i32();
    entry.message = in.text();
    entry.notBefore = in.time();
    entry.fingerprint = in.bytes();
    entry.addresses = in.texts(in.u32());
    // Leftover bytes reject the entry, and so does an outcome byte beyond TooManyRequests, the
    // highest value accepted.
    if (!in.ok() || !in.atEnd() || outcome > quint8(LedgerEntry::Outcome::TooManyRequests))
        return std::nullopt;
    entry.outcome = static_cast<LedgerEntry::Outcome>(outcome);
    return entry;
}

// These bits share the page's single flag byte.
constexpr quint8 PageIndexable = 1;
constexpr quint8 PageGone = 2;

QByteArray encodePages(const QList<PageState>& pages)
{
    Writer out;
    // Pages are written back to back with no count, and decodePages reads until the data ends.
    for (const PageState& page : pages) {
        out.text(page.url);
        out.bytes(page.fingerprint);
        out.text(page.etag);
        out.text(page.lastModified);
        out.time(page.lastChanged);
        out.time(page.lastSeen);
        out.u8(quint8((page.indexable ? PageIndexable : 0) | (page.gone ? PageGone : 0)));
        out.u32(static_cast<quint32>(page.accepted.size()));
        for (auto it = page.accepted.cbegin(); it != page.accepted.cend(); ++it) {
            out.i32(it.key());
            out.time(it.value());
        }
    }
    return out.data();
}

// All of the value's pages or none, so a damaged value cannot leave half a page.
void decodePages(QByteArrayView data, PageHistory& history)
{
    Reader in(data);
    QList<PageState> pages;
    while (in.ok() && !in.atEnd()) {
        PageState page;
        page.url = in.text();
        page.fingerprint = in.bytes();
        page.etag = in.text();
        page.lastModified = in.text();
        page.lastChanged = in.time();
        page.lastSeen = in.time();
        const quint8 flags = in.u8();
        page.indexable = flags & PageIndexable;
        page.gone = flags & PageGone;
        const quint32 endpoints = in.u32();
        // A count beyond the data fails the reader, which ends the loop.
        for (quint32 i = 0; i < endpoints && in.ok(); ++i) {
            const qint32 nr = in.i32();
            // Endpoint numbers act as map keys, so a repeated number keeps only its last time.
            page.accepted.insert(nr, in.time());
        }
        pages.append(page);
    }
    if (!in.ok())
        return;
    // restore still applies its own page limit and validator length checks to each page.
    for (const PageState& page : std::as_const(pages))
        history.restore(page);
}

// Nothing when the site's own addresses unpack to more than a reader takes. A ledger entry
// that would is written without its addresses, as are all when ledgerAddresses is false.
std::optional<QByteArray> extensionEntries(const SiteRecord& record, bool ledgerAddresses,
                                           bool pageHistory)
{
    // Entries go in a fixed order: the further addresses, then each ledger entry, then the
    // page-history batches.
    QByteArray entries;
    Deflater packer;
    if (!record.indexNowUrls.isEmpty()) {
        const QByteArray urls = encodeUrls(record.indexNowUrls);
        // An address list too large to unpack again makes every attempt fail. encodeTrailer then
        // gives no trailer, and write reports an error.
        if (urls.size() > SiteFile::MaxValue)
            return std::nullopt;
        appendLongEntry(entries, SiteFile::IndexNowUrlsTag, packer.deflated(urls));
    }
    for (const LedgerEntry& entry : record.ledger.entries()) {
        QByteArray value = encodeEntry(entry, ledgerAddresses);
        if (value.size() > SiteFile::MaxValue)
            value = encodeEntry(entry, false);
        appendLongEntry(entries, SiteFile::LedgerEntryTag, packer.deflated(value));
    }
    if (pageHistory) {
        const QList<PageState> pages = record.pageHistory.kept();
        // Pages are packed in batches of PagesPerValue per value, each batch its own entry.
        for (qsizetype at = 0; at < pages.size(); at += SiteFile::PagesPerValue)
            appendLongEntry(entries, SiteFile::PageHistoryTag,
                            packer.deflated(encodePages(pages.mid(at, SiteFile::PagesPerValue))));
    }
    return entries;
}

void applyLongValue(Inflater& unpacker, QByteArrayView tag, QByteArrayView packed,
                    SiteRecord& record)
{
    // A value that does not unpack is dropped silently, leaving the record as it was.
    const std::optional<QByteArray> value = unpacker.inflated(packed);
    if (!value)
        return;
    if (isTag(tag, SiteFile::IndexNowUrlsTag)) {
        if (std::optional<QStringList> urls = decodeUrls(*value))
            record.indexNowUrls = std::move(*urls);
    } else if (isTag(tag, SiteFile::PageHistoryTag)) {
        decodePages(*value, record.pageHistory);
    } else if (std::optional<LedgerEntry> entry = decodeEntry(*value)) {
        record.ledger.record(*entry);
    }
}

void decodeBlock(Inflater& unpacker, QByteArrayView entries, SiteRecord& record)
{
    // A long value being gathered; given up when its next piece is missing.
    QByteArrayView longTag;
    QByteArray longValue;
    // Each entry needs at least a tag and its 2-byte length. A length beyond the remaining data
    // ends the block, keeping what was already applied.
    while (entries.size() >= tagSize + 2) {
        const QByteArrayView tag = entries.first(tagSize);
        const quint16 valueLength = qFromLittleEndian<quint16>(entries.data() + tagSize);
        entries = entries.sliced(tagSize + 2);
        if (valueLength > entries.size())
            return;
        const QByteArrayView value = entries.first(valueLength);
        entries = entries.sliced(valueLength);
        // While a long value is being gathered, a piece with another tag abandons it. That entry
        // is then handled on its own below.
        if (!longTag.isEmpty()) {
            if (tag == longTag) {
                longValue.append(value);
                // A piece shorter than maxPiece, even an empty one, completes the value.
                if (valueLength < maxPiece) {
                    applyLongValue(unpacker, longTag, longValue, record);
                    longTag = {};
                    longValue.clear();
                }
                continue;
            }
            longTag = {};
            longValue.clear();
        }
        if (isTag(tag, SiteFile::IndexNowKeyTag)) {
            // The key is stored plainly as Latin-1 without packing. Unknown tags are skipped.
            record.indexNowKey = QString::fromLatin1(value);
        } else if (isTag(tag, SiteFile::IndexNowUrlsTag) || isTag(tag, SiteFile::LedgerEntryTag) ||
                   isTag(tag, SiteFile::PageHistoryTag)) {
            // A full-length piece starts gathering a long value.
            if (valueLength < maxPiece) {
                applyLongValue(unpacker, tag, value, record);
            } else {
                longTag = tag;
                longValue = value.toByteArray();
            }
        }
    }
}

} // namespace

QByteArray SiteFile::encodeTrailer(const SiteRecord& record)
{
    QByteArray trailer;
    // The key gets a block of its own in front of the packed entries.
    if (!record.indexNowKey.isEmpty()) {
        QByteArray key;
        appendEntry(key, IndexNowKeyTag, record.indexNowKey.toLatin1());
        trailer = block(key);
    }
    const auto fits = [&trailer](const std::optional<QByteArray>& entries) {
        // The check counts the header of the second block as well as its entries.
        return entries && trailer.size() + blockHeaderSize + entries->size() <= MaxTrailer;
    };
    // The ledger's address lists go first (their fingerprints still decide), then the page
    // history (the next crawl takes every page as new), then both.
    const struct
    {
        bool ledgerAddresses;
        bool pageHistory;
    } tries[] = {{true, true}, {false, true}, {true, false}, {false, false}};
    std::optional<QByteArray> entries;
    for (const auto& attempt : tries) {
        // With an empty page history, dropping it changes nothing, so the loop stops after the
        // first two attempts.
        if (!attempt.pageHistory && record.pageHistory.isEmpty())
            break;
        entries = extensionEntries(record, attempt.ledgerAddresses, attempt.pageHistory);
        // A null result stops the loop, because no later attempt shrinks the address list.
        if (!entries || fits(entries))
            break;
    }
    // When nothing fits, an empty trailer is returned, which write turns into an error when there
    // is data to keep.
    if (!fits(entries))
        return {};
    // No extension data leaves only the key block, or no trailer at all.
    if (!entries->isEmpty())
        trailer += block(*entries);
    return trailer;
}

void SiteFile::decodeTrailer(QByteArrayView bytes, SiteRecord& record)
{
    Inflater unpacker;
    // Blocks are read for as long as the magic bytes match, and anything else ends the trailer.
    while (bytes.size() >= blockHeaderSize &&
           bytes.first(magicSize) == QByteArrayView(Magic, magicSize)) {
        const quint32 length = qFromLittleEndian<quint32>(bytes.data() + magicSize);
        bytes = bytes.sliced(blockHeaderSize);
        // A length beyond the data drops this block and all that follow, while blocks already
        // applied stay in the record.
        if (length > static_cast<quint64>(bytes.size()))
            return;
        decodeBlock(unpacker, bytes.first(length), record);
        bytes = bytes.sliced(length);
    }
}

SiteFile::ReadResult SiteFile::read(const QString& path)
{
    ReadResult result;
    // The record is cleared first, so a failed read returns a cleared record.
    result.record.Clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.failure = Failure::NotFound;
        result.message = base::FileTexts::notFound();
        return result;
    }
    const QByteArray bytes = file.read(SiteRecord::ByteSize);
    // A file shorter than the fixed record is reported as TooShort, and no trailer is read.
    if (bytes.size() < SiteRecord::ByteSize) {
        result.failure = Failure::TooShort;
        result.message =
            QStringLiteral("Fehler beim Lesen der Datei %1: Lesen über das Dateiende hinaus.")
                .arg(path);
        return result;
    }
    result.record = SiteRecord::decode(bytes);
    // Only what is there: a read of the whole cap would reserve 16 MiB for every file.
    const qint64 rest = file.size() - file.pos();
    decodeTrailer(file.read(rest > 0 ? qMin<qint64>(rest, MaxTrailer) : MaxTrailer), result.record);
    return result;
}

QString SiteFile::write(const QString& path, const SiteRecord& record)
{
    const QByteArray trailer = encodeTrailer(record);
    // An empty trailer while extension data exists means encodeTrailer found no form that fits. A
    // record without such data legitimately has no trailer.
    if (trailer.isEmpty() && (!record.indexNowKey.isEmpty() || !record.indexNowUrls.isEmpty() ||
                              !record.ledger.isEmpty() || !record.pageHistory.isEmpty()))
        return QStringLiteral("Die weiteren Adressen für IndexNow sind zu umfangreich, um in "
                              "der Datei gespeichert zu werden.");
    // Record and trailer are passed as one buffer. The returned text is empty on success, which is
    // how StoreFile tells a save worked.
    return base::AtomicFile::write(path, record.encode() + trailer);
}

} // namespace pelvaro::site
