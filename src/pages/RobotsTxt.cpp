/*
 * Turns a robots.txt answer into the rules that apply to this program and checks paths against
 * them. fromAnswer decides by HTTP status whether a body is parsed, no rules apply, or everything
 * is blocked. parse splits the text into groups of consecutive User-agent lines with their rules,
 * then keeps the groups naming us, or the "*" groups when none does. allowed normalises a path the
 * same way rules were normalised and lets the longest matching rule decide.
 */
#include "pages/RobotsTxt.h"

#include <QUrl>

#include <cctype>
#include <cmath>

namespace pelvaro::pages {

namespace {

// The RFC 3986 unreserved set: an escape of one of these bytes means the same as the byte itself,
// so normalised decodes it.
bool isUnreserved(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// Writes "%" and two uppercase hex digits, high nibble first; 0x2F becomes "%2F".
void appendEscaped(QByteArray& out, unsigned char byte)
{
    static const char digits[] = "0123456789ABCDEF";
    out.append('%');
    out.append(digits[byte >> 4]);
    out.append(digits[byte & 0xf]);
}

// The product token of a User-agent value: its leading letters, "_" and "-"; "Pelvaro/1.6"
// names us as "Pelvaro" does.
QByteArray productToken(QByteArrayView value)
{
    // Stops at the first byte outside letters, "_" and "-", so "Pelvaro/1.6" ends at 7 and "*" at
    // 0, giving an empty token.
    qsizetype end = 0;
    while (end < value.size()) {
        const char c = value[end];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '-'))
            break;
        ++end;
    }
    return value.first(end).toByteArray().toLower();
}

// One run of User-agent lines and the rule lines after it, before the next User-agent line.
struct Group
{
    // Set when any User-agent line of the run carries our product token.
    bool forUs = false;
    // Set when any User-agent line of the run starts with "*".
    bool forAll = false;
    QList<QByteArray> allow;
    QList<QByteArray> disallow;
    // The first valid Crawl-delay of the group; a later one is ignored.
    std::optional<double> crawlDelay;
};

// A value that is not a number, is infinite, NaN or negative gives nothing, which leaves the
// group's delay unset so a later valid Crawl-delay line can still fill it.
std::optional<double> readDelay(QByteArrayView value)
{
    bool ok = false;
    const double seconds = value.toByteArray().toDouble(&ok);
    if (!ok || !std::isfinite(seconds) || seconds < 0)
        return std::nullopt;
    return seconds;
}

} // namespace

QByteArray RobotsTxt::normalised(QByteArrayView path)
{
    QByteArray out;
    out.reserve(path.size());
    for (qsizetype i = 0; i < path.size(); ++i) {
        const auto byte = static_cast<unsigned char>(path[i]);
        // Only a "%" followed by two hex digits is an escape; a lone "%" or "%4" falls through and
        // is copied as it is.
        if (byte == '%' && i + 2 < path.size() && std::isxdigit(uchar(path[i + 1])) &&
            std::isxdigit(uchar(path[i + 2]))) {
            // Decodes the two digits, so "%7e" gives "~" and "%2f" gives "%2F".
            const auto value = uchar(QByteArray::fromHex(path.sliced(i + 1, 2).toByteArray())[0]);
            if (isUnreserved(char(value)))
                out.append(char(value));
            else
                appendEscaped(out, value);
            // Skips the two digits already consumed; the loop's own increment moves past the "%".
            i += 2;
        } else if (byte <= 0x20 || byte >= 0x7f) {
            appendEscaped(out, byte);
        } else {
            out.append(char(byte));
        }
    }
    return out;
}

// The whole path against the pattern, where a pattern without "$" matches any path it is a
// prefix of. Greedy with one remembered "*", so a pattern full of stars costs at most
// pattern length times path length, never exponential time.
bool RobotsTxt::matches(QByteArrayView pattern, QByteArrayView path)
{
    // The "$" is removed so the loop below sees only literal bytes and stars.
    const bool anchored = pattern.endsWith('$');
    if (anchored)
        pattern.chop(1);
    qsizetype p = 0;
    qsizetype s = 0;
    qsizetype star = -1;
    qsizetype resume = 0;
    // Trace for "/a*b$" against "/axb": "/" and "a" match, "*" is remembered at 2 with resume 2,
    // "b" fails against "x", so the star takes one byte (s = 3) and "b" then matches; the pattern
    // is used up with the path, giving true.
    while (s < path.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = s;
        } else if (p < pattern.size() && pattern[p] == path[s]) {
            ++p;
            ++s;
        } else if (p == pattern.size() && !anchored) {
            return true;
        } else if (star >= 0) {
            p = star + 1;
            s = ++resume;
        } else {
            return false;
        }
    }
    // Trailing stars match the empty rest, so "/a*" matches "/a".
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

