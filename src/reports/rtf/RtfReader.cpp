/*
 * Reads RTF bytes into a QTextDocument, replacing what the document held. A Parser walks the bytes
 * once: each '{' pushes a copy of the current Group's character, paragraph and destination state
 * and each '}' pops it, so formatting set inside a group ends with it. Control words are found in
 * a sorted keyword table and handled by the current group's destination: body words format text or
 * end paragraphs, while the font, colour, list and override tables fill lookups that later
 * paragraphs use. Body text gathers into runs of equal CharState, which endParagraph writes as one
 * block, joining bullets into lists; finish closes the last paragraph and the edit block.
 */
#include "reports/rtf/RtfReader.h"

#include "base/Windows1252.h"
#include "reports/rtf/RtfCodec.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

namespace pelvaro::reports::rtf {

namespace {

// Beyond any page a word processor lays out; keeps hostile numbers away from the layout.
constexpr int MaxTwips = 31680;
// Tab stops past this count in one paragraph's state are dropped; a \pard empties the list again.
constexpr int MaxTabStops = 64;
constexpr int MaxUnicodeSkip = 16;
// Qt touches every block of a list whenever one joins it, so one list of n bullets costs n²/2.
// A bullet shows the same in any list; runs of bullets longer than this start a new one.
constexpr int MaxBlocksPerList = 64;

// Where the current group's words and text go. Body writes to the document, the table destinations
// fill the parser's lookups, and Skip drops everything; a group opened inside a Skip group copies
// Skip, so nested content is dropped too.
enum class Destination : unsigned char
{
    Body,
    FontTable,
    ColorTable,
    ListTable,
    ListOverrideTable,
    Numbering, // {\*\pn ...}: says a paragraph is a bullet, its text is not the paragraph's
    Skip,
};

// What a keyword means to the reader, whatever the destination; controlWord decides for each
// destination which of them count.
enum class Kw : unsigned char
{
    // destinations the reader understands
    FontTable,
    ColorTable,
    ListTable,
    ListOverrideTable,
    Numbering,
    SkippedDestination,
    // document
    DefaultFont,
    // character
    Plain,
    Font,
    FontSize,
    Bold,
    Italic,
    Underline,
    UnderlineNone,
    Hidden,
    ColorIndex,
    Unicode,
    UnicodeSkip,
    // colour table
    Red,
    Green,
    Blue,
    // lists
    List,
    ListLevel,
    LevelNumberFormat,
    ListId,
    ListOverride,
    ListOverrideIndex,
    ListLevelIndex,
    NumberingBullet,
    NumberingBody,
    NumberingContinue,
    // paragraph
    ParagraphDefaults,
    AlignLeft,
    AlignCenter,
    AlignRight,
    AlignJustify,
    FirstIndent,
    LeftIndent,
    RightIndent,
    TabRight,
    TabCenter,
    TabDecimal,
    TabBar,
    TabStop,
    // breaks and special characters
    Paragraph,
    Row,
    Section,
    Cell,
    Line,
    Tab,
    Binary,
    Character, // a control word that stands for one character, see characterOf()
};

// One table entry: the control word's letters without the backslash; character is read only when
// kw is Character.
struct Keyword
{
    std::string_view name;
    Kw kw;
    char16_t character = 0;
};

// Sorted by name for the binary search.
constexpr Keyword Keywords[] = {
    {"aftncn", Kw::SkippedDestination},
    {"aftnsep", Kw::SkippedDestination},
    {"aftnsepc", Kw::SkippedDestination},
    {"annotation", Kw::SkippedDestination},
    {"atnauthor", Kw::SkippedDestination},
    {"atnid", Kw::SkippedDestination},
    {"author", Kw::SkippedDestination},
    {"b", Kw::Bold},
    {"bin", Kw::Binary},
    {"blue", Kw::Blue},
    {"bullet", Kw::Character, 0x2022},
    {"cell", Kw::Cell},
    {"cf", Kw::ColorIndex},
    {"colortbl", Kw::ColorTable},
    {"comment", Kw::SkippedDestination},
    {"deff", Kw::DefaultFont},
    {"emdash", Kw::Character, 0x2014},
    {"emspace", Kw::Character, 0x2003},
    {"endash", Kw::Character, 0x2013},
    {"enspace", Kw::Character, 0x2002},
    {"f", Kw::Font},
    {"fi", Kw::FirstIndent},
    {"filetbl", Kw::SkippedDestination},
    {"fldinst", Kw::SkippedDestination},
    {"fonttbl", Kw::FontTable},
    {"footer", Kw::SkippedDestination},
    {"footerf", Kw::SkippedDestination},
    {"footerl", Kw::SkippedDestination},
    {"footerr", Kw::SkippedDestination},
    {"footnote", Kw::SkippedDestination},
    {"fs", Kw::FontSize},
    {"ftncn", Kw::SkippedDestination},
    {"ftnsep", Kw::SkippedDestination},
    {"ftnsepc", Kw::SkippedDestination},
    {"green", Kw::Green},
    {"header", Kw::SkippedDestination},
    {"headerf", Kw::SkippedDestination},
    {"headerl", Kw::SkippedDestination},
    {"headerr", Kw::SkippedDestination},
    {"i", Kw::Italic},
    {"ilvl", Kw::ListLevelIndex},
    {"info", Kw::SkippedDestination},
    {"ldblquote", Kw::Character, 0x201C},
    {"levelnfc", Kw::LevelNumberFormat},
    {"levelnfcn", Kw::LevelNumberFormat},
    {"li", Kw::LeftIndent},
    {"lin", Kw::LeftIndent},
    {"line", Kw::Line},
    {"list", Kw::List},
    {"listid", Kw::ListId},
    {"listlevel", Kw::ListLevel},
    {"listoverride", Kw::ListOverride},
    {"listoverridetable", Kw::ListOverrideTable},
    {"listtable", Kw::ListTable},
    {"listtext", Kw::SkippedDestination},
    {"lquote", Kw::Character, 0x2018},
    {"ls", Kw::ListOverrideIndex},
    {"nestcell", Kw::Cell},
    {"nestrow", Kw::Row},
    {"nonshppict", Kw::SkippedDestination},
    {"object", Kw::SkippedDestination},
    {"operator", Kw::SkippedDestination},
    {"par", Kw::Paragraph},
    {"pard", Kw::ParagraphDefaults},
    {"pict", Kw::SkippedDestination},
    {"plain", Kw::Plain},
    {"pn", Kw::Numbering},
    {"pnlvlblt", Kw::NumberingBullet},
    {"pnlvlbody", Kw::NumberingBody},
    {"pnlvlcont", Kw::NumberingContinue},
    {"pntext", Kw::SkippedDestination},
    {"qc", Kw::AlignCenter},
    {"qj", Kw::AlignJustify},
    {"ql", Kw::AlignLeft},
    {"qr", Kw::AlignRight},
    {"rdblquote", Kw::Character, 0x201D},
    {"red", Kw::Red},
    {"revtbl", Kw::SkippedDestination},
    {"ri", Kw::RightIndent},
    {"rin", Kw::RightIndent},
    {"row", Kw::Row},
    {"rquote", Kw::Character, 0x2019},
    {"rxe", Kw::SkippedDestination},
    {"sect", Kw::Section},
    {"shp", Kw::SkippedDestination},
    {"stylesheet", Kw::SkippedDestination},
    {"tab", Kw::Tab},
    {"tb", Kw::TabBar},
    {"tc", Kw::SkippedDestination},
    {"tqc", Kw::TabCenter},
    {"tqdec", Kw::TabDecimal},
    {"tqr", Kw::TabRight},
    {"tx", Kw::TabStop},
    {"txe", Kw::SkippedDestination},
    {"u", Kw::Unicode},
    {"uc", Kw::UnicodeSkip},
    {"ul", Kw::Underline},
    {"uld", Kw::Underline},
    {"uldash", Kw::Underline},
    {"uldashd", Kw::Underline},
    {"uldashdd", Kw::Underline},
    {"uldb", Kw::Underline},
    {"ulhwave", Kw::Underline},
    {"ulnone", Kw::UnderlineNone},
    {"ulth", Kw::Underline},
    {"ulw", Kw::Underline},
    {"ulwave", Kw::Underline},
    {"v", Kw::Hidden},
    {"xe", Kw::SkippedDestination},
    {"zwj", Kw::Character, 0x200D},
    {"zwnj", Kw::Character, 0x200C},
};

// Checked at compile time, so an entry added out of order breaks the build instead of making
// findKeyword miss words.
static_assert(std::is_sorted(std::begin(Keywords), std::end(Keywords),
                             [](const Keyword& a, const Keyword& b) { return a.name < b.name; }));

// Binary search that needs an exact match: "ulx" lands on "v", which differs, so it yields
// nullptr.
const Keyword* findKeyword(std::string_view name)
{
    const auto it = std::lower_bound(
        std::begin(Keywords), std::end(Keywords), name,
        [](const Keyword& keyword, std::string_view wanted) { return keyword.name < wanted; });
    return it != std::end(Keywords) && it->name == name ? it : nullptr;
}

// Built once on first use: all 256 byte values are decoded in one call and kept as an array, so
// the text loops index a table instead of decoding byte by byte. It relies on decode giving
// exactly one character per byte.
const std::array<QChar, 256>& codePage()
{
    static const std::array<QChar, 256> table = [] {
        QByteArray all(256, Qt::Uninitialized);
        for (int i = 0; i < 256; ++i)
            all[i] = char(i);
        const QString decoded = base::Windows1252::decode(all);
        std::array<QChar, 256> chars;
        for (int i = 0; i < 256; ++i)
            chars[size_t(i)] = decoded.at(i);
        return chars;
    }();
    return table;
}

// The character formatting a group carries. Runs split and the format cache is looked up by
// comparing whole states with ==. halfPoints 24 becomes 12.0 points in charFormat; color 0 applies
// no colour there.
struct CharState
{
    int font = -1; // RTF font number, -1 = none chosen
    int halfPoints = 24;
    int color = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool hidden = false;
    bool operator==(const CharState&) const = default;
};

// Paragraph formatting that endParagraph reads at \par. Indents stay in twips until the block is
// built; listOverride 0 or below means the paragraph is in no list.
struct ParaState
{
    Qt::Alignment alignment = Qt::AlignLeft;
    int firstTwips = 0;
    int leftTwips = 0;
    int rightTwips = 0;
    QList<QTextOption::Tab> tabs; // positions in twips until the block is made
    int listOverride = 0;
    int listLevel = 0;
    bool numbered = false; // from {\*\pn\pnlvlblt}
};

struct Group
{
    CharState chars;
    ParaState para;
    Destination destination = Destination::Body;
    int unicodeSkip = 1;
};

// One \list of the list table. levels counts the \listlevel words seen, so only the first level's
// \levelnfc lands in firstLevelFormat.
struct ListDefinition
{
    int id = 0;
    int levels = 0;
    int firstLevelFormat = 23; // bullet
};

// Keeps indents and tab positions inside ±MaxTwips before they reach the layout.
int clampTwips(int twips)
{
    return std::clamp(twips, -MaxTwips, MaxTwips);
}

// Converts twips to the document's units by TwipsPerPixel; the result may be fractional.
qreal pixelsFromTwips(int twips)
{
    return twips / TwipsPerPixel;
}

// Holds all state of one read; RtfReader::read makes a fresh Parser for each call, so nothing
// carries over between documents.
class Parser
{
public:
    // The first group is the state outside any brace; closeGroup never pops it, so group() always
    // has an entry.
    explicit Parser(QTextDocument& document) : m_document(document), m_cursor(&document)
    {
        m_groups.reserve(64);
        m_groups.emplace_back();
    }

