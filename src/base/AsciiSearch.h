#pragma once

#include <QByteArrayView>

namespace pelvaro::base {

// Finds ASCII markers in raw page bytes regardless of letter case, before the page's
// encoding is known: every code page a web page comes in agrees on ASCII, and a UTF-8
// sequence never contains an ASCII byte, so nothing needs decoding first.
class AsciiSearch
{
public:
    // The first position from `from` on where `upperNeedle` (upper-case ASCII, not empty)
    // stands in any letter case; -1 when nowhere.
    static qsizetype find(QByteArrayView hay, const char* upperNeedle, qsizetype from = 0);
};

} // namespace pelvaro::base
