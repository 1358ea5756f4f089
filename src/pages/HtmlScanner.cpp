/*
 * Splits raw HTML bytes into tags with one forward cursor. Scan::run jumps from '<' to '<' with
 * memchr and hands each start or end tag to the caller's visitor. Comments, doctypes and
 * processing instructions are stepped over. The body of a raw-text element is taken whole by
 * readText, so tags inside a script are never visited. Every value and text read is a view into
 * the given bytes; only tag and attribute names are lower-cased copies. Those views therefore stay
 * valid only while the bytes do.
 */
#include "pages/HtmlScanner.h"

#include "base/AsciiSearch.h"

#include <cstring>

namespace pelvaro::pages {

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Elements whose content is text up to their own end tag.
bool isRawText(const QByteArray& name)
{
    return name == "title" || name == "textarea" || name == "script" || name == "style";
}

class Scan
{
public:
    explicit Scan(QByteArrayView html) : m_html(html) {}

    void run(const std::function<bool(const HtmlTag&)>& visit)
    {
        while (m_pos < m_html.size()) {
            const void* hit =
                std::memchr(m_html.data() + m_pos, '<', size_t(m_html.size() - m_pos));
            if (!hit)
                return;
            // m_pos now points just past the '<'. A '<' that is the last byte ends the scan.
            m_pos = static_cast<const char*>(hit) - m_html.data() + 1;
            if (m_pos >= m_html.size())
                return;
            const char c = m_html[m_pos];
            // '<!' and '<?' open comments, doctypes or processing instructions. '</' is an end tag
            // only when a letter follows. A '<' followed by anything else, such as "< 3", is text,
            // and the loop simply searches on for the next '<'.
            if (c == '!' || c == '?') {
                skipMarkup();
            } else if (c == '/' && m_pos + 1 < m_html.size() && isLetter(m_html[m_pos + 1])) {
                ++m_pos;
                HtmlTag tag;
                tag.end = true;
                tag.name = readName();
                // An end tag's attributes are not read. A page that ends before this '>' still
                // yields the end tag, unlike a start tag.
                skipTo('>');
                if (!visit(tag))
                    return;
            } else if (isLetter(c)) {
                HtmlTag tag;
                tag.name = readName();
                // A tag the page ends inside is no tag, as in a browser.
                if (!readAttributes(tag))
                    return;
                // The raw text is read before the visit, so the visitor finds it in tag.text and
                // the cursor is already past the end tag.
                if (isRawText(tag.name))
                    readText(tag);
                if (!visit(tag))
                    return;
            }
        }
    }

private:
    void skipMarkup()
    {
        // m_pos is at the '!', so "-->" is searched from the first dash and "<!-->" is already a
        // complete empty comment. An unclosed comment hides the rest of the page.
        if (m_html.sliced(m_pos).startsWith("!--")) {
            const qsizetype end = m_html.indexOf("-->", m_pos + 1);
            m_pos = end < 0 ? m_html.size() : end + 3;
            return;
        }
        skipTo('>');
    }

    void skipTo(char c)
    {
        const qsizetype at = m_html.indexOf(c, m_pos);
        m_pos = at < 0 ? m_html.size() : at + 1;
    }

    QByteArray readName()
    {
        const qsizetype start = m_pos;
        while (m_pos < m_html.size() && !isSpace(m_html[m_pos]) && m_html[m_pos] != '/' &&
               m_html[m_pos] != '>')
            ++m_pos;
        return m_html.sliced(start, m_pos - start).toByteArray().toLower();
    }

    void skipSpace()
    {
        while (m_pos < m_html.size() && isSpace(m_html[m_pos]))
            ++m_pos;
    }

    // False when the page ends before the tag does.
    bool readAttributes(HtmlTag& tag)
    {
        for (;;) {
            // Slashes between attributes, as in "<br/>", are skipped like blanks.
            while (m_pos < m_html.size() && (isSpace(m_html[m_pos]) || m_html[m_pos] == '/'))
                ++m_pos;
            if (m_pos >= m_html.size())
                return false;
            if (m_html[m_pos] == '>') {
                ++m_pos;
                return true;
            }
            const qsizetype start = m_pos;
            // A name may begin with "=", as in a browser.
            ++m_pos;
            while (m_pos < m_html.size() && !isSpace(m_html[m_pos]) && m_html[m_pos] != '/' &&
                   m_html[m_pos] != '>' && m_html[m_pos] != '=')
                ++m_pos;
            HtmlAttribute attribute{m_html.sliced(start, m_pos - start).toByteArray().toLower(),
                                    {}};
            skipSpace();
            // Blanks are allowed around '='. An attribute without '=' keeps an empty value.
            if (m_pos < m_html.size() && m_html[m_pos] == '=') {
                ++m_pos;
                skipSpace();
                attribute.value = readValue();
            }
            tag.attributes.append(attribute);
        }
    }

    QByteArrayView readValue()
    {
        if (m_pos >= m_html.size())
            return {};
        const char quote = m_html[m_pos];
        if (quote == '"' || quote == '\'') {
            const qsizetype start = m_pos + 1;
            const qsizetype end = m_html.indexOf(quote, start);
            // An unclosed quote runs to the end of the page, as it does in a browser.
            m_pos = end < 0 ? m_html.size() : end + 1;
            return m_html.sliced(start, (end < 0 ? m_html.size() : end) - start);
        }
        // Unquoted values end only at a blank or '>', so "href=/a/b>" keeps its slashes.
        const qsizetype start = m_pos;
        while (m_pos < m_html.size() && !isSpace(m_html[m_pos]) && m_html[m_pos] != '>')
            ++m_pos;
        return m_html.sliced(start, m_pos - start);
    }

    // Up to "</name" followed by a blank, "/" or ">"; a page that never closes it has text
    // to its end.
    void readText(HtmlTag& tag)
    {
        const QByteArray endTag = "</" + tag.name.toUpper();
        const qsizetype start = m_pos;
        // Each match of the end-tag name is checked for what follows. "</scripts" does not close a
        // script, and the search resumes one byte further on. A match that ends exactly at the end
        // of the page counts.
        for (qsizetype at = base::AsciiSearch::find(m_html, endTag.constData(), m_pos); at >= 0;
             at = base::AsciiSearch::find(m_html, endTag.constData(), at + 1)) {
            const qsizetype after = at + endTag.size();
            if (after < m_html.size() && !isSpace(m_html[after]) && m_html[after] != '/' &&
                m_html[after] != '>')
                continue;
            // The text stops before the end tag, and the cursor goes past that tag's '>'.
            tag.text = m_html.sliced(start, at - start);
            m_pos = after;
            skipTo('>');
            return;
        }
        tag.text = m_html.sliced(start);
        m_pos = m_html.size();
    }

    QByteArrayView m_html;
    qsizetype m_pos = 0;
};

} // namespace

QByteArrayView HtmlTag::attribute(QByteArrayView name, bool* found) const
{
    for (const HtmlAttribute& attribute : attributes) {
        if (attribute.name == name) {
            if (found)
                *found = true;
            return attribute.value;
        }
    }
    if (found)
        *found = false;
    return {};
}

void HtmlScanner::scan(QByteArrayView html, const std::function<bool(const HtmlTag&)>& visit)
{
    Scan(html).run(visit);
}

} // namespace pelvaro::pages
