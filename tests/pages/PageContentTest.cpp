// What the crawler learns from a page's HTML: title, META tags, canonical link and the links
// it follows, read in the page's own encoding.
#include "pages/PageContent.h"
#include "pages/PageAddress.h"
#include "pages/RobotsDirectives.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

using pelvaro::pages::PageAddress;
using pelvaro::pages::PageContent;
using pelvaro::pages::RobotsDirectives;

namespace {

// The page sits under /shop/, so relative links show whether they resolve against the page's
// directory.
const QUrl page(QStringLiteral("https://www.example.org/shop/index.html"));

// The items are read as UTF-8 because some expected strings contain non-ASCII characters.
QStringList strings(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* item : items)
        out << QString::fromUtf8(item);
    return out;
}

} // namespace

TEST(PageContent, ReadsHeadAndLinks)
{
    // The markup mixes tag case, quoted, single-quoted and unquoted attributes, character
    // references, two description METAs, two robots METAs and links placed where they must not
    // count.
    const QByteArray html = R"html(<!DOCTYPE html>
<HTML><HEAD>
<Title>
  Schuhe &amp; Stiefel &#8211;   Sommer
</Title>
<meta name="Description" content="Alles f&uuml;r die F&#xFC;&szlig;e">
<META NAME=keywords CONTENT='schuhe, stiefel'>
<meta name="description" content="zweite Beschreibung">
<meta name="robots" content="noindex">
<meta name="PELVARO" content="nofollow">
<link rel="alternate stylesheet" href="/alt.css">
<link REL="Canonical" href="schuhe.html#oben">
</HEAD><body>
<a href="relativ.html">eins</a>
<a href='/absolut?a=1&amp;b=2'>zwei</a>
<a href=unquoted.html#teil>drei</a>
<a href="unquoted.html#anderer-teil">dasselbe</a>
<a href="#oben">hier</a>
<a href="mailto:info@example.org">Post</a>
<a href="javascript:void(0)">Skript</a>
<a name="anker">ohne Ziel</a>
<a href="HTTPS://WWW.Example.ORG:443/Gross">Gross</a>
<map><area href="/karte" shape="rect"></map>
<!-- <a href="/im-kommentar">versteckt</a> -->
<script>document.write('<a href="/im-skript">');</script >
<textarea><a href="/im-textfeld"></textarea>
<base href="https://cdn.example.org/basis/">
<a href="nach-base.html">vier</a>
<a href="
  https://andere.example.net/x	y
">fremd</a>
</body></HTML>)html";
    const PageContent content =
        PageContent::read(html, QStringLiteral("text/html; charset=utf-8"), page);
    // Whitespace inside the title is collapsed and trimmed after the references are resolved.
    EXPECT_EQ(content.title, QStringLiteral("Schuhe & Stiefel – Sommer"));
    // Only the first description META counts; the second is ignored.
    EXPECT_EQ(content.description, QStringLiteral("Alles für die Füße"));
    EXPECT_EQ(content.keywords, QStringLiteral("schuhe, stiefel"));
    // The generic robots META and the META named for this crawler are joined with ", ".
    EXPECT_EQ(content.robots, QStringLiteral("noindex, nofollow"));
    // The base counts for links before it too, as in a browser.
    EXPECT_EQ(content.canonical, QStringLiteral("https://cdn.example.org/basis/schuhe.html"));
    // Links are kept in document order with their fragments dropped, and the unquoted.html pair
    // appears once. "#oben" becomes the base itself. mailto, javascript and anchors without href
    // give nothing. The uppercase address is lowercased and loses :443. An area counts. Links
    // inside the comment, script and textarea are skipped. Whitespace inside the last href is
    // removed.
    EXPECT_EQ(
        content.links,
        strings({"https://cdn.example.org/basis/relativ.html",
                 "https://cdn.example.org/absolut?a=1&b=2",
                 "https://cdn.example.org/basis/unquoted.html", "https://cdn.example.org/basis/",
                 "https://www.example.org/Gross", "https://cdn.example.org/karte",
                 "https://cdn.example.org/basis/nach-base.html", "https://andere.example.net/xy"}));
    // linksCut stays false because the page is far below MaxLinks.
    EXPECT_FALSE(content.linksCut);
    // The charset is reported under its canonical name, not as written in the header.
    EXPECT_EQ(content.charset, QStringLiteral("UTF-8"));
}

