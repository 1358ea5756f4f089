#include "base/Windows1252.h"

#include <array>

namespace pelvaro::base {

namespace {

// The code page differs from Latin-1 only in 0x80-0x9F. Its table is written out rather than
// taken from Qt's converter, which would load the ICU converters and their data into every
// process for 27 characters. The five bytes the code page leaves undefined (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) stand for the control characters of the same number, as Qt's converter has them.
constexpr std::array<char16_t, 32> upperControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char16_t toUnicode(unsigned char byte)
{
    return byte >= 0x80 && byte < 0xA0 ? upperControls[byte - 0x80] : char16_t(byte);
}

// Qt's converter would substitute what does not fit with the control byte 0x1A, which would
// smuggle a control character into files and requests; "?" stands in instead.
char fromUnicode(char32_t cp)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp < 0x100))
        return char(cp);
    for (size_t i = 0; i < upperControls.size(); ++i)
        if (upperControls[i] == cp)
            return char(0x80 + i);
    return '?';
}

} // namespace

QByteArray Windows1252::encode(const QString& text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    qsizetype length = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t cp = text.at(i).unicode();
        if (QChar::isHighSurrogate(cp) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        out[length++] = fromUnicode(cp);
    }
    out.truncate(length);
    return out;
}

QString Windows1252::decode(const char* data, qsizetype size)
{
    QString out(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        out[i] = QChar(toUnicode(static_cast<unsigned char>(data[i])));
    return out;
}

QString Windows1252::decode(const QByteArray& bytes)
{
    return decode(bytes.constData(), bytes.size());
}

QString Windows1252::truncated(const QString& text, qsizetype maxBytes)
{
    qsizetype count = 0;
    qsizetype i = 0;
    while (i < text.size() && count < maxBytes) {
        const bool pair =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        i += pair ? 2 : 1;
        ++count;
    }
    return text.left(i);
}

} // namespace pelvaro::base