    // Reads rtf into the document from start to end. m_p is the only reading position; the helpers
    // move it forward past what they consume.
    void parse(const QByteArray& rtf)
    {
        m_p = rtf.constData();
        m_end = m_p + rtf.size();
        const char* start = m_p;
        // Looks past leading whitespace only to see whether the first real byte is '{'.
        while (start < m_end &&
               (*start == ' ' || *start == '\r' || *start == '\n' || *start == '\t'))
            ++start;
        // Text after the document's closing brace is not part of it (trailing NULs, mail
        // signatures). A file that does not begin with a group is read as loose text.
        m_stopAtOuterClose = start < m_end && *start == '{';

        // The document is emptied and all inserts go into one edit block, closed in finish.
        m_document.clear();
        m_cursor = QTextCursor(&m_document);
        m_cursor.beginEditBlock();

        // One byte per turn; helpers that read more (control words, plain text, \bin) move m_p on
        // themselves. m_done is set when the outermost group closes.
        while (m_p < m_end && !m_done) {
            const char c = *m_p++;
            // groupStart says whether the previous byte opened a group, which is what lets \*
            // count only as a group's first word.
            const bool groupStart = m_groupStart;
            m_groupStart = false;
            switch (c) {
            case '{':
                openGroup();
                m_groupStart = true;
                break;
            case '}':
                closeGroup();
                break;
            case '\\':
                control(groupStart);
                break;
            // Bare CR and LF are not text and do not end a paragraph; they also leave the
            // group-start flag as it was.
            case '\r':
            case '\n':
                m_groupStart = groupStart;
                break;
            default:
                if (m_skipCharacters > 0) {
                    --m_skipCharacters;
                    break;
                }
                if (ignoring())
                    break;
                // A literal tab byte passes as a tab even though it is below 0x20; other control
                // bytes are dropped just below.
                if (c == '\t') {
                    character(u'\t');
                    break;
                }
                if (static_cast<unsigned char>(c) < 0x20)
                    break;
                // Body text takes the fast path; m_p - 1 because the loop has already stepped past
                // this byte, and plainText reads the whole stretch from it.
                if (group().destination == Destination::Body) {
                    plainText(m_p - 1);
                    break;
                }
                // In the font and colour tables bytes go one by one through character(), so each
                // ';' separator is seen.
                character(codePage()[static_cast<unsigned char>(c)].unicode());
                break;
            }
        }
        finish();
    }

private:
    Group& group() { return m_groups.back(); }
    // True inside groups past the depth limit and in Skip destinations.
    bool ignoring() const
    {
        return m_overflowDepth > 0 || m_groups.back().destination == Destination::Skip;
    }

