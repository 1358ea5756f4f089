/*
 * Reads one fetched page's bytes into a PageContent. charsetOf picks the encoding from a
 * byte-order mark, then the Content-Type header, then a META declaration in the first 1024 bytes,
 * then from whether the bytes are valid UTF-8. read runs HtmlScanner over the bytes, converting
 * UTF-16 to UTF-8 first, and feeds each tag to a ContentReading. That reader decodes title,
 * description, keywords and robots directives with the chosen charset and resolves character
 * references. Links, the canonical address and the base are kept as written and resolved only in
 * finish(), once the whole page has been seen.
 */
#include "pages/PageContent.h"

#include "base/Windows1252.h"
#include "pages/HtmlScanner.h"
#include "pages/PageAddress.h"
#include "pages/RobotsTxt.h"

#include <QSet>
#include <QStringDecoder>

namespace pelvaro::pages {

namespace {

// Labels the way browsers take them: the Latin-1 family is read as windows-1252, its
// superset, since that is what pages labelled so are written in.
QString canonicalCharset(QString label)
{
    // One quote is stripped at each end, so "'ISO-8859-1'" becomes windows-1252.
    label = label.trimmed().toLower();
    if (label.startsWith(QLatin1Char('"')) || label.startsWith(QLatin1Char('\'')))
        label = label.mid(1);
    if (label.endsWith(QLatin1Char('"')) || label.endsWith(QLatin1Char('\'')))
        label.chop(1);
    if (label.isEmpty())
        return {};
    static const char* const utf8[] = {"utf-8", "utf8", "unicode-1-1-utf-8"};
    for (const char* name : utf8)
        if (label == QLatin1String(name))
            return QStringLiteral("UTF-8");
    static const char* const latin[] = {"windows-1252", "cp1252",     "x-cp1252", "iso-8859-1",
                                        "iso8859-1",    "iso_8859-1", "latin1",   "l1",
                                        "us-ascii",     "ascii"};
    for (const char* name : latin)
        if (label == QLatin1String(name))
            return QStringLiteral("windows-1252");
    // Any other label is kept in lower case if Qt can decode it. An unknown label gives empty, so
    // the next source of a charset is tried.
    if (QStringDecoder(label.toLatin1().constData()).isValid())
        return label;
    return {};
}

QString charsetParameter(const QString& contentType)
{
    // The first part is the media type. The value is returned untrimmed because canonicalCharset
    // trims it: "text/html; Charset= utf8" yields " utf8" and then UTF-8.
    const QStringList parts = contentType.split(QLatin1Char(';'));
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString part = parts.at(i).trimmed();
        const qsizetype equals = part.indexOf(QLatin1Char('='));
        if (equals > 0 &&
            part.left(equals).trimmed().compare(QLatin1String("charset"), Qt::CaseInsensitive) == 0)
            return part.mid(equals + 1);
    }
    return {};
}

// The META declarations of the page's first bytes, as a browser's pre-scan finds them. A
// page that declares UTF-16 in ASCII bytes is not UTF-16, so that becomes UTF-8.
QString declaredCharset(QByteArrayView start)
{
    QString found;
    HtmlScanner::scan(start, [&found](const HtmlTag& tag) {
        if (tag.end || tag.name != "meta")
            return true;
        bool present = false;
        // A charset attribute, even an empty one, wins over http-equiv on the same tag. An empty
        // or unknown label lets the scan go on to the next META.
        QByteArrayView label = tag.attribute("charset", &present);
        if (!present &&
            tag.attribute("http-equiv").trimmed().compare("content-type", Qt::CaseInsensitive) == 0)
            label = charsetParameter(QString::fromLatin1(tag.attribute("content"))).toLatin1();
        found = canonicalCharset(QString::fromLatin1(label));
        if (found.startsWith(QLatin1String("utf-16")))
            found = QStringLiteral("UTF-8");
        // The scan stops at the first usable declaration. A META tag cut off by the 1024-byte
        // limit is not seen, since the scanner drops a tag the input ends inside.
        return found.isEmpty();
    });
    return found;
}

bool validUtf8(QByteArrayView bytes)
{
    // Stateless, so the whole body is judged in one call with nothing kept for a later one. Any
    // error leads to windows-1252.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(bytes);
    return !decoder.hasError();
}

class Decoder
{
public:
    explicit Decoder(const QString& charset)
        : m_kind(charset == QLatin1String("UTF-8")          ? Kind::Utf8
                 : charset == QLatin1String("windows-1252") ? Kind::Windows1252
                                                            : Kind::Other),
          m_charset(charset.toLatin1())
    {
    }