TEST(PageContent, WithoutBaseLinksResolveAgainstThePage)
{
    const PageContent content =
        PageContent::read("<title>x</title><a href=../oben.html>o</a><a href=?seite=2>q</a><a "
                          "href=//cdn.example.org>c</a>",
                          {}, page);
    // "../" climbs out of /shop/. "?seite=2" keeps the page path and replaces only the query.
    // "//cdn..." takes the page's scheme and gets the root path.
    EXPECT_EQ(content.links, strings({"https://www.example.org/oben.html",
                                      "https://www.example.org/shop/index.html?seite=2",
                                      "https://cdn.example.org/"}));
    EXPECT_TRUE(content.canonical.isEmpty());
    EXPECT_TRUE(content.robots.isEmpty());
}

// The cases fix the order of precedence for the charset. A BOM wins, then the header, then a META
// charset or http-equiv. Next, a body that is valid UTF-8 is read as UTF-8, and otherwise
// windows-1252 is used. An ISO-8859-1 label is read as windows-1252, and an unknown label is
// ignored.
TEST(PageContent, Charsets)
{
    const struct
    {
        const char* name;
        QByteArray body;
        const char* contentType;
        const char* charset;
        const char* title;
    } cases[] = {
        {"header UTF-8",
         "<title>B\xC3\xA4"
         "cker</title>",
         "text/html; charset=UTF-8", "UTF-8", "Bäcker"},
        {"header Latin-1 read as windows-1252",
         "<title>B\xE4"
         "cker \x80</title>",
         "text/html; charset=\"ISO-8859-1\"", "windows-1252", "Bäcker €"},
        {"header beats META",
         "<meta charset=utf-8><title>B\xE4"
         "cker</title>",
         "text/html;charset=windows-1252", "windows-1252", "Bäcker"},
        {"META charset",
         "<meta charset='windows-1252'><title>B\xE4"
         "cker</title>",
         "text/html", "windows-1252", "Bäcker"},
        {"META http-equiv",
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-15\">"
         "<title>\xA4</title>",
         "", "iso-8859-15", "€"},
        {"BOM beats header",
         "\xEF\xBB\xBF<title>B\xC3\xA4"
         "cker</title>",
         "text/html; charset=iso-8859-1", "UTF-8", "Bäcker"},
        {"unknown label ignored",
         "<title>B\xC3\xA4"
         "cker</title>",
         "text/html; charset=x-erfunden", "UTF-8", "Bäcker"},
        {"undeclared valid UTF-8",
         "<title>B\xC3\xA4"
         "cker</title>",
         "", "UTF-8", "Bäcker"},
        {"undeclared invalid UTF-8",
         "<title>B\xE4"
         "cker</title>",
         "", "windows-1252", "Bäcker"},
        {"UTF-16 with BOM",
         QByteArray("\xFF\xFE<\0t\0i\0t\0l\0e\0>\0\xE4\0<\0/\0t\0i\0t\0l\0e\0>\0", 34), "",
         "UTF-16LE", "ä"},
    };
    for (const auto& c : cases) {
        const PageContent content =
            PageContent::read(c.body, QString::fromLatin1(c.contentType), page);
        EXPECT_EQ(content.charset, QString::fromLatin1(c.charset)) << c.name;
        EXPECT_EQ(content.title, QString::fromUtf8(c.title)) << c.name;
    }
}