    // Body text between control characters: the bulk of any document, taken in one stretch.
    void plainText(const char* from)
    {
        // Stops at any control byte, backslash or brace and leaves m_p there for the main loop.
        // Hidden text still moves m_p forward; it is only not kept.
        const char* p = from;
        while (p < m_end) {
            const unsigned char byte = static_cast<unsigned char>(*p);
            if (byte < 0x20 || byte == '\\' || byte == '{' || byte == '}')
                break;
            ++p;
        }
        m_p = p;
        if (group().chars.hidden)
            return;
        // The CharState cannot change inside the stretch, so one beginRun covers all of it.
        beginRun();
        const std::array<QChar, 256>& page = codePage();
        for (const char* q = from; q < p; ++q)
            m_runText.append(page[static_cast<unsigned char>(*q)]);
    }

    void openGroup()
    {
        m_skipCharacters = 0;
        m_starPending = false;
        // Once the stack holds more than MaxGroupDepth entries, further groups are only counted;
        // they read as skipped until enough closes bring the count back to zero.
        if (m_overflowDepth > 0 || int(m_groups.size()) > MaxGroupDepth) {
            ++m_overflowDepth;
            return;
        }
        // The new group starts as a copy of its parent, so what it changes disappears at its '}'.
        Group copy = m_groups.back();
        m_groups.push_back(std::move(copy));
    }

