/*
 * Checks the Windows-1252 conversion: all 256 byte values decode and encode back unchanged,
 * characters outside the code page encode as one '?' each, truncation limits by encoded bytes, and
 * the table agrees with Qt's windows-1252 decoder over the whole Basic Multilingual Plane.
 */
#include "base/Windows1252.h"

#include <QStringDecoder>

#include <gtest/gtest.h>

using pelvaro::base::Windows1252;

TEST(Windows1252, EveryByteSurvivesTheRoundTrip)
{
    // Bytes 0 to 255 in order, so position i of the decoded text is the character for byte i.
    QByteArray all(256, Qt::Uninitialized);
    for (int i = 0; i < 256; ++i)
        all[i] = char(i);
    const QString text = Windows1252::decode(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(text.at(0x80), QChar(0x20AC)); // the euro sign
    EXPECT_EQ(text.at(0xE4), QChar(0xE4));   // ä
    EXPECT_EQ(Windows1252::encode(text), all);
}

TEST(Windows1252, CharactersOutsideTheCodePageBecomeOneQuestionMarkEach)
{
    // Greek omega, a CJK character and an emoji (a surrogate pair in UTF-16).
    const QString text = QString::fromUtf8("a\u03A9b\u4E2D\U0001F600ü\u001A");
    // Eight UTF-16 units give seven bytes, because the surrogate pair becomes a single '?'.
    EXPECT_EQ(Windows1252::encode(text), QByteArray("a?b??\xFC\x1A", 7));
}

TEST(Windows1252, TruncationCountsEncodedBytes)
{
    // Each emoji encodes to one byte but takes two UTF-16 units, so a limit of 2 bytes keeps both
    // emoji, four units, and drops the x.
    const QString emoji = QString::fromUtf8("\U0001F600\U0001F600x");
    EXPECT_EQ(Windows1252::truncated(emoji, 1), QString::fromUtf8("\U0001F600"));
    EXPECT_EQ(Windows1252::truncated(emoji, 2).size(), 4);
    EXPECT_EQ(Windows1252::truncated(QStringLiteral("abc"), 5), QStringLiteral("abc"));
    EXPECT_EQ(Windows1252::truncated(QStringLiteral("abc"), 0), QString());
}

TEST(Windows1252, TheTableIsTheCodePageAsQtsConverterHasIt)
{
    QByteArray all(256, Qt::Uninitialized);
    for (int i = 0; i < 256; ++i)
        all[i] = char(i);
    const QString qt = QStringDecoder("windows-1252").decode(all);
    EXPECT_EQ(Windows1252::decode(all), qt);
    // Every character of the Basic Multilingual Plane: the byte that stands for it, or "?".
    for (char32_t cp = 0; cp <= 0xFFFF; ++cp) {
        if (QChar::isSurrogate(cp))
            continue;
        const qsizetype byte = qt.indexOf(QChar(char16_t(cp)));
        const QByteArray expected(1, byte < 0 ? '?' : char(byte));
        ASSERT_EQ(Windows1252::encode(QString(QChar(char16_t(cp)))), expected) << int(cp);
    }
}
