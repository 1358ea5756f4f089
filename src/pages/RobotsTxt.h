#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace pelvaro::pages {

// The rules a site's robots.txt sets for this program: the group naming our product token,
// or, when no group does, the groups for every crawler ("*"). Read as robots.txt files are
// read everywhere today: longest match wins, an Allow beats a Disallow of the same length,
// "*" stands for any run of characters and a final "$" anchors the end.
class RobotsTxt
{
public:
    // Read only up to here (more than the 500 KiB every crawler must read); a longer file is
    // cut at the last whole line before it and the rest ignored.
    static constexpr qsizetype MaxBytes = 512 * 1024;
    static constexpr char ProductToken[] = "Pelvaro";

    static RobotsTxt parse(QByteArrayView text);
    // What a robots.txt request's answer means: a 2xx body is parsed; a 4xx (or a redirect
    // chain that never ended) means no rules; a 5xx or no answer at all means the site is
    // not to be crawled for now.
    static RobotsTxt fromAnswer(int status, QByteArrayView body);

    // `pathAndQuery` as it appears in the address ("/a/b?c=d"); empty counts as "/".
    bool allowed(const QString& pathAndQuery) const;
    // Seconds between two requests, as the chosen group asks; nothing when it does not.
    std::optional<double> crawlDelay() const { return m_crawlDelay; }
    // The Sitemap lines' addresses (http and https only), each once, in file order.
    QStringList sitemaps() const { return m_sitemaps; }
    // German, for the window: a cut file, or how an answer without rules was taken.
    QStringList notes() const { return m_notes; }

    // Percent-encoding made comparable: unreserved characters decoded, every other escape
    // in capitals, bytes outside printable ASCII escaped. Both rules and paths go through it.
    static QByteArray normalised(QByteArrayView path);

private:
    struct Rule
    {
        QByteArray pattern; // normalised
        bool allow = false;
    };
    static bool matches(QByteArrayView pattern, QByteArrayView path);

    QList<Rule> m_rules;
    bool m_disallowAll = false;
    std::optional<double> m_crawlDelay;
    QStringList m_sitemaps;
    QStringList m_notes;
};

} // namespace pelvaro::pages
