/*
 * Prepares the German texts and groupings the page window shows, without touching widgets. Records
 * are only read. Filters test them, and linkedFrom inverts their link lists into a map from each
 * target to the pages linking to it. details turns one record plus its entry from that map into
 * name-value rows. problemCounts and problemLine summarise problems in the order PageAudit gives.
 * Robots text comes from PageListWriter, so the window and the files agree.
 */
#include "pages/PageOverview.h"

#include "pages/PageAudit.h"
#include "pages/PageListWriter.h"

#include <QSet>
#include <QUrl>

namespace pelvaro::pages {

namespace {

QString yesNo(bool value)
{
    return value ? QStringLiteral("ja") : QStringLiteral("nein");
}

QString statusText(const PageRecord& page)
{
    // Checked before the status, because a page kept out by robots.txt was never fetched and also
    // has status 0.
    if (page.disallowed)
        return QStringLiteral("nicht abgerufen, robots.txt sperrt die Seite");
    if (page.status == 0)
        return page.failure.isEmpty() ? QStringLiteral("keine Antwort") : page.failure;
    // A page cut short has its status and the note why only its beginning was checked.
    return page.failure.isEmpty() ? QString::number(page.status)
                                  : QString::number(page.status) + QStringLiteral(" (") +
                                        page.failure + QLatin1Char(')');
}

QString depthText(int depth)
{
    // A negative depth marks a page known only from the sitemap; 0 is the start page itself.
    return depth < 0 ? QStringLiteral("nur in der Sitemap genannt") : QString::number(depth);
}

} // namespace

bool PageOverview::Filter::keeps(const PageRecord& page) const
{
    switch (kind) {
    case Kind::All:
        return true;
    case Kind::Problems:
        return !page.problems.isEmpty();
    case Kind::Changed:
        return page.changed;
    case Kind::Problem:
        // Uses the deduplicated identifiers, so the test is simple membership.
        return page.problemIds().contains(problemId);
    }
    // Reached only for a value outside the enum; such a filter keeps every page.
    return true;
}

QString PageOverview::progressText(const CrawlProgress& progress)
{
    return QStringLiteral("%1 Seiten geprüft, %2 in der Warteschlange, %3 ohne Erfolg")
        .arg(progress.done)
        .arg(progress.queued)
        .arg(progress.failed);
}

QString PageOverview::shortAddress(const QString& url, const QString& start)
{
    const QUrl page(url);
    const QUrl site(start);
    if (page.scheme() != site.scheme() || page.host() != site.host() || page.port() != site.port())
        return url;
    // Escapes are decoded for reading: "/a%20b?x=1" shows as "/a b?x=1". Any fragment is dropped.
    QString path = page.path(QUrl::FullyDecoded);
    if (path.isEmpty())
        path = QStringLiteral("/");
    return page.hasQuery() ? path + QLatin1Char('?') + page.query(QUrl::FullyDecoded) : path;
}

QHash<QString, QStringList> PageOverview::linkedFrom(const QList<PageRecord>& pages)
{
    QHash<QString, QStringList> from;
    for (const PageRecord& page : pages) {
        // A page that links to another twice is named once.
        const QStringList links = page.links;
        // Targets become keys whether or not they were crawled. Each linking page is appended in
        // the order of pages.
        const QSet<QString> targets(links.cbegin(), links.cend());
        for (const QString& target : targets)
            from[target] << page.url;
    }
    return from;
}

QList<PageOverview::Detail> PageOverview::details(const PageRecord& page,
                                                  const QStringList& linkedFrom)
{
    QStringList problems;
    for (const PageProblem& problem : page.problems)
        problems << PageAudit::text(problem);
    // Stored in UTC and shown in local time as day.month.year hours:minutes. The text is empty
    // when the time is unknown.
    const QString lastChanged =
        page.lastChanged.isValid()
            ? page.lastChanged.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"))
            : QString();
    return {
        {QStringLiteral("Adresse"), page.url},
        {QStringLiteral("Status"), statusText(page)},
        {QStringLiteral("Weiterleitung"), page.redirect},
        {QStringLiteral("Titel"), page.title},
        {QStringLiteral("Beschreibung"), page.description},
        {QStringLiteral("Keywords"), page.keywords},
        {QStringLiteral("Robots"), PageListWriter::robots(page)},
        {QStringLiteral("Canonical"), page.canonical},
        {QStringLiteral("Tiefe"), depthText(page.depth)},
        {QStringLiteral("In der Sitemap"), yesNo(page.inSitemap)},
        {QStringLiteral("Geändert"), yesNo(page.changed)},
        {QStringLiteral("Zuletzt geändert"), lastChanged},
        {QStringLiteral("Probleme"), problems.join(QLatin1Char('\n'))},
        {QString::fromUtf8(LinkedFromLabel), linkedFrom.join(QLatin1Char('\n'))},
    };
}

QList<std::pair<QString, int>> PageOverview::problemCounts(const QList<PageRecord>& pages)
{
    QHash<QString, int> counts;
    // problemIds lists an identifier once per page, so these are counts of pages, not of problem
    // entries.
    for (const PageRecord& page : pages)
        for (const QString& id : page.problemIds())
            ++counts[id];
    QList<std::pair<QString, int>> found;
    // The audit's list sets the order. Zero counts and identifiers outside the list are dropped.
    for (const QString& id : PageAudit::identifiers())
        if (const int count = counts.value(id); count > 0)
            found.append({id, count});
    return found;
}

QString PageOverview::problemLine(const QString& id, int count)
{
    // Only exactly 1 takes the singular "Seite"; problemCounts never passes 0.
    return QStringLiteral("%1: %2 %3")
        .arg(PageAudit::label(id))
        .arg(count)
        .arg(count == 1 ? QStringLiteral("Seite") : QStringLiteral("Seiten"));
}

} // namespace pelvaro::pages