    // Pops a group and hands what the closed group collected to the table or paragraph it belongs
    // to.
    void closeGroup()
    {
        m_skipCharacters = 0;
        m_starPending = false;
        if (m_overflowDepth > 0) {
            --m_overflowDepth;
            return;
        }
        if (m_groups.size() <= 1)
            return; // one brace too many: nothing to close
        // Copied before the pop, since its destination and paragraph state are read afterwards.
        const Group closed = m_groups.back();
        m_groups.pop_back();
        switch (closed.destination) {
        // The last font entry may lack its trailing ';'; closing the table commits it.
        case Destination::FontTable:
            commitFont();
            break;
        // For example {\*\pn\pnlvlblt} inside a body paragraph sets that paragraph's numbered flag
        // on close.
        case Destination::Numbering:
            // The numbering group describes the paragraph it stands in.
            if (group().destination == Destination::Body ||
                group().destination == Destination::Numbering)
                group().para.numbered = closed.para.numbered;
            break;
        default:
            break;
        }
        // Back at the outermost level: if the file began with '{', reading stops, so "{\rtf1 Hi}"
        // followed by NULs ends at the '}'.
        if (m_groups.size() == 1 && m_stopAtOuterClose)
            m_done = true;
    }

    // Called just after a backslash; a backslash as the last byte reads as nothing.
    void control(bool groupStart)
    {
        if (m_p >= m_end)
            return;
        const char c = *m_p;
        // A non-letter makes a control symbol of exactly one character.
        if (!isLetter(c)) {
            ++m_p;
            // \* marks a destination only as a group's first word; elsewhere it means nothing.
            if (c == '*') {
                m_starPending = groupStart;
                return;
            }
            controlSymbol(c);
            return;
        }
        const char* nameStart = m_p;
        while (m_p < m_end && isLetter(*m_p))
            ++m_p;
        const std::string_view name(nameStart, size_t(m_p - nameStart));
        bool hasParameter = false;
        qint64 value = 0;
        bool negative = false;
        // A '-' is a sign only when a digit follows; otherwise it stays in the data as text.
        if (m_p + 1 < m_end && *m_p == '-' && isDigit(m_p[1])) {
            negative = true;
            ++m_p;
        }
        while (m_p < m_end && isDigit(*m_p)) {
            hasParameter = true;
            // Digits past about twelve no longer add to value, so it cannot overflow; the clamp
            // below then fits it to int, so \fs99999999999999 arrives as INT_MAX and FontSize
            // clamps it to 3276.
            if (value < 100000000000LL)
                value = value * 10 + (*m_p - '0');
            ++m_p;
        }
        // One space after a control word delimits it and is not text.
        if (m_p < m_end && *m_p == ' ')
            ++m_p;
        value = std::clamp<qint64>(negative ? -value : value, INT_MIN, INT_MAX);
        controlWord(name, hasParameter, int(value));
    }