    QString operator()(QByteArrayView bytes) const
    {
        switch (m_kind) {
        case Kind::Utf8:
            return QString::fromUtf8(bytes);
        case Kind::Windows1252:
            return base::Windows1252::decode(bytes.data(), bytes.size());
        case Kind::Other:
            break;
        }
        QStringDecoder decoder(m_charset.constData());
        // A name Qt cannot decode falls back to UTF-8.
        return decoder.isValid() ? QString(decoder(bytes)) : QString::fromUtf8(bytes);
    }

private:
    enum class Kind
    {
        Utf8,
        Windows1252,
        Other
    };
    Kind m_kind;
    QByteArray m_charset;
};

bool hasToken(QByteArrayView list, const char* token)
{
    // Blanks of any kind separate the tokens and case is ignored, so rel="Alternate  Canonical"
    // contains canonical.
    const QList<QByteArray> words = list.toByteArray().simplified().toLower().split(' ');
    return words.contains(QByteArray(token));
}

QString namedReference(QStringView name)
{
    static const struct
    {
        const char* name;
        char16_t character;
    } table[] = {{"amp", u'&'},    {"lt", u'<'},        {"gt", u'>'},     {"quot", u'"'},
                 {"apos", u'\''},  {"nbsp", u'\u00A0'}, {"auml", u'ä'},   {"ouml", u'ö'},
                 {"uuml", u'ü'},   {"Auml", u'Ä'},      {"Ouml", u'Ö'},   {"Uuml", u'Ü'},
                 {"szlig", u'ß'},  {"euro", u'€'},      {"copy", u'©'},   {"reg", u'®'},
                 {"trade", u'™'},  {"ndash", u'–'},     {"mdash", u'—'},  {"hellip", u'…'},
                 {"laquo", u'«'},  {"raquo", u'»'},     {"bdquo", u'„'},  {"ldquo", u'“'},
                 {"rdquo", u'”'},  {"sbquo", u'‚'},     {"lsquo", u'‘'},  {"rsquo", u'’'},
                 {"middot", u'·'}, {"shy", u'\u00AD'},  {"eacute", u'é'}, {"egrave", u'è'},
                 {"aacute", u'á'}, {"agrave", u'à'},    {"ccedil", u'ç'}, {"deg", u'°'}};
    // Names are matched case-sensitively, so "&Auml;" and "&auml;" differ. An unknown name gives
    // empty, and the '&' then stays as written.
    for (const auto& entry : table)
        if (name == QLatin1String(entry.name))
            return QString(QChar(entry.character));
    return {};
}

QString numericReference(QStringView digits)
{
    bool ok = false;
    const bool hex = digits.startsWith(QLatin1Char('x')) || digits.startsWith(QLatin1Char('X'));
    // After the '#', a leading x or X means hex: "#x41" and "#65" both give "A". Digits that do
    // not parse, as in "&#;", give empty.
    const uint code = (hex ? digits.mid(1) : digits).toUInt(&ok, hex ? 16 : 10);
    if (!ok)
        return {};
    // The C1 range means what windows-1252 puts there, as in every browser.
    if (code >= 0x80 && code <= 0x9f) {
        const char byte = char(code);
        return base::Windows1252::decode(&byte, 1);
    }
    // NUL, values past U+10FFFF and lone surrogate codes become U+FFFD.
    if (code == 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
        return QString(QChar(QChar::ReplacementCharacter));
    const char32_t character = code;
    return QString::fromUcs4(&character, 1);
}

// One page's tags as the scanner meets them; the addresses are resolved at the end, since
// the page's base counts for every link, also for those before it.
class ContentReading
{
public:
    ContentReading(PageContent& content, const QString& charset)
        : m_content(content), m_decode(charset)
    {
    }

    // Only start tags count. The first title wins, as do the first canonical link with a non-empty
    // href and the first base with an href attribute.
    void visit(const HtmlTag& tag)
    {
        if (tag.end)
            return;
        if (tag.name == "title" && !m_titleSeen) {
            m_titleSeen = true;
            m_content.title = text(tag.text);
        } else if (tag.name == "meta") {
            meta(tag);
        } else if (tag.name == "link" && m_canonicalHref.isEmpty() &&
                   hasToken(tag.attribute("rel"), "canonical")) {
            m_canonicalHref = href(tag);
        } else if (tag.name == "base" && !m_baseSeen) {
            // m_baseSeen becomes true only if this base has an href, so a base without one leaves
            // the next base in play.
            tag.attribute("href", &m_baseSeen);
            m_baseHref = href(tag);
        } else if (tag.name == "a" || tag.name == "area") {
            link(tag);
        }
    }

    void finish(const QUrl& page)
    {
        QUrl base = page;
        // A base that does not resolve to an http or https address is ignored, and the page's own
        // address stays the base.
        if (m_baseSeen) {
            const QString resolvedBase = PageAddress::resolved(page, m_baseHref);
            if (!resolvedBase.isEmpty())
                base = QUrl(resolvedBase);
        }
        m_content.robots = m_robots.join(QLatin1String(", "));
        if (!m_canonicalHref.isEmpty())
            m_content.canonical = PageAddress::resolved(base, m_canonicalHref);
        QSet<QString> seen;
        // Links are deduplicated after normalising, so "/a" and "/a#top" become one link. The
        // order of first appearance is kept.
        for (const QString& href : std::as_const(m_hrefs)) {
            const QString address = PageAddress::resolved(base, href);
            if (address.isEmpty() || seen.contains(address))
                continue;
            seen.insert(address);
            m_content.links << address;
        }
    }

private:
    QString text(QByteArrayView bytes) const
    {
        return PageContent::resolveReferences(m_decode(bytes)).simplified();
    }

    QString href(const HtmlTag& tag) const
    {
        return PageContent::resolveReferences(m_decode(tag.attribute("href")));
    }

    void meta(const HtmlTag& tag)
    {
        const QByteArray name = tag.attribute("name").trimmed().toByteArray().toLower();
        const QByteArrayView value = tag.attribute("content");
        // A first description with empty content still counts as seen, so the page keeps an empty
        // description.
        if (name == "description" && !m_descriptionSeen) {
            m_descriptionSeen = true;
            m_content.description = text(value);
        } else if (name == "keywords" && !m_keywordsSeen) {
            m_keywordsSeen = true;
            m_content.keywords = text(value);
        } else if (name == "robots" || name == QByteArray(RobotsTxt::ProductToken).toLower()) {
            if (const QString directives = text(value); !directives.isEmpty())
                m_robots << directives;
        }
    }

    void link(const HtmlTag& tag)
    {
        bool present = false;
        tag.attribute("href", &present);
        if (!present)
            return;
        const QString raw = href(tag);
        // Duplicates are caught on the decoded href before resolving; finish() removes those that
        // only resolve alike.
        if (m_hrefsSeen.contains(raw))
            return;
        // The limit counts distinct hrefs. linksCut is set only when a new href arrives after the
        // limit, not for repeats.
        if (m_hrefsSeen.size() >= PageContent::MaxLinks) {
            m_content.linksCut = true;
            return;
        }
        m_hrefsSeen.insert(raw);
        m_hrefs << raw;
    }

    PageContent& m_content;
    const Decoder m_decode;
    bool m_titleSeen = false;
    bool m_descriptionSeen = false;
    bool m_keywordsSeen = false;
    bool m_baseSeen = false;
    QString m_baseHref;
    QString m_canonicalHref;
    QStringList m_robots;
    QStringList m_hrefs;
    QSet<QString> m_hrefsSeen;
};

} // namespace

QString PageContent::resolveReferences(const QString& text)
{
    if (!text.contains(QLatin1Char('&')))
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype amp = text.indexOf(QLatin1Char('&'), i);
        if (amp < 0)
            break;
        out += QStringView(text).sliced(i, amp - i);
        // References are short; looking no further keeps a page full of "&" linear.
        const qsizetype semicolon =
            QStringView(text).sliced(amp, qMin<qsizetype>(text.size() - amp, 12)).indexOf(u';');
        QString replacement;
        // semicolon > 1 needs at least one name character, so "&;" is left as it is.
        if (semicolon > 1) {
            const QStringView name = QStringView(text).sliced(amp + 1, semicolon - 1);
            replacement = name.startsWith(QLatin1Char('#')) ? numericReference(name.mid(1))
                                                            : namedReference(name);
        }
        if (replacement.isEmpty()) {
            // An unrecognised reference keeps its '&', and reading resumes right after it, so the
            // rest is copied as text.
            out += QLatin1Char('&');
            i = amp + 1;
        } else {
            out += replacement;
            i = amp + semicolon + 1;
        }
    }
    out += QStringView(text).sliced(i);
    return out;
}