RobotsTxt RobotsTxt::parse(QByteArrayView text)
{
    RobotsTxt robots;
    // Drops a UTF-8 byte order mark so it does not become part of the first key.
    if (text.startsWith("\xEF\xBB\xBF"))
        text = text.sliced(3);
    if (text.size() > MaxBytes) {
        text = text.first(MaxBytes);
        // When the first MaxBytes contain no line break at all, lastBreak is -1 and nothing is
        // read.
        const qsizetype lastBreak = qMax(text.lastIndexOf('\n'), text.lastIndexOf('\r'));
        text = text.first(lastBreak + 1);
        robots.m_notes << QStringLiteral("Die robots.txt ist größer als %1 KiB; nur die ersten "
                                         "%1 KiB wurden gelesen.")
                              .arg(MaxBytes / 1024);
    }

    QList<Group> groups;
    bool agentLines = false;
    const QByteArray us = QByteArray(ProductToken).toLower();
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        // "\r\n" ends one line at "\r" and yields an empty line at "\n", which has no colon and is
        // skipped.
        while (end < text.size() && text[end] != '\n' && text[end] != '\r')
            ++end;
        QByteArrayView line = text.sliced(start, end - start);
        start = end + 1;
        const qsizetype hash = line.indexOf('#');
        if (hash >= 0)
            line = line.first(hash);
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray key = line.first(colon).trimmed().toByteArray().toLower();
        const QByteArrayView value = line.sliced(colon + 1).trimmed();
        // Consecutive User-agent lines share one group; a new group begins only after a rule or
        // Crawl-delay line has ended the previous run.
        if (key == "user-agent") {
            if (!agentLines)
                groups.append(Group());
            agentLines = true;
            const QByteArray token = productToken(value);
            groups.last().forUs |= token == us;
            groups.last().forAll |= value.startsWith('*');
        } else if (key == "allow" || key == "disallow") {
            // Allow or Disallow lines before any User-agent line have no group and are dropped.
            agentLines = false;
            // An empty Disallow allows everything, which is what no rule does too.
            if (groups.isEmpty() || value.isEmpty())
                continue;
            (key == "allow" ? groups.last().allow : groups.last().disallow)
                .append(normalised(value));
        } else if (key == "crawl-delay") {
            agentLines = false;
            if (!groups.isEmpty() && !groups.last().crawlDelay)
                groups.last().crawlDelay = readDelay(value);
        } else if (key == "sitemap") {
            // Sitemap lines belong to no group, so they neither end a User-agent run nor depend on
            // which group is chosen.
            const QString address = QString::fromUtf8(value);
            const QUrl url(address);
            const QString scheme = url.scheme().toLower();
            if (url.isValid() &&
                (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
                !robots.m_sitemaps.contains(address))
                robots.m_sitemaps << address;
        }
    }

    // When any group names us, the "*" groups are ignored even when they come first.
    bool named = false;
    for (const Group& group : std::as_const(groups))
        named |= group.forUs;
    for (const Group& group : std::as_const(groups)) {
        // Rules of every chosen group are merged; allowed compares them by length, not by order.
        if (named ? !group.forUs : !group.forAll)
            continue;
        for (const QByteArray& pattern : group.allow)
            robots.m_rules.append({pattern, true});
        for (const QByteArray& pattern : group.disallow)
            robots.m_rules.append({pattern, false});
        // The delay of the first chosen group that has one wins.
        if (!robots.m_crawlDelay)
            robots.m_crawlDelay = group.crawlDelay;
    }
    return robots;
}

RobotsTxt RobotsTxt::fromAnswer(int status, QByteArrayView body)
{
    // 2xx bodies are parsed even when empty; an empty body gives no rules.
    if (status >= 200 && status < 300)
        return parse(body);
    RobotsTxt robots;
    // Covers 3xx as well: a redirect reaching here is one that was not followed to an end.
    if (status >= 300 && status < 500) {
        robots.m_notes << QStringLiteral("Keine robots.txt (HTTP %1): alle Seiten dürfen "
                                         "abgerufen werden.")
                              .arg(status);
        return robots;
    }
    // Status 0 stands for no answer; it and every 5xx block all pages except the robots.txt
    // itself.
    robots.m_disallowAll = true;
    robots.m_notes << (status == 0
                           ? QStringLiteral("Die robots.txt war nicht erreichbar: bis sie es ist, "
                                            "wird keine Seite abgerufen.")
                           : QStringLiteral("Die robots.txt war nicht erreichbar (HTTP %1): bis "
                                            "sie es ist, wird keine Seite abgerufen.")
                                 .arg(status));
    return robots;
}

bool RobotsTxt::allowed(const QString& pathAndQuery) const
{
    // The path is normalised the same way as rule patterns so "%7E" and "~" compare equal.
    const QByteArray path =
        normalised(pathAndQuery.isEmpty() ? QByteArray("/") : pathAndQuery.toUtf8());
    // The rules file itself is always there to be read.
    if (path == "/robots.txt")
        return true;
    if (m_disallowAll)
        return false;
    // Length of the longest matching pattern so far; with no match the path is allowed.
    qsizetype best = -1;
    bool allow = true;
    for (const Rule& rule : m_rules) {
        const qsizetype length = rule.pattern.size();
        // A Disallow as long as the best match so far cannot override it, so Allow "/a" and
        // Disallow "/a" together allow "/a/b".
        if (length < best || (length == best && !rule.allow) || !matches(rule.pattern, path))
            continue;
        // A longer match replaces the decision; an equally long Allow can only turn it into
        // allowed.
        allow = length > best ? rule.allow : (allow || rule.allow);
        best = length;
    }
    return allow;
}

} // namespace pelvaro::pages