TEST(PageContent, CharacterReferences)
{
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"a &amp; b", "a & b"}, {"&#228;&#xE4;&#XC4;", "ääÄ"},  {"&#150;", "–"},
        {"&#0;", "\uFFFD"},     {"?a=1&copy=2", "?a=1&copy=2"}, {"&unbekannt; &", "&unbekannt; &"},
        {"&&amp;", "&&"},       {"&#x110000;", "\uFFFD"}};
    for (const auto& c : cases)
        EXPECT_EQ(PageContent::resolveReferences(QString::fromUtf8(c.in)), QString::fromUtf8(c.out))
            << c.in;
}

TEST(PageContent, HugePagesCostLinearTime)
{
    // Each of these is quadratic for a reader that searches again from the start or from
    // every "<"; here they only have to finish before the watchdog.
    QByteArray links;
    // This builds 500 links more than the cap. Only MaxLinks are kept, and linksCut reports the
    // cut.
    for (int i = 0; i < PageContent::MaxLinks + 500; ++i)
        links += "<a href=\"/seite-" + QByteArray::number(i) + "\">x</a>";
    const PageContent many = PageContent::read(links, {}, page);
    EXPECT_EQ(many.links.size(), PageContent::MaxLinks);
    EXPECT_TRUE(many.linksCut);

    // Each body leaves a construct open to the end. The cases are an unclosed title full of
    // near-closing tags, a tag with a million attributes, four million "<", an unclosed comment
    // full of anchors, endless unterminated references, and an unclosed quoted href holding more
    // anchors. None of them may yield a link.
    const QByteArray pages[] = {
        "<title>" + QByteArray("</titl").repeated(400000),
        "<p " + QByteArray("a=b ").repeated(1000000),
        QByteArray("<").repeated(4000000),
        "<!--" + QByteArray("<a href=x>").repeated(400000),
        "<title>" + QByteArray("&amp").repeated(1000000) + "</title>",
        "<a href=\"" + QByteArray("<a href=").repeated(500000),
    };
    for (const QByteArray& body : pages) {
        const PageContent content = PageContent::read(body, {}, page);
        EXPECT_TRUE(content.links.isEmpty());
    }
}

TEST(RobotsDirectives, HeaderAndMeta)
{
    const struct
    {
        const char* header;
        const char* ours;
        bool noindex;
        bool nofollow;
    } cases[] = {
        {"noindex", "noindex", true, false},
        {"NoIndex, NoFollow", "NoIndex, NoFollow", true, true},
        {"none", "none", true, true},
        {"otherbot: noindex, nofollow", "", false, false},
        {"otherbot: noindex, pelvaro: nofollow", "nofollow", false, true},
        {"Pelvaro: none", "none", true, true},
        {"unavailable_after: 2030-01-01, noarchive", "unavailable_after: 2030-01-01, noarchive",
         false, false},
        {"all", "all", false, false},
        {"noindexed", "noindexed", false, false},
    };
    for (const auto& c : cases) {
        const QString ours = RobotsDirectives::fromHeader(QString::fromLatin1(c.header));
        EXPECT_EQ(ours, QString::fromLatin1(c.ours)) << c.header;
        EXPECT_EQ(RobotsDirectives::noindex(ours), c.noindex) << c.header;
        EXPECT_EQ(RobotsDirectives::nofollow(ours), c.nofollow) << c.header;
    }
}

TEST(PageAddress, OneFormPerPage)
{
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"HTTP://Example.ORG", "http://example.org/"},
        {"https://example.org:443/a#b", "https://example.org/a"},
        {"http://example.org:8080/a?b=c", "http://example.org:8080/a?b=c"},
        {"https://example.org/ä ö", "https://example.org/%C3%A4%20%C3%B6"},
        {"ftp://example.org/", ""},
        {"mailto:a@example.org", ""},
        {"/nur/pfad", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PageAddress::normalised(QUrl(QString::fromUtf8(c.in))), QString::fromUtf8(c.out))
            << c.in;
}
