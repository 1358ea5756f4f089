/*
 * Converts a SiteRecord to and from its fixed byte form of ByteSize bytes, and keeps its texts
 * within their capacities. One table of text slots drives encoding, decoding, clamping, the
 * capacity lookup and the list of texts the user edits, so each text's name, member, offset and
 * capacity are stated in one place. Between and after the texts, the byte form holds the combo
 * item indexes as little-endian 32-bit integers, the fifteen key texts, and the date table of Nr
 * plus a raw 64-bit double. The static_asserts tie the regions' offsets together, so moving one
 * region without the others fails to compile.
 */
#include "site/SiteRecord.h"

#include "base/Windows1252.h"
#include "site/SiteComboFields.h"

#include <QtEndian>

#include <algorithm>
#include <bit>

namespace pelvaro::site {

using base::Windows1252;

namespace {

// Where each text lives in the byte form and how many Windows-1252 bytes it may hold; the
// slot is one length byte plus the capacity.
struct TextSlot
{
    SiteRecord::TextField field;
    qsizetype offset;
    qsizetype capacity;
};

// Order matters: textFields takes every slot but the last, so FullName must stay last, and
// editFields takes the first 21 of those. Each slot spans one length byte plus its capacity; for
// example, PostcodeEdit covers 217..232 and CityEdit starts at 233.
constexpr TextSlot textSlots[] = {
    {{"FirstNameEdit", &SiteRecord::FirstNameEdit}, 0, 30},
    {{"LastNameEdit", &SiteRecord::LastNameEdit}, 31, 30},
    {{"title_personEdit", &SiteRecord::title_personEdit}, 62, 30},
    {{"mobileEdit", &SiteRecord::mobileEdit}, 93, 30},
    {{"tollfreeEdit", &SiteRecord::tollfreeEdit}, 124, 30},
    {{"FaxEdit", &SiteRecord::FaxEdit}, 155, 30},
    {{"phoneEdit", &SiteRecord::phoneEdit}, 186, 30},
    {{"PostcodeEdit", &SiteRecord::PostcodeEdit}, 217, 15},
    {{"CityEdit", &SiteRecord::CityEdit}, 233, 50},
    {{"AddressEdit", &SiteRecord::AddressEdit}, 284, 60},
    {{"emailEdit", &SiteRecord::emailEdit}, 345, 60},
    {{"CompanyEdit", &SiteRecord::CompanyEdit}, 406, 50},
    {{"productsEdit", &SiteRecord::productsEdit}, 457, 50},
    {{"StateEdit", &SiteRecord::StateEdit}, 508, 30},
    {{"TitleEdit", &SiteRecord::TitleEdit}, 539, 50},
    {{"URLEdit", &SiteRecord::URLEdit}, 590, 100},
    {{"DescriptionShortEdit", &SiteRecord::DescriptionShortEdit}, 691, 60},
    {{"NameVornameWebMasterEdit", &SiteRecord::NameVornameWebMasterEdit}, 752, 100},
    {{"WebmasterEmailEdit", &SiteRecord::WebmasterEmailEdit}, 853, 60},
    {{"passwordedit", &SiteRecord::passwordedit}, 914, 15},
    {{"ageEdit", &SiteRecord::ageEdit}, 930, 2},
    {{"KeywordsMemo", &SiteRecord::KeywordsMemo}, 933, 255},
    {{"DescriptionMemo", &SiteRecord::DescriptionMemo}, 1189, 255},
    {{"FullName", &SiteRecord::FullName}, 1934, 60},
};

// The combo indexes start right after the DescriptionMemo slot: 1189 + 1 + 255 = 1445, with four
// bytes per combo field.
constexpr qsizetype indexOffset = 1445;

constexpr qsizetype keyOffset = 1469;
constexpr qsizetype keyCapacity = SiteRecord::keyCapacity;
// Each key slot is a length byte plus 30 bytes: 15 keys × 31 = 465, and 1469 + 465 = 1934, where
// FullName starts.
constexpr qsizetype keyStride = keyCapacity + 1;

// FullName's slot ends where the date table begins: 1934 + 1 + 60 = 1995.
constexpr qsizetype fullNameCapacity = 60;
constexpr qsizetype nameCapacity = 30;

// Four bytes of Nr plus eight bytes of date; 1995 + 700 × 12 = 10395, which is ByteSize.
constexpr qsizetype dateEntrySize = 12;

static_assert(indexOffset + SiteComboFields::Count * 4 == keyOffset);
static_assert(keyOffset + SiteRecord::KeyCount * keyStride == 1934);
static_assert(1934 + fullNameCapacity + 1 == SiteRecord::DateTableOffset);
static_assert(SiteRecord::DateTableOffset + SiteRecord::DateEntryCount * dateEntrySize ==
              SiteRecord::ByteSize);

// The capacity must fit the single length byte (at most 255). The encoded bytes are cut again
// after truncation, so the copy never runs past the slot. Slot bytes after the text keep what the
// buffer held, which is zero when called from encode.
void writeText(char* out, qsizetype capacity, const QString& text)
{
    // The length byte counts code-page bytes, so the cut has to happen on the encoded form.
    const QByteArray bytes =
        Windows1252::encode(Windows1252::truncated(text, capacity)).left(capacity);
    out[0] = char(static_cast<unsigned char>(bytes.size()));
    std::copy(bytes.cbegin(), bytes.cend(), out + 1);
}

// For example, a length byte of 200 in a 30-byte slot reads only 30 bytes.
QString readText(const char* in, qsizetype capacity)
{
    // Files come from anywhere; a length byte beyond the field must not read the next one.
    const qsizetype length = std::min<qsizetype>(static_cast<unsigned char>(in[0]), capacity);
    return Windows1252::decode(in + 1, length);
}

} // namespace

// Also resets the fields kept only in the trailer (IndexNow key, addresses, ledger, page history)
// to their defaults.
void SiteRecord::Clear()
{
    *this = SiteRecord();
}

// For example, a 35-character first name is cut to 30; with a blank and a 30-character last name
// the result is 61 characters, and the final cut to 60 drops the last one.
QString SiteRecord::fullNameOf(const QString& firstName, const QString& lastName)
{
    // Each part is first cut to what its own field can hold, as the joined name is built
    // from the stored fields.
    return Windows1252::truncated(Windows1252::truncated(firstName, nameCapacity) +
                                      QLatin1Char(' ') +
                                      Windows1252::truncated(lastName, nameCapacity),
                                  fullNameCapacity);
}

// The array is built on the first call and kept for the life of the program, so the returned span
// stays valid.
std::span<const SiteRecord::TextField> SiteRecord::textFields()
{
    // Every slot but the last, the derived full name.
    static const std::array<TextField, std::size(textSlots) - 1> fields = [] {
        std::array<TextField, std::size(textSlots) - 1> out{};
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = textSlots[i].field;
        return out;
    }();
    return fields;
}

// A linear search of the slot table; FullName is found too (60), and any member not in the table
// gives 0.
int SiteRecord::capacityOf(QString SiteRecord::*member)
{
    for (const TextSlot& slot : textSlots) {
        if (slot.field.member == member)
            return int(slot.capacity);
    }
    return 0;
}

// Also clamps the derived FullName and every key text, not only the texts the user edits.
void SiteRecord::clampToCapacities()
{
    for (const TextSlot& slot : textSlots)
        this->*slot.field.member = Windows1252::truncated(this->*slot.field.member, slot.capacity);
    for (QString& key : Key)
        key = Windows1252::truncated(key, keyCapacity);
}

// The zero-filled buffer leaves every gap and every unused slot byte zero. The combo indexes are
// written in SiteComboFields::fields() order, which decode reads back in the same order.
QByteArray SiteRecord::encode() const
{
    QByteArray out(ByteSize, '\0');
    char* data = out.data();
    for (const TextSlot& slot : textSlots)
        writeText(data + slot.offset, slot.capacity, this->*slot.field.member);
    qsizetype index = indexOffset;
    for (const SiteComboFields::Field& field : SiteComboFields::fields()) {
        qToLittleEndian<qint32>(this->*field.member, data + index);
        index += 4;
    }
    for (qsizetype i = 0; i < KeyCount; ++i)
        writeText(data + keyOffset + keyStride * i, keyCapacity, Key[size_t(i)]);
    for (qsizetype i = 0; i < DateEntryCount; ++i) {
        const EngineDateEntry& entry = dates[size_t(i)];
        char* at = data + DateTableOffset + dateEntrySize * i;
        qToLittleEndian<qint32>(entry.nr, at);
        // bit_cast stores the double's exact bit pattern, so a date round-trips unchanged.
        qToLittleEndian<quint64>(std::bit_cast<quint64>(entry.date), at + 4);
    }
    return out;
}

// Bytes beyond ByteSize, such as a SiteFile trailer, are ignored here.
SiteRecord SiteRecord::decode(const QByteArray& bytes)
{
    // Working on a copy of exactly ByteSize bytes makes short input read as zeros and
    // keeps every read below inside the buffer.
    QByteArray padded = bytes.left(ByteSize);
    if (padded.size() < ByteSize)
        padded.append(ByteSize - padded.size(), '\0');
    const char* data = padded.constData();

    SiteRecord record;
    for (const TextSlot& slot : textSlots)
        record.*slot.field.member = readText(data + slot.offset, slot.capacity);
    qsizetype index = indexOffset;
    for (const SiteComboFields::Field& field : SiteComboFields::fields()) {
        record.*field.member = qFromLittleEndian<qint32>(data + index);
        index += 4;
    }
    for (qsizetype i = 0; i < KeyCount; ++i)
        record.Key[size_t(i)] = readText(data + keyOffset + keyStride * i, keyCapacity);
    for (qsizetype i = 0; i < DateEntryCount; ++i) {
        const char* at = data + DateTableOffset + dateEntrySize * i;
        EngineDateEntry& entry = record.dates[size_t(i)];
        entry.nr = qFromLittleEndian<qint32>(at);
        // Any 64 bits are taken as a double without a range check.
        entry.date = std::bit_cast<double>(qFromLittleEndian<quint64>(at + 4));
    }
    return record;
}

} // namespace pelvaro::site
