/*
 * Finds an upper-case ASCII needle in raw bytes in any letter case. find looks for the needle's
 * first byte, using memchr when that byte has no case and checking both cases otherwise, then
 * compares the rest of the needle after upper-casing each byte.
 */
#include "base/AsciiSearch.h"

#include <cstring>

namespace pelvaro::base {

namespace {

char upperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

} // namespace

qsizetype AsciiSearch::find(QByteArrayView hay, const char* upperNeedle, qsizetype from)
{
    const qsizetype n = qsizetype(std::strlen(upperNeedle));
    const char first = upperNeedle[0];
    const char firstLower = (first >= 'A' && first <= 'Z') ? char(first - 'A' + 'a') : first;
    const char* data = hay.data();
    const qsizetype size = hay.size();
    for (qsizetype i = qMax<qsizetype>(from, 0); i + n <= size; ++i) {
        if (first == firstLower) {
            // The length only reaches the last start where the whole needle still fits; for
            // example size 10, n 3 and i 2 searches 10 - 3 + 1 - 2 = 6 bytes.
            const void* hit = std::memchr(data + i, first, size_t(size - n + 1 - i));
            if (!hit)
                return -1;
            i = static_cast<const char*>(hit) - data;
        } else if (data[i] != first && data[i] != firstLower) {
            continue;
        }
        qsizetype k = 1;
        while (k < n && upperAscii(data[i + k]) == upperNeedle[k])
            ++k;
        if (k == n)
            return i;
    }
    return -1;
}

} // namespace pelvaro::base
