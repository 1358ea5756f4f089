#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace pelvaro::pages {

// What an HTML page says about itself and where it links to.
struct PageContent
{
    // Distinct links kept per page; a page with more is a link farm or a generated index,
    // and the rest are left out (linksCut).
    static constexpr qsizetype MaxLinks = 10000;

    QString title;       // whitespace collapsed, character references resolved
    QString description; // META description
    QString keywords;    // META keywords
    QString robots;      // the robots META tags' directives, joined with ", "
    QString canonical;   // the canonical link, resolved; empty when there is none
    // Addresses of <a href> and <area href> links to web pages, resolved against the page
    // (or its <base href>), fragments dropped, each once, in page order.
    QStringList links;
    bool linksCut = false;
    // The encoding the page was read in ("UTF-8", "windows-1252", ...).
    QString charset;

    // `contentType` is the Content-Type header (its charset, when given, decides unless the
    // page starts with a byte-order mark); `page` is the page's own address.
    static PageContent read(QByteArrayView body, const QString& contentType, const QUrl& page);

    // The encoding to read the page in: byte-order mark, header, a META declaration in the
    // first 1024 bytes, else UTF-8 when the bytes are valid UTF-8 and windows-1252 when not.
    static QString charsetOf(QByteArrayView body, const QString& contentType);
    // "&amp;", "&#228;", "&#xE4;" and the named references German pages use; others stay.
    static QString resolveReferences(const QString& text);
};

} // namespace pelvaro::pages