    static bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    static int hexValue(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    void controlSymbol(char c)
    {
        m_starPending = false;
        char16_t ch = 0;
        switch (c) {
        // \'hh: two hex digits select a code-page entry, so \'e9 gives index 14*16 + 9 = 233. If
        // either digit is not hex, only the quote is used up and the digits read as text.
        case '\'': {
            if (m_p + 1 >= m_end)
                return;
            const int high = hexValue(m_p[0]);
            const int low = hexValue(m_p[1]);
            if (high < 0 || low < 0)
                return;
            m_p += 2;
            ch = codePage()[size_t(high * 16 + low)].unicode();
            break;
        }
        // Escaped braces and backslash become literal characters.
        case '\\':
        case '{':
        case '}':
            ch = char16_t(c);
            break;
        case '~':
            ch = 0x00A0;
            break;
        case '_':
            ch = 0x2011;
            break;
        // A backslash before a line break ends a body paragraph, or counts as one fallback
        // character while skipping.
        case '\r':
        case '\n':
            if (m_skipCharacters > 0) {
                --m_skipCharacters;
                return;
            }
            if (!ignoring() && group().destination == Destination::Body)
                endParagraph();
            return;
        default:
            // \- (optional hyphen), \| \: and the like carry nothing the editor shows.
            if (m_skipCharacters > 0)
                --m_skipCharacters;
            return;
        }
        if (m_skipCharacters > 0) {
            --m_skipCharacters;
            return;
        }
        if (!ignoring())
            character(ch);
    }

    void controlWord(std::string_view name, bool hasParameter, int parameter)
    {
        const Keyword* keyword = findKeyword(name);
        // \bin comes before the skip and ignore checks because its bytes must be jumped over in
        // every destination; a negative length jumps nothing, and the jump stops at the data's
        // end.
        if (keyword && keyword->kw == Kw::Binary) {
            // Raw bytes follow, braces and backslashes included; they never count as text.
            const qint64 length = std::max(0, parameter);
            m_p += std::min<qint64>(length, m_end - m_p);
            return;
        }
        // The pending star belongs to this word only, whatever becomes of the word.
        const bool star = m_starPending;
        m_starPending = false;
        if (m_skipCharacters > 0) {
            --m_skipCharacters;
            return;
        }
        if (ignoring())
            return;
        // \* before a word the reader has no table for turns the group to Skip; {\*\foo text} is
        // dropped whole.
        if (star && (!keyword || !isReadDestination(keyword->kw))) {
            group().destination = Destination::Skip;
            return;
        }
        if (!keyword)
            return;
        // A word without a number means 1, so \b turns bold on and \b0 turns it off.
        const int value = hasParameter ? parameter : 1;
        switch (group().destination) {
        case Destination::Body:
            bodyWord(*keyword, hasParameter, value);
            break;
        case Destination::FontTable:
            if (keyword->kw == Kw::Font) {
                commitFont();
                m_fontNumber = value;
            } else if (keyword->kw == Kw::Unicode) {
                unicode(value);
            } else if (keyword->kw == Kw::SkippedDestination) {
                group().destination = Destination::Skip;
            }
            break;
        case Destination::ColorTable:
            colorWord(keyword->kw, value);
            break;
        case Destination::ListTable:
            listWord(keyword->kw, value);
            break;
        // \listoverride starts an entry, \listid names its list and \ls maps the override number
        // to that id; an \ls read before its \listid maps to 0.
        case Destination::ListOverrideTable:
            if (keyword->kw == Kw::ListOverride)
                m_overrideListId = 0;
            else if (keyword->kw == Kw::ListId)
                m_overrideListId = value;
            else if (keyword->kw == Kw::ListOverrideIndex)
                m_overrides.insert(value, m_overrideListId);
            else if (keyword->kw == Kw::SkippedDestination)
                group().destination = Destination::Skip;
            break;
        // \pnlvlblt and \pnlvlbody mark the paragraph as a bullet, \pnlvlcont unmarks it; the flag
        // reaches the paragraph when the group closes.
        case Destination::Numbering:
            if (keyword->kw == Kw::NumberingBullet || keyword->kw == Kw::NumberingBody)
                group().para.numbered = true;
            else if (keyword->kw == Kw::NumberingContinue)
                group().para.numbered = false;
            break;
        case Destination::Skip:
            break;
        }
    }

    // The destinations this reader fills; \* before any other word skips its group.
    static bool isReadDestination(Kw kw)
    {
        return kw == Kw::FontTable || kw == Kw::ColorTable || kw == Kw::ListTable ||
               kw == Kw::ListOverrideTable || kw == Kw::Numbering;
    }

    // Tries the word as a destination, then as character formatting, then as paragraph formatting;
    // words none of them knows change nothing.
    void bodyWord(const Keyword& keyword, bool hasParameter, int value)
    {
        if (!destinationWord(keyword.kw) && !characterWord(keyword, hasParameter, value))
            paragraphWord(keyword.kw, hasParameter, value);
    }

    // A word that opens a destination of its own; false for any other.
    bool destinationWord(Kw kw)
    {
        Group& g = group();
        switch (kw) {
        case Kw::FontTable:
            g.destination = Destination::FontTable;
            m_fontNumber = -1;
            m_fontName.clear();
            break;
        case Kw::ColorTable:
            g.destination = Destination::ColorTable;
            m_colors.clear();
            m_colorSet = false;
            m_color = QColor(0, 0, 0);
            break;
        case Kw::ListTable:
            g.destination = Destination::ListTable;
            break;
        case Kw::ListOverrideTable:
            g.destination = Destination::ListOverrideTable;
            break;
        case Kw::Numbering:
            g.destination = Destination::Numbering;
            break;
        case Kw::SkippedDestination:
            g.destination = Destination::Skip;
            break;
        default:
            return false;
        }
        return true;
    }

    // A word of character formatting or one that stands for characters; false for any other.
    bool characterWord(const Keyword& keyword, bool hasParameter, int value)
    {
        Group& g = group();
        CharState& chars = g.chars;
        switch (keyword.kw) {
        // \deff sets both the font \plain returns to and the current group's font.
        case Kw::DefaultFont:
            m_defaultFont = value;
            chars.font = value;
            break;
        case Kw::Plain:
            // \plain resets every character property but keeps the default font.
            chars = CharState();
            chars.font = m_defaultFont;
            break;
        case Kw::Font:
            chars.font = value;
            break;
        case Kw::FontSize:
            // \fs alone goes back to 24 half-points; values are held within 2 to 3276.
            chars.halfPoints = hasParameter ? std::clamp(value, 2, 3276) : 24;
            break;
        case Kw::Bold:
            chars.bold = value != 0;
            break;
        case Kw::Italic:
            chars.italic = value != 0;
            break;
        case Kw::Underline:
            chars.underline = value != 0;
            break;
        case Kw::UnderlineNone:
            chars.underline = false;
            break;
        case Kw::Hidden:
            chars.hidden = value != 0;
            break;
        case Kw::ColorIndex:
            // A negative index becomes 0, which charFormat never colours.
            chars.color = std::max(0, value);
            break;
        case Kw::Unicode:
            if (hasParameter)
                unicode(value);
            break;
        case Kw::UnicodeSkip:
            g.unicodeSkip = std::clamp(value, 0, MaxUnicodeSkip);
            break;
        // Table cells become tabs; \row then ends the line.
        case Kw::Cell:
        case Kw::Tab:
            character(u'\t');
            break;
        case Kw::Line:
            character(QChar::LineSeparator);
            break;
        case Kw::Character:
            character(keyword.character);
            break;
        default:
            return false;
        }
        return true;
    }

    // A word of paragraph formatting or one that ends a paragraph; other words are ignored.
    void paragraphWord(Kw kw, bool hasParameter, int value)
    {
        ParaState& para = group().para;
        switch (kw) {
        case Kw::ParagraphDefaults:
            // \pard also forgets a tab type still waiting for its \tx.
            para = ParaState();
            m_pendingTabType = QTextOption::LeftTab;
            break;
        case Kw::AlignLeft:
            para.alignment = Qt::AlignLeft;
            break;
        case Kw::AlignCenter:
            para.alignment = Qt::AlignHCenter;
            break;
        case Kw::AlignRight:
            para.alignment = Qt::AlignRight;
            break;
        case Kw::AlignJustify:
            para.alignment = Qt::AlignJustify;
            break;
        case Kw::FirstIndent:
            para.firstTwips = clampTwips(hasParameter ? value : 0);
            break;
        case Kw::LeftIndent:
            para.leftTwips = clampTwips(hasParameter ? value : 0);
            break;
        case Kw::RightIndent:
            para.rightTwips = clampTwips(hasParameter ? value : 0);
            break;
        // A tab type applies only to the next \tx, which resets it to left; \tb is read as a left
        // tab.
        case Kw::TabRight:
            m_pendingTabType = QTextOption::RightTab;
            break;
        case Kw::TabCenter:
            m_pendingTabType = QTextOption::CenterTab;
            break;
        case Kw::TabDecimal:
            m_pendingTabType = QTextOption::DelimiterTab;
            break;
        case Kw::TabBar:
            m_pendingTabType = QTextOption::LeftTab;
            break;
        case Kw::TabStop:
            // Positions stay in twips here and are converted and sorted in endParagraph; decimal
            // stops align on '.'.
            if (hasParameter && para.tabs.size() < MaxTabStops) {
                QTextOption::Tab tab(std::clamp(value, 0, MaxTwips), m_pendingTabType);
                if (tab.type == QTextOption::DelimiterTab)
                    tab.delimiter = QLatin1Char('.');
                para.tabs.append(tab);
            }
            m_pendingTabType = QTextOption::LeftTab;
            break;
        case Kw::ListOverrideIndex:
            para.listOverride = value;
            break;
        case Kw::ListLevelIndex:
            // Held to levels 0 to 8, so the list indent stays between 1 and 9.
            para.listLevel = std::clamp(value, 0, 8);
            break;
        case Kw::Paragraph:
            endParagraph();
            break;
        case Kw::Row:
            // Each cell ended with a tab; the row's end is the line's end.
            if (m_runText.endsWith(QLatin1Char('\t')))
                m_runText.chop(1);
            endParagraph();
            break;
        case Kw::Section:
            // A section break ends a paragraph only where the paragraph has not ended yet.
            flushRun();
            // m_runs is empty right after a paragraph ends, so a \par followed by \sect makes no
            // empty extra paragraph.
            if (!m_runs.empty())
                endParagraph();
            break;
        default:
            break;
        }
    }

    // Components are clamped to 0..255. m_colorSet records that the entry had any component, so a
    // bare ';' stores an invalid colour and "\red255;" stores (255, 0, 0).
    void colorWord(Kw kw, int value)
    {
        const int component = std::clamp(value, 0, 255);
        if (kw == Kw::Red)
            m_color.setRed(component);
        else if (kw == Kw::Green)
            m_color.setGreen(component);
        else if (kw == Kw::Blue)
            m_color.setBlue(component);
        else
            return;
        m_colorSet = true;
    }

    // Each \list appends a definition and the following words fill the latest one; words before
    // any \list are ignored.
    void listWord(Kw kw, int value)
    {
        switch (kw) {
        case Kw::List:
            m_lists.emplace_back();
            break;
        case Kw::ListLevel:
            if (!m_lists.empty())
                ++m_lists.back().levels;
            break;
        case Kw::LevelNumberFormat:
            // Only while the first level is the latest seen, so later levels' formats never
            // replace it.
            if (!m_lists.empty() && m_lists.back().levels == 1)
                m_lists.back().firstLevelFormat = value;
            break;
        case Kw::ListId:
            if (!m_lists.empty())
                m_lists.back().id = value;
            break;
        case Kw::SkippedDestination:
            group().destination = Destination::Skip;
            break;
        default:
            break;
        }
    }

    void unicode(int value)
    {
        // \u takes a signed 16-bit number; larger values wrap as other writers wrap them.
        const char16_t unit = char16_t(static_cast<unsigned int>(value) & 0xFFFF);
        character(unit);
        m_skipCharacters = group().unicodeSkip;
    }

    // Sends a character where the current destination wants it; list, numbering and skipped
    // destinations drop it.
    void character(char16_t ch)
    {
        switch (group().destination) {
        case Destination::Body:
            bodyCharacter(ch);
            break;
        case Destination::FontTable:
            // ';' ends a font entry; anything else adds to the pending name.
            if (ch == u';')
                commitFont();
            else
                m_fontName.append(QChar(ch));
            break;
        case Destination::ColorTable:
            if (ch == u';') {
                // Each ';' appends one colour, so \cf1 refers to the second entry; entry 0 is
                // never applied by charFormat.
                m_colors.push_back(m_colorSet ? m_color : QColor());
                m_color = QColor(0, 0, 0);
                m_colorSet = false;
            }
            break;
        default:
            break;
        }
    }

    void bodyCharacter(char16_t ch)
    {
        if (group().chars.hidden)
            return;
        // The document reads these as block and frame boundaries; in a run they are noise.
        if ((ch < 0x20 && ch != u'\t') || ch == QChar::ObjectReplacementCharacter || ch == 0xFDD0 ||
            ch == 0xFDD1)
            return;
        // A paragraph separator inside a run would split the block, so it becomes a line break
        // within it.
        if (ch == QChar::ParagraphSeparator)
            ch = QChar::LineSeparator;
        beginRun();
        m_runText.append(QChar(ch));
    }

    // A change of character state ends the current run under its old state before text in the new
    // state is added.
    void beginRun()
    {
        const CharState& chars = group().chars;
        if (chars == m_runChars)
            return;
        flushRun();
        m_runChars = chars;
    }

    // Moves the collected text into the paragraph's finished runs; formatting changes with no text
    // between them leave no empty runs.
    void flushRun()
    {
        if (m_runText.isEmpty())
            return;
        m_runs.push_back({m_runChars, m_runText});
        m_runText.clear();
    }

    // The first definition of a font number wins; an entry with no number or an empty name is
    // dropped, and "Name ;" is stored as "Name".
    void commitFont()
    {
        const QString name = m_fontName.trimmed();
        if (m_fontNumber >= 0 && !name.isEmpty() && !m_fonts.contains(m_fontNumber))
            m_fonts.insert(m_fontNumber, name);
        m_fontName.clear();
    }

    // Looks up the text format for a state in a small linear cache; once it holds 64 entries, new
    // states are built each time. An unknown font number leaves the family unset.
    QTextCharFormat charFormat(const CharState& chars)
    {
        for (const auto& [state, format] : m_formatCache)
            if (state == chars)
                return format;
        QTextCharFormat format;
        const auto font = m_fonts.constFind(chars.font);
        if (font != m_fonts.cend())
            format.setFontFamilies({*font});
        format.setFontPointSize(chars.halfPoints / 2.0);
        format.setFontWeight(chars.bold ? QFont::Bold : QFont::Normal);
        format.setFontItalic(chars.italic);
        format.setFontUnderline(chars.underline);
        if (chars.color > 0 && chars.color < qsizetype(m_colors.size())) {
            const QColor& color = m_colors[size_t(chars.color)];
            if (color.isValid())
                format.setForeground(color);
        }
        if (m_formatCache.size() < 64)
            m_formatCache.emplace_back(chars, format);
        return format;
    }

    // Order of checks: a \pn bullet wins; no \ls means no list; an \ls without an override or its
    // list still counts as a list; a found list is one unless its first level has format 255.
    // Every list paragraph is shown as a disc bullet.
    bool isBullet(const ParaState& para) const
    {
        if (para.numbered)
            return true;
        if (para.listOverride <= 0)
            return false;
        const auto override = m_overrides.constFind(para.listOverride);
        if (override == m_overrides.cend())
            return true; // a list without its table: still a list
        for (const ListDefinition& list : m_lists)
            if (list.id == *override)
                return list.firstLevelFormat != 255; // 255: a level without any number
        return true;
    }

    // Writes the paragraph: builds the block format, inserts the block with its runs, then joins
    // it to a list or ends the list.
    void endParagraph()
    {
        flushRun();
        const ParaState& para = group().para;
        const bool bullet = isBullet(para);
        // QTextList indents count from 1, so level 0 becomes indent 1.
        const int listIndent = para.listLevel + 1;

        QTextBlockFormat block;
        block.setAlignment(para.alignment);
        qreal left = pixelsFromTwips(para.leftTwips);
        qreal first = pixelsFromTwips(para.firstTwips);
        // The list adds its own indent to the block, so that much is taken off the RTF left
        // margin; at level 0 with 720 twips the margin becomes pixels(720) minus one indent width.
        if (bullet) {
            left -= listIndent * m_document.indentWidth();
            first += pixelsFromTwips(BulletHangTwips);
        }
        // Margins are floored at 0; the first-line indent may stay negative for hanging lines.
        block.setLeftMargin(std::max<qreal>(0, left));
        block.setRightMargin(std::max<qreal>(0, pixelsFromTwips(para.rightTwips)));
        block.setTextIndent(first);
        if (!para.tabs.isEmpty()) {
            QList<QTextOption::Tab> tabs = para.tabs;
            for (QTextOption::Tab& tab : tabs)
                tab.position = pixelsFromTwips(int(tab.position));
            std::stable_sort(tabs.begin(), tabs.end(),
                             [](const QTextOption::Tab& a, const QTextOption::Tab& b) {
                                 return a.position < b.position;
                             });
            block.setTabPositions(tabs);
        }

        const QTextCharFormat mark = charFormat(group().chars);
        // The first paragraph takes over the block an empty document already has; later ones
        // insert new blocks.
        if (m_paragraphs == 0) {
            m_cursor.setBlockFormat(block);
            m_cursor.setBlockCharFormat(mark);
        } else {
            m_cursor.insertBlock(block, mark);
        }
        ++m_paragraphs;
        for (const auto& [chars, text] : m_runs)
            m_cursor.insertText(text, charFormat(chars));
        m_runs.clear();

        // A non-bullet ends the current list. A bullet joins it only at the same indent and while
        // it holds fewer than MaxBlocksPerList blocks, so 130 bullets at one level form lists of
        // 64, 64 and 2.
        if (!bullet) {
            m_list = nullptr;
        } else if (m_list && m_listIndent == listIndent && m_listBlocks < MaxBlocksPerList) {
            m_list->add(m_cursor.block());
            ++m_listBlocks;
        } else {
            QTextListFormat format;
            format.setStyle(QTextListFormat::ListDisc);
            format.setIndent(listIndent);
            m_list = m_cursor.createList(format);
            m_listIndent = listIndent;
            m_listBlocks = 1;
        }
    }

    // Writes what remains and closes the edit block opened in parse.
    void finish()
    {
        flushRun();
        // A file's last \par closes its last paragraph; only text behind it makes another.
        if (!m_runs.empty() || m_paragraphs == 0)
            endParagraph();
        m_cursor.endEditBlock();
    }

    QTextDocument& m_document;
    QTextCursor m_cursor;
    // m_p is the next byte to read; m_end is one past the last.
    const char* m_p = nullptr;
    const char* m_end = nullptr;
    bool m_done = false;
    bool m_stopAtOuterClose = false;

    std::vector<Group> m_groups; // never empty: the first entry is the state outside any group
    int m_overflowDepth = 0;     // groups opened beyond MaxGroupDepth, read as skipped
    int m_skipCharacters = 0;    // fallback characters still to skip behind a \u
    bool m_starPending = false;
    bool m_groupStart = false; // nothing read yet since the last '{'

    // m_fonts maps font numbers to names; m_fontNumber and m_fontName hold the entry being read
    // until commitFont.
    int m_defaultFont = -1;
    QHash<int, QString> m_fonts;
    int m_fontNumber = -1;
    QString m_fontName;
    // m_colors keeps the table's colours in order; m_color and m_colorSet hold the entry before
    // its ';'.
    std::vector<QColor> m_colors;
    QColor m_color;
    bool m_colorSet = false;
    std::vector<ListDefinition> m_lists;
    QHash<int, int> m_overrides; // \ls number -> \listid
    int m_overrideListId = 0;
    QTextOption::TabType m_pendingTabType = QTextOption::LeftTab;

    // The run being collected and its state; m_runs holds the open paragraph's finished runs until
    // endParagraph inserts them.
    CharState m_runChars;
    QString m_runText;
    std::vector<std::pair<CharState, QString>> m_runs;
    std::vector<std::pair<CharState, QTextCharFormat>> m_formatCache;
    // m_paragraphs counts written paragraphs; m_list, m_listIndent and m_listBlocks describe the
    // list the next bullet may join.
    int m_paragraphs = 0;
    QTextList* m_list = nullptr;
    int m_listIndent = 0;
    int m_listBlocks = 0;
};

} // namespace

// Builds a fresh Parser for each call and restores the document's previous undo setting once
// reading is done.
void RtfReader::read(const QByteArray& rtf, QTextDocument& document)
{
    // Loading replaces the document; its undo history would only lead back to what was there.
    const bool undo = document.isUndoRedoEnabled();
    document.setUndoRedoEnabled(false);
    Parser(document).parse(rtf);
    document.setUndoRedoEnabled(undo);
}

} // namespace pelvaro::reports::rtf
