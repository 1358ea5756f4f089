// The trailer of the site-info file (IndexNow key, further addresses, submission ledger):
// after the record, where readers of the record alone never look.
#include "site/RecentFileList.h"
#include "site/SiteDocument.h"
#include "site/SiteFile.h"
#include "site/SiteForm.h"

#include "ScriptedUiServices.h"
#include "TestDirs.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTimeZone>
#include <QtEndian>

#include <limits>
#include <random>

#include <gtest/gtest.h>

using pelvaro::site::LedgerEntry;
using pelvaro::site::RecentFileList;
using pelvaro::site::SiteDocument;
using pelvaro::site::SiteFile;
using pelvaro::site::SiteRecord;
using pelvaro::site::SubmissionLedger;
using pelvaro::test::ScriptedUiServices;
using pelvaro::test::TestDirs;

namespace {

// Every file lives under the test's root directory; names such as after.sit are reused and
// overwritten from case to case.
QString file(const char* name)
{
    return TestDirs::root() + QLatin1Char('/') + QLatin1String(name);
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as an empty array, so the comparisons that follow fail
    // instead of the test stopping.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A fatal assertion in a void helper returns only from the helper, so a failed open leaves the
    // calling test running with no file written.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

SiteRecord sampleRecord()
{
    // sampleRecord sets no key, no further addresses and no ledger, so it encodes as a file with
    // no trailer; later tests compare the first ByteSize bytes of their files with its encode().
    SiteRecord record;
    record.Clear();
    record.TitleEdit = QStringLiteral("Bäckerei Sommer");
    record.URLEdit = QStringLiteral("https://www.example.org/");
    record.LanguageCombo = 2;
    record.dates[0] = {17, 45000.0};
    return record;
}

QByteArray entry(const char* tag, const QByteArray& value)
{
    // An entry is a four-byte tag, then the value's length in two little-endian bytes, then the
    // value: a 17-byte key gives the tag, 0x11, 0x00 and the key. Only the low 16 bits of the
    // length go in, so values over 0xffff bytes are written as several pieces.
    QByteArray out(tag, 4);
    out.append(char(value.size() & 0xff)).append(char(value.size() >> 8));
    return out + value;
}

QByteArray trailer(const QByteArray& entries)
{
    // A block is the magic PVX1, the byte count of its entries in four little-endian bytes, then
    // the entries. One INKY entry with a 17-byte key is 4 + 2 + 17 = 23 bytes, which makes a
    // 31-byte block.
    QByteArray out("PVX1");
    const quint32 n = quint32(entries.size());
    out.append(char(n & 0xff)).append(char((n >> 8) & 0xff)).append(char((n >> 16) & 0xff));
    out.append(char(n >> 24));
    return out + entries;
}

QByteArray le32(quint32 value)
{
    QByteArray out(4, Qt::Uninitialized);
    qToLittleEndian(value, out.data());
    return out;
}

QByteArray le64(qint64 value)
{
    QByteArray out(8, Qt::Uninitialized);
    qToLittleEndian(value, out.data());
    return out;
}

QByteArray utf8(const QString& text)
{
    // Strings inside the packed values are a four-byte little-endian byte count followed by UTF-8,
    // so "ü" counts as two.
    return le32(quint32(text.toUtf8().size())) + text.toUtf8();
}

// zlib data as the file holds it (qCompress puts a length of its own in front).
QByteArray zlibData(const QByteArray& plain)
{
    // The prefix qCompress writes is the unpacked size in four big-endian bytes; mid(4) leaves the
    // bare zlib stream.
    return qCompress(plain).mid(4);
}

// A ledger entry's value written down from the layout, independently of the writer.
QByteArray ledgerValue(qint32 nr, quint8 outcome, const QStringList& addresses)
{
    // In order: number, time in milliseconds, outcome byte, status code, message, notBefore with
    // the smallest qint64 for no time, the fingerprint "fpr" with its length, then the address
    // count and the addresses. DamagedValuesReadAsNothing expects outcome 2 to read as
    // AcceptedPending and this notBefore to read as invalid.
    QByteArray out = le32(quint32(nr)) + le64(1'800'000'000'000) + char(outcome) + le32(202) +
                     utf8(QStringLiteral("Schlüssel wird geprüft")) +
                     le64(std::numeric_limits<qint64>::min()) + le32(3) + "fpr" +
                     le32(quint32(addresses.size()));
    for (const QString& address : addresses)
        out += utf8(address);
    return out;
}

QStringList pageAddresses(int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out.append(QStringLiteral("https://www.example.org/katalog/artikel-%1.html?farbe=%2")
                       .arg(i)
                       .arg(i % 7));
    return out;
}

SiteRecord recordWithLedger()
{
    // The form entry (nr 12) and the IndexNow entry (nr 3, with all 10,000 addresses and a
    // notBefore one hour after the form) take their fingerprints from this record, so the same
    // record read back needs no new submission.
    SiteRecord record = sampleRecord();
    record.indexNowKey = QStringLiteral("abcDEF-0123456789");
    record.indexNowUrls = pageAddresses(10'000);
    LedgerEntry form;
    form.nr = 12;
    form.when = QDateTime::fromMSecsSinceEpoch(1'800'000'000'123, QTimeZone::utc());
    form.outcome = LedgerEntry::Outcome::Accepted;
    form.statusCode = 200;
    form.message = QStringLiteral("Anmeldung erfolgreich – Danke");
    form.fingerprint = SubmissionLedger::siteFingerprint(record);
    record.ledger.record(form);
    LedgerEntry indexNow;
    indexNow.nr = 3;
    indexNow.when = form.when.addSecs(5);
    indexNow.outcome = LedgerEntry::Outcome::TooManyRequests;
    indexNow.statusCode = 429;
    indexNow.message = QStringLiteral("Zu viele Anfragen");
    indexNow.notBefore = form.when.addSecs(3600);
    indexNow.fingerprint = SubmissionLedger::indexNowFingerprint(record);
    indexNow.addresses = record.indexNowUrls;
    record.ledger.record(indexNow);
    return record;
}

} // namespace

TEST(SiteFileKey, RecordBytesAreTheSameWithAndWithoutAKey)
{
    SiteRecord record = sampleRecord();
    const QString plain = file("plain.sit");
    ASSERT_EQ(SiteFile::write(plain, record), QString());
    // Without a key the file is the record and nothing else, as it always was.
    EXPECT_EQ(readAll(plain), record.encode());
    EXPECT_EQ(SiteFile::read(plain).record.indexNowKey, QString());

    record.indexNowKey = QStringLiteral("abcDEF-0123456789");
    const QString keyed = file("keyed.sit");
    ASSERT_EQ(SiteFile::write(keyed, record), QString());
    const QByteArray bytes = readAll(keyed);
    // With a key, the first ByteSize bytes are those of the keyless file, and the rest is exactly
    // one block holding one INKY entry.
    EXPECT_EQ(bytes.left(SiteRecord::ByteSize), readAll(plain));
    EXPECT_EQ(bytes.mid(SiteRecord::ByteSize),
              trailer(entry("INKY", QByteArrayLiteral("abcDEF-0123456789"))));

    const SiteFile::ReadResult read = SiteFile::read(keyed);
    ASSERT_EQ(read.failure, SiteFile::Failure::None);
    EXPECT_EQ(read.record, record);
}

// Whatever follows the record, the record reads as before; only a whole trailer yields a key.
TEST(SiteFileKey, BytesAfterTheRecordNeverSpoilTheRecord)
{
    const SiteRecord record = sampleRecord();
    const QByteArray key = "Key-of-the-site-1";
    // Each case appends bytes after the record. Junk, a bare magic, a block whose length runs past
    // the file's end and an entry whose length runs past its block all give no key; an unknown tag
    // is skipped by its length, and bytes after a whole block are left alone.
    const struct
    {
        const char* name;
        QByteArray after;
        QString expectedKey;
    } cases[] = {
        {"junk", QByteArray("whatever an old tool appended\n"), {}},
        {"magic only", QByteArray("PVX1"), {}},
        {"length beyond the end", trailer(entry("INKY", key)).chopped(3), {}},
        {"value beyond its entry", trailer(entry("INKY", key).chopped(1)), {}},
        {"unknown tag first", trailer(entry("ZZZZ", "later") + entry("INKY", key)),
         QString::fromLatin1(key)},
        {"bytes after the trailer", trailer(entry("INKY", key)) + "tail", QString::fromLatin1(key)},
    };
    for (const auto& c : cases) {
        const QString path = file("after.sit");
        // Each case rewrites the same file, so no case sees bytes left by an earlier one.
        writeAll(path, record.encode() + c.after);
        const SiteFile::ReadResult read = SiteFile::read(path);
        // Even junk after the record is no failure: the record alone decides whether the file
        // reads.
        EXPECT_EQ(read.failure, SiteFile::Failure::None) << c.name;
        SiteRecord expected = record;
        expected.indexNowKey = c.expectedKey;
        EXPECT_EQ(read.record, expected) << c.name;
    }
}

namespace {

// Fills only what the page shows, as the real page does.
class PageForm : public pelvaro::site::SiteForm
{
public:
    void readInto(SiteRecord& record) const override
    {
        // Only title and URL go from the page into the record, so the key, addresses, ledger and
        // page history in a saved copy have to come from the file the document opened.
        record.TitleEdit = title;
        record.URLEdit = url;
    }
    void showRecord(const SiteRecord& record) override
    {
        title = record.TitleEdit;
        url = record.URLEdit;
    }
    QString title;
    QString url;
};

// The site description window's document, as the window drives it.
struct WindowDocument
{
    ScriptedUiServices ui;
    PageForm form;
    RecentFileList recent{TestDirs::root() + QStringLiteral("/settings.ini")};
    // Members are built in declaration order, so ui, form and recent exist before document is
    // built with them.
    SiteDocument document{ui, form, recent};

    // Opens the file, edits the title as a user would and saves under another name.
    void editAndSaveAs(const QString& path, const QString& copy)
    {
        document.OpenFile(path);
        form.title = QStringLiteral("Neuer Titel");
        // Setting form.title directly tells the document nothing, so the change is marked by hand;
        // the save dialog's answer is scripted before SaveAs asks for it.
        document.setSiteModified(true);
        ui.answerSaveFile(copy, {});
        document.SaveAs();
    }
};

} // namespace

TEST(SiteFileKey, SavingFromTheWindowKeepsTheTrailerAndNewDropsIt)
{
    SiteRecord record = sampleRecord();
    record.indexNowKey = QStringLiteral("keptKey-12345678");
    record.indexNowUrls = {QStringLiteral("https://www.example.org/seite")};
    LedgerEntry sent;
    sent.nr = 9;
    sent.outcome = LedgerEntry::Outcome::Failed;
    sent.message = QStringLiteral("Keine Verbindung");
    // A Failed entry with no time and no addresses must come back unchanged as well, not only
    // accepted ones.
    record.ledger.record(sent);
    const QString path = file("window.sit");
    ASSERT_EQ(SiteFile::write(path, record), QString());

    WindowDocument window;
    window.editAndSaveAs(path, file("copy.sit"));
    const SiteRecord saved = SiteFile::read(file("copy.sit")).record;
    EXPECT_EQ(saved.TitleEdit, QStringLiteral("Neuer Titel"));
    EXPECT_EQ(saved.indexNowKey, QStringLiteral("keptKey-12345678"));
    EXPECT_EQ(saved.indexNowUrls, record.indexNowUrls);
    EXPECT_EQ(saved.ledger, record.ledger);

    // New() starts a record with no trailer data, so the file saved from it is exactly the
    // record's bytes.
    window.document.New();
    window.ui.answerSaveFile(file("new.sit"), {});
    window.document.SaveAs();
    EXPECT_EQ(readAll(file("new.sit")).size(), SiteRecord::ByteSize);
}

// Everything the trailer carries comes back as written, a 10,000-address ledger entry too; the
// record's bytes stay those of a file without a trailer, and the key keeps the exact block an
// older build reads (it reads one block, of at most 64 KiB).
TEST(SiteFileKey, AddressesAndLedgerRoundTrip)
{
    const SiteRecord record = recordWithLedger();
    const QString path = file("ledger.sit");
    ASSERT_EQ(SiteFile::write(path, record), QString());
    const QByteArray bytes = readAll(path);
    EXPECT_EQ(bytes.left(SiteRecord::ByteSize), sampleRecord().encode());
    const QByteArray keyBlock = trailer(entry("INKY", QByteArrayLiteral("abcDEF-0123456789")));
    // The key goes out as its own block ahead of the rest, so a reader that takes only the first
    // block after the record still finds the key whole.
    EXPECT_EQ(bytes.mid(SiteRecord::ByteSize, keyBlock.size()), keyBlock);
    // Page addresses of one site pack tightly: two lists of 10,000 in well under 1 MB.
    EXPECT_LT(bytes.size() - SiteRecord::ByteSize, 1024 * 1024);

    const SiteFile::ReadResult read = SiteFile::read(path);
    ASSERT_EQ(read.failure, SiteFile::Failure::None);
    EXPECT_EQ(read.record, record);
    ASSERT_NE(read.record.ledger.entry(3), nullptr);
    EXPECT_EQ(read.record.ledger.entry(3)->addresses.size(), 10'000);
    // needsSubmission is false for entry 12 because the fingerprint stored with it still matches
    // the record as read back.
    EXPECT_FALSE(read.record.ledger.needsSubmission(12, false, read.record));

    // Without a key the addresses and the ledger make the only block.
    SiteRecord keyless = record;
    keyless.indexNowKey.clear();
    ASSERT_EQ(SiteFile::write(path, keyless), QString());
    // With no key, the first block after the record holds the addresses and the ledger, and it
    // starts with the same magic.
    EXPECT_EQ(readAll(path).mid(SiteRecord::ByteSize, 4), QByteArray("PVX1"));
    EXPECT_EQ(SiteFile::read(path).record, keyless);
}

// A damaged value reads as no value, and what stands apart from it still reads.
TEST(SiteFileKey, DamagedValuesReadAsNothing)
{
    const QByteArray key = "Key-of-the-site-1";
    const QStringList two = {QStringLiteral("https://a.example/1"),
                             QStringLiteral("https://a.example/2")};
    // urls is a sound INUR value (two length-prefixed strings under zlib), and good a sound LDGR
    // value for entry 5 with the same two addresses.
    const QByteArray urls = zlibData(utf8(two[0]) + utf8(two[1]));
    const QByteArray good = zlibData(ledgerValue(5, 2, two));
    // Incompressible, so the packed value needs more than one piece.
    QByteArray noise(200'000, Qt::Uninitialized);
    // A fixed seed makes the noise the same on every run; masking with 0x7f keeps each byte below
    // 128, so fromLatin1 gives one character per byte and the list compares equal after reading.
    std::mt19937 random(7);
    for (char& c : noise)
        c = char(random() & 0x7f);
    const QByteArray big = zlibData(ledgerValue(6, 1, {QString::fromLatin1(noise)}));
    // The packed noise must take at least three pieces, so the cases below can leave one out or
    // cut inside one.
    ASSERT_GT(big.size(), 2 * 0xffff);
    // Splits a value into count entries of at most 0xffff bytes under one tag; the reader is
    // expected to join consecutive pieces of one tag into one value.
    const auto pieces = [](const char* tag, const QByteArray& value, int count) {
        QByteArray out;
        for (int i = 0; i < count; ++i)
            out += entry(tag, value.mid(i * 0xffff, 0xffff));
        return out;
    };
    // One piece for each whole 0xffff bytes plus one for the rest: a packed size of 140,000 gives
    // 2 + 1 = 3 pieces, the last of 8,930 bytes.
    const int bigPieces = int(big.size() / 0xffff) + 1;

    // Each case names the ledger numbers expected and whether the INUR addresses read. A damaged
    // value costs only itself; a block whose length runs past the file costs all its entries, as
    // in "block cut inside a piece", while a whole block before it still reads.
    const struct
    {
        const char* name;
        QByteArray after;
        QList<qint32> ledgerNrs;
        bool urlsRead;
    } cases[] = {
        {"all well", trailer(entry("INUR", urls) + entry("LDGR", good)), {5}, true},
        {"long value in pieces", trailer(pieces("LDGR", big, bigPieces)), {6}, false},
        {"piece missing, then another tag",
         trailer(pieces("LDGR", big, bigPieces - 1) + entry("INUR", urls)),
         {},
         true},
        {"block cut inside a piece",
         trailer(entry("LDGR", good) + pieces("LDGR", big, bigPieces)).chopped(10),
         {},
         false},
        {"block cut, the block before stays",
         trailer(entry("INUR", urls)) + trailer(entry("LDGR", good)).chopped(1),
         {},
         true},
        {"not zlib", trailer(entry("LDGR", ledgerValue(5, 2, two))), {}, false},
        {"zlib data cut short", trailer(entry("LDGR", good.chopped(4))), {}, false},
        {"byte flipped in the zlib data",
         trailer(entry("LDGR", QByteArray(good).replace(good.size() / 2, 1, "\xff"))),
         {},
         false},
        {"unknown outcome", trailer(entry("LDGR", zlibData(ledgerValue(5, 9, two)))), {}, false},
        {"bytes after the last address",
         trailer(entry("LDGR", zlibData(ledgerValue(5, 2, two) + "x"))),
         {},
         false},
        {"address count beyond the data",
         trailer(entry("LDGR", zlibData(ledgerValue(5, 2, two).chopped(4)))),
         {},
         false},
        {"address length beyond the data",
         trailer(entry("INUR", zlibData(le32(0x7fffffff) + "abc")) + entry("LDGR", good)),
         {5},
         false},
        {"unpacks beyond the limit",
         trailer(pieces("INUR", zlibData(QByteArray(SiteFile::MaxValue + 1, 'a')), 1)),
         {},
         false},
        {"unknown tags between",
         trailer(entry("ZZZZ", "x") + entry("INUR", urls) + entry("ZZZZ", "y") +
                 entry("LDGR", good)),
         {5},
         true},
    };
    for (const auto& c : cases) {
        const QString path = file("damaged.sit");
        // Every file starts with a whole INKY block, so the key must read in every case, whatever
        // follows it.
        writeAll(path, sampleRecord().encode() + trailer(entry("INKY", key)) + c.after);
        const SiteFile::ReadResult read = SiteFile::read(path);
        ASSERT_EQ(read.failure, SiteFile::Failure::None) << c.name;
        EXPECT_EQ(read.record.indexNowKey, QString::fromLatin1(key)) << c.name;
        EXPECT_EQ(read.record.indexNowUrls, c.urlsRead ? two : QStringList()) << c.name;
        QList<qint32> nrs;
        for (const LedgerEntry& e : read.record.ledger.entries())
            nrs.append(e.nr);
        EXPECT_EQ(nrs, c.ledgerNrs) << c.name;
        // When entry 5 reads at all, each field must carry the value ledgerValue wrote for it.
        if (const LedgerEntry* e = read.record.ledger.entry(5)) {
            EXPECT_EQ(e->outcome, LedgerEntry::Outcome::AcceptedPending) << c.name;
            EXPECT_EQ(e->statusCode, 202) << c.name;
            EXPECT_EQ(e->when, QDateTime::fromMSecsSinceEpoch(1'800'000'000'000, QTimeZone::utc()))
                << c.name;
            EXPECT_FALSE(e->notBefore.isValid()) << c.name;
            EXPECT_EQ(e->fingerprint, QByteArray("fpr")) << c.name;
            EXPECT_EQ(e->addresses, two) << c.name;
        }
        if (const LedgerEntry* e = read.record.ledger.entry(6)) {
            EXPECT_EQ(e->addresses, QStringList{QString::fromLatin1(noise)}) << c.name;
        }
    }
}

// A trailer the reader would not take whole is never written: a ledger entry's addresses go
// first (its fingerprint still decides), and a list of the site's own too large fails the save
// with the old file untouched.
TEST(SiteFileKey, TooLargeTrailerDropsLedgerAddressesOrFails)
{
    // 10,000 addresses of 2,100 random characters do not pack below the trailer's limit.
    QStringList noise;
    // Seeded printable characters, 94 of them from '!' on, barely compress: 10,000 addresses of
    // 2,124 characters are about 21 million characters.
    std::mt19937 random(11);
    for (int i = 0; i < 10'000; ++i) {
        QString address = QStringLiteral("https://www.example.org/");
        for (int j = 0; j < 2'100; ++j)
            address.append(QChar(u'!' + char16_t(random() % 94)));
        noise.append(address);
    }
    // Packs to almost nothing but unpacks beyond what a value may.
    const QStringList long_(13'000, QStringLiteral("https://www.example.org/") +
                                        QString(2'000, QLatin1Char('a')));
    // The site's own list stays at ten addresses; the ledger carries the bulk.
    SiteRecord record = sampleRecord();
    record.indexNowKey = QStringLiteral("abcDEF-0123456789");
    record.indexNowUrls = noise.mid(0, 10);
    const auto sent = [](qint32 nr, const QStringList& addresses) {
        LedgerEntry entry;
        entry.nr = nr;
        entry.outcome = LedgerEntry::Outcome::Accepted;
        entry.fingerprint = "fpr";
        entry.addresses = addresses;
        return entry;
    };
    // Entry 3 holds the noise, entry 4 a list that unpacks too large, entry 5 two addresses. The
    // save is expected to succeed with every entry's addresses dropped and every fingerprint kept.
    record.ledger.record(sent(3, noise));
    record.ledger.record(sent(4, long_));
    record.ledger.record(sent(5, noise.mid(0, 2)));
    const QString path = file("large.sit");
    ASSERT_EQ(SiteFile::write(path, record), QString());
    const QByteArray bytes = readAll(path);
    // The trailer written stays within MaxTrailer.
    EXPECT_LE(bytes.size() - SiteRecord::ByteSize, SiteFile::MaxTrailer);
    const SiteRecord read = SiteFile::read(path).record;
    EXPECT_EQ(read.indexNowUrls, record.indexNowUrls);
    EXPECT_EQ(read.ledger.entries().size(), 3);
    for (qint32 nr : {3, 4, 5}) {
        ASSERT_NE(read.ledger.entry(nr), nullptr) << nr;
        EXPECT_EQ(read.ledger.entry(nr)->fingerprint, QByteArray("fpr")) << nr;
        EXPECT_TRUE(read.ledger.entry(nr)->addresses.isEmpty()) << nr;
    }

    // Alone, an entry too long to unpack loses its addresses and the others keep theirs.
    record.ledger.record(sent(3, {}));
    ASSERT_EQ(SiteFile::write(path, record), QString());
    const SiteRecord smaller = SiteFile::read(path).record;
    EXPECT_TRUE(smaller.ledger.entry(4)->addresses.isEmpty());
    EXPECT_EQ(smaller.ledger.entry(5)->addresses, noise.mid(0, 2));

    const QByteArray before = readAll(path);
    record.indexNowUrls = long_;
    // A list of the site's own cannot be dropped, so the save fails with this message, and the
    // file keeps its earlier bytes.
    EXPECT_EQ(SiteFile::write(path, record),
              QStringLiteral("Die weiteren Adressen für IndexNow sind zu umfangreich, um in der "
                             "Datei gespeichert zu werden."));
    EXPECT_EQ(readAll(path), before);
}

namespace {

// Builds a history as a crawl would: each fingerprint is the SHA-256 of the page's address, each
// page has its own etag, the sixth argument is false for every third page, every fifth page gets
// an accept() with i % 2, and the second address is marked gone.
pelvaro::site::PageHistory pageHistory(int count)
{
    pelvaro::site::PageHistory history;
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(1'800'000'000'000, QTimeZone::utc());
    const QStringList addresses = pageAddresses(count);
    for (int i = 0; i < count; ++i) {
        const QByteArray body = addresses.at(i).toUtf8();
        history.record(addresses.at(i), QCryptographicHash::hash(body, QCryptographicHash::Sha256),
                       QStringLiteral("\"%1-abc\"").arg(i),
                       QStringLiteral("Tue, 01 Dec 2026 09:00:00 GMT"), start.addSecs(i),
                       i % 3 != 0);
        if (i % 5 == 0)
            history.accept(i % 2, {addresses.at(i)}, start.addSecs(i + 60));
    }
    history.recordGone(addresses.at(1), start.addSecs(count));
    return history;
}

} // namespace

// The page history comes back as written, in as many values as it needs, beside the ledger;
// the record's bytes and the key's block stay as they are.
TEST(SiteFileKey, PageHistoryRoundTrip)
{
    SiteRecord record = recordWithLedger();
    record.pageHistory = pageHistory(2'500);
    const QString path = file("pages.sit");
    ASSERT_EQ(SiteFile::write(path, record), QString());
    const QByteArray bytes = readAll(path);
    EXPECT_EQ(bytes.left(SiteRecord::ByteSize), sampleRecord().encode());
    const QByteArray keyBlock = trailer(entry("INKY", QByteArrayLiteral("abcDEF-0123456789")));
    // The history goes after the key's block, which stays exactly as a file without a history has
    // it.
    EXPECT_EQ(bytes.mid(SiteRecord::ByteSize, keyBlock.size()), keyBlock);
    const SiteRecord read = SiteFile::read(path).record;
    EXPECT_EQ(read.pageHistory, record.pageHistory);
    // The whole record compares equal, so the history sits beside the ledger and disturbs neither.
    EXPECT_EQ(read, record);

    // A file without a history reads with an empty one, and the window keeps it on saving.
    SiteRecord without = record;
    without.pageHistory = {};
    ASSERT_EQ(SiteFile::write(path, without), QString());
    // A file written without a history reads with an empty one, not with a failure.
    EXPECT_TRUE(SiteFile::read(path).record.pageHistory.isEmpty());

    ASSERT_EQ(SiteFile::write(path, record), QString());
    WindowDocument window;
    window.editAndSaveAs(path, file("pages-copy.sit"));
    // The window's save keeps the history it read, though the form never touches it.
    EXPECT_EQ(SiteFile::read(file("pages-copy.sit")).record.pageHistory, record.pageHistory);
}

// A value written down from the layout reads; a damaged one costs only its own pages.
TEST(SiteFileKey, PageHistoryValues)
{
    const QByteArray fingerprint(32, '\x11');
    // Address, fingerprint after its byte count 32, etag, an empty Last-Modified, last changed and
    // last seen in milliseconds, a flag byte 1, then one accepted time under key 4; the checks at
    // the end show what each part reads as.
    const auto pageValue = [&fingerprint](const QString& url) -> QByteArray {
        return utf8(url) + le32(32) + fingerprint + utf8(QStringLiteral("\"v1\"")) +
               utf8(QString()) + le64(1'800'000'000'000) + le64(1'800'000'600'000) +
               QByteArray(1, '\x01') + le32(1) + le32(4) + le64(1'800'000'900'000);
    };
    // a holds a non-ASCII letter, so its length prefix counts UTF-8 bytes, not characters.
    const QString a = QStringLiteral("https://www.example.org/ä");
    const QString b = QStringLiteral("https://www.example.org/b");
    const QByteArray good = zlibData(pageValue(a));
    // A PAGE value that fails to unpack or parse costs only its own pages: a raw value is skipped
    // and the zlib one after it read, a cut second value leaves the first, and one byte after the
    // last page loses the whole value.
    const struct
    {
        const char* name;
        QByteArray after;
        QStringList pages;
    } cases[] = {
        {"two values",
         trailer(entry("PAGE", good) + entry("PAGE", zlibData(pageValue(b)))),
         {a, b}},
        {"second value cut inside a page",
         trailer(entry("PAGE", good) + entry("PAGE", zlibData(pageValue(b).chopped(3)))),
         {a}},
        {"bytes after the last page", trailer(entry("PAGE", zlibData(pageValue(b) + "x"))), {}},
        {"not zlib", trailer(entry("PAGE", pageValue(b)) + entry("PAGE", good)), {a}},
    };
    for (const auto& c : cases) {
        const QString path = file("pages-damaged.sit");
        writeAll(path, sampleRecord().encode() + c.after);
        const SiteRecord read = SiteFile::read(path).record;
        EXPECT_EQ(read.pageHistory.size(), c.pages.size()) << c.name;
        for (const QString& url : c.pages)
            EXPECT_NE(read.pageHistory.state(url), nullptr) << c.name;
    }
    writeAll(file("pages-one.sit"), sampleRecord().encode() + trailer(entry("PAGE", good)));
    const SiteRecord one = SiteFile::read(file("pages-one.sit")).record;
    const pelvaro::site::PageState* state = one.pageHistory.state(a);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->fingerprint, fingerprint);
    EXPECT_EQ(state->etag, QStringLiteral("\"v1\""));
    EXPECT_TRUE(state->lastModified.isEmpty());
    EXPECT_EQ(state->lastChanged,
              QDateTime::fromMSecsSinceEpoch(1'800'000'000'000, QTimeZone::utc()));
    EXPECT_EQ(state->lastSeen, QDateTime::fromMSecsSinceEpoch(1'800'000'600'000, QTimeZone::utc()));
    EXPECT_TRUE(state->indexable);
    EXPECT_FALSE(state->gone);
    EXPECT_EQ(state->accepted.value(4),
              QDateTime::fromMSecsSinceEpoch(1'800'000'900'000, QTimeZone::utc()));
}

// The most pages the file keeps fit with room to spare; a history of random addresses too
// large for the trailer is left out before the save would fail, the ledger stays.
TEST(SiteFileKey, PageHistorySize)
{
    SiteRecord record = recordWithLedger();
    // MaxPages pages built by pageHistory pack to less than half of MaxTrailer.
    record.pageHistory = pageHistory(int(pelvaro::site::PageHistory::MaxPages));
    const QString path = file("pages-full.sit");
    ASSERT_EQ(SiteFile::write(path, record), QString());
    EXPECT_LT(readAll(path).size() - SiteRecord::ByteSize, SiteFile::MaxTrailer / 2);
    EXPECT_EQ(SiteFile::read(path).record.pageHistory, record.pageHistory);

    std::mt19937 random(5);
    pelvaro::site::PageHistory noise;
    // 11,000 random addresses of 2,024 characters do not fit, yet the save succeeds: the history
    // is left out whole and the ledger kept.
    for (int i = 0; i < 11'000; ++i) {
        QString address = QStringLiteral("https://www.example.org/");
        for (int j = 0; j < 2'000; ++j)
            address.append(QChar(u'!' + char16_t(random() % 94)));
        noise.record(address, "f", {}, {}, QDateTime::currentDateTimeUtc());
    }
    record.pageHistory = noise;
    ASSERT_EQ(SiteFile::write(path, record), QString());
    const SiteRecord read = SiteFile::read(path).record;
    EXPECT_TRUE(read.pageHistory.isEmpty());
    EXPECT_EQ(read.ledger, record.ledger);
}