QString PageContent::charsetOf(QByteArrayView body, const QString& contentType)
{
    // A byte-order mark outranks every declaration.
    if (body.startsWith("\xEF\xBB\xBF"))
        return QStringLiteral("UTF-8");
    if (body.startsWith("\xFE\xFF"))
        return QStringLiteral("UTF-16BE");
    if (body.startsWith("\xFF\xFE"))
        return QStringLiteral("UTF-16LE");
    QString charset = canonicalCharset(charsetParameter(contentType));
    if (charset.isEmpty())
        charset = declaredCharset(body.first(qMin<qsizetype>(body.size(), 1024)));
    if (charset.isEmpty())
        charset = validUtf8(body) ? QStringLiteral("UTF-8") : QStringLiteral("windows-1252");
    return charset;
}

PageContent PageContent::read(QByteArrayView body, const QString& contentType, const QUrl& page)
{
    PageContent content;
    content.charset = charsetOf(body, contentType);
    // UTF-16 keeps no ASCII bytes for the scanner: such a page is scanned as UTF-8.
    QByteArray converted;
    QString charset = content.charset;
    if (charset.startsWith(QLatin1String("UTF-16"), Qt::CaseInsensitive)) {
        QStringDecoder utf16(charset.toLatin1().constData());
        converted = QString(utf16(body)).toUtf8();
        body = converted;
        charset = QStringLiteral("UTF-8");
    }
    ContentReading reading(content, charset);
    HtmlScanner::scan(body, [&reading](const HtmlTag& tag) {
        reading.visit(tag);
        return true;
    });
    // finish() must come after the scan, since a base element anywhere on the page applies to
    // links before it as well.
    reading.finish(page);
    return content;
}

} // namespace pelvaro::pages
