/*
 * Runs the per-page and cross-page checks of a crawl and turns their results into German labels
 * and sentences. The kinds table is the one ordering of problem identifiers: rank gives each its
 * index, which both sorts a page's problems and finds its label. run first checks each page on its
 * own while gathering addresses, titles and descriptions over all pages. A second pass then
 * reports duplicates and broken links, which need the whole list.
 */
#include "pages/PageAudit.h"

#include <QHash>

#include <algorithm>

namespace pelvaro::pages {

namespace {

struct Kind
{
    const char* id;
    const char* label;
};

// Position in this table decides rank(), and with it the order in which a page's problems are
// sorted.
const Kind kinds[] = {
    {PageProblem::Broken, "Kaputt"},
    {PageProblem::Redirect, "Umleitung"},
    {PageProblem::Disallowed, "Gesperrt"},
    {PageProblem::NoTitle, "Ohne Titel"},
    {PageProblem::DuplicateTitle, "Titel doppelt"},
    {PageProblem::LongTitle, "Titel zu lang"},
    {PageProblem::NoDescription, "Ohne Beschreibung"},
    {PageProblem::DuplicateDescription, "Beschreibung doppelt"},
    {PageProblem::LongDescription, "Beschreibung zu lang"},
    {PageProblem::NoindexInSitemap, "Noindex in der Sitemap"},
    {PageProblem::MissingFromSitemap, "Nicht in der Sitemap"},
    {PageProblem::BrokenLink, "Kaputter Link"},
};

// An unknown identifier ranks after every listed one, so it sorts last and label() returns it
// unchanged.
int rank(const QString& id)
{
    for (int i = 0; i < int(std::size(kinds)); ++i)
        if (id == QLatin1String(kinds[i].id))
            return i;
    return int(std::size(kinds));
}

bool isBroken(const PageRecord& page)
{
    // Status 0 counts as broken; text() words it as no answer. A page robots.txt kept from
    // fetching is never broken, redirected or fetched.
    return !page.disallowed && (page.status == 0 || page.status >= 400);
}

bool isRedirect(const PageRecord& page)
{
    return !page.disallowed && page.status >= 300 && page.status < 400;
}

bool isFetched(const PageRecord& page)
{
    return !page.disallowed && page.status >= 200 && page.status < 300;
}

// Characters as a reader counts them: a pair of surrogates is one.
int characters(const QString& text)
{
    // Only low surrogates are skipped, so "a" followed by one emoji outside the basic plane counts
    // 2, not 3.
    int count = 0;
    for (const QChar c : text)
        count += c.isLowSurrogate() ? 0 : 1;
    return count;
}

// Pages sharing a title (or description) in any letter case; each learns the first other.
class Duplicates
{
public:
    // Pages are added in index order, so each list is ascending.
    void add(const QString& text, qsizetype page)
    {
        if (!text.isEmpty())
            m_pages[text.toCaseFolded()].append(page);
    }

    // Names the first other page in the list, which is the earliest one. With pages 2, 5 and 7
    // sharing a title, page 2 names 5, while 5 and 7 both name 2. Empty text is neither added nor
    // reported.
    void report(QList<PageRecord>& pages, const QString& text, qsizetype page, const char* id) const
    {
        if (text.isEmpty())
            return;
        const QList<qsizetype> same = m_pages.value(text.toCaseFolded());
        for (const qsizetype other : same) {
            if (other != page) {
                pages[page].problems.append({QLatin1String(id), pages.at(other).url, 0});
                return;
            }
        }
    }

private:
    QHash<QString, QList<qsizetype>> m_pages;
};

// Disallowed, broken and redirected pages get exactly one problem and no further checks, since
// they have no content of their own.
void checkOwn(PageRecord& page, bool siteHasSitemap)
{
    if (page.disallowed) {
        page.problems.append({QLatin1String(PageProblem::Disallowed), {}, 0});
        return;
    }
    if (isBroken(page)) {
        page.problems.append({QLatin1String(PageProblem::Broken), {}, page.status});
        return;
    }
    if (isRedirect(page)) {
        page.problems.append({QLatin1String(PageProblem::Redirect), page.redirect, page.status});
        return;
    }
    // The sitemap checks come before the HTML test, so a PDF or an image is checked against the
    // sitemap too.
    if (page.inSitemap && page.noindex())
        page.problems.append({QLatin1String(PageProblem::NoindexInSitemap), {}, 0});
    if (siteHasSitemap && !page.inSitemap && page.belongsInSitemap())
        page.problems.append({QLatin1String(PageProblem::MissingFromSitemap), {}, 0});
    if (!page.isHtml() || page.noindex() || !isFetched(page))
        return;
    const auto checkText = [&page](const QString& text, const char* missing, const char* tooLong,
                                   int limit) {
        if (text.isEmpty())
            page.problems.append({QLatin1String(missing), {}, 0});
        else if (const int length = characters(text); length > limit)
            page.problems.append({QLatin1String(tooLong), {}, length});
    };
    checkText(page.title, PageProblem::NoTitle, PageProblem::LongTitle, PageAudit::MaxTitleLength);
    checkText(page.description, PageProblem::NoDescription, PageProblem::LongDescription,
              PageAudit::MaxDescriptionLength);
}

// A page whose canonical link names another is expected to repeat that page's title and
// description. It therefore neither reports duplicates nor is reported as one.
bool takesPartInDuplicates(const PageRecord& page)
{
    return isFetched(page) && page.isHtml() && !page.noindex() && !page.canonicalElsewhere();
}

} // namespace

void PageAudit::run(QList<PageRecord>& pages, bool siteHasSitemap)
{
    // If one address appears twice, the later index wins.
    QHash<QString, qsizetype> byAddress;
    Duplicates titles;
    Duplicates descriptions;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        PageRecord& page = pages[i];
        // Problems are cleared first, so running the audit again on the same pages gives the same
        // list rather than doubling it.
        page.problems.clear();
        byAddress.insert(page.url, i);
        checkOwn(page, siteHasSitemap);
        if (takesPartInDuplicates(page)) {
            titles.add(page.title, i);
            descriptions.add(page.description, i);
        }
    }
    // The second pass needs the maps of the first to be complete, since a duplicate or a link
    // target may come later in the list.
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (takesPartInDuplicates(pages.at(i))) {
            titles.report(pages, pages.at(i).title, i, PageProblem::DuplicateTitle);
            descriptions.report(pages, pages.at(i).description, i,
                                PageProblem::DuplicateDescription);
        }
        if (isFetched(pages.at(i))) {
            for (const QString& link : std::as_const(pages.at(i).links)) {
                const auto target = byAddress.constFind(link);
                // Only links to pages of this crawl are judged. A link to a page robots.txt
                // blocked is not a broken link, because isBroken excludes disallowed pages.
                if (target != byAddress.constEnd() && isBroken(pages.at(*target)))
                    pages[i].problems.append(
                        {QLatin1String(PageProblem::BrokenLink), link, pages.at(*target).status});
            }
        }
        // The sort is stable, so problems of one kind keep their order, such as broken links in
        // link order.
        std::stable_sort(
            pages[i].problems.begin(), pages[i].problems.end(),
            [](const PageProblem& a, const PageProblem& b) { return rank(a.id) < rank(b.id); });
    }
}

QStringList PageAudit::identifiers()
{
    QStringList ids;
    for (const Kind& kind : kinds)
        ids << QLatin1String(kind.id);
    return ids;
}

QString PageAudit::label(const QString& id)
{
    const int at = rank(id);
    return at < int(std::size(kinds)) ? QString::fromUtf8(kinds[at].label) : id;
}

QString PageAudit::text(const PageProblem& problem)
{
    const QString& id = problem.id;
    // number holds the HTTP status for Broken, Redirect and BrokenLink, where 0 means no answer,
    // and the counted length for the long texts.
    if (id == QLatin1String(PageProblem::Broken))
        return problem.number > 0
                   ? QStringLiteral("Die Seite antwortet mit dem Fehler %1.").arg(problem.number)
                   : QStringLiteral("Die Seite antwortet nicht.");
    if (id == QLatin1String(PageProblem::Redirect))
        return QStringLiteral("Die Seite leitet weiter (%1) nach %2.")
            .arg(problem.number)
            .arg(problem.target);
    if (id == QLatin1String(PageProblem::Disallowed))
        return QStringLiteral("Die robots.txt sperrt die Seite; sie wurde nicht abgerufen.");
    if (id == QLatin1String(PageProblem::NoTitle))
        return QStringLiteral("Die Seite hat keinen Titel.");
    if (id == QLatin1String(PageProblem::DuplicateTitle))
        return QStringLiteral("Denselben Titel hat auch %1.").arg(problem.target);
    if (id == QLatin1String(PageProblem::LongTitle))
        return QStringLiteral("Der Titel ist %1 Zeichen lang, mehr als %2.")
            .arg(problem.number)
            .arg(MaxTitleLength);
    if (id == QLatin1String(PageProblem::NoDescription))
        return QStringLiteral("Die Seite hat keine Beschreibung (META description).");
    if (id == QLatin1String(PageProblem::DuplicateDescription))
        return QStringLiteral("Dieselbe Beschreibung hat auch %1.").arg(problem.target);
    if (id == QLatin1String(PageProblem::LongDescription))
        return QStringLiteral("Die Beschreibung ist %1 Zeichen lang, mehr als %2.")
            .arg(problem.number)
            .arg(MaxDescriptionLength);
    if (id == QLatin1String(PageProblem::NoindexInSitemap))
        return QStringLiteral("Die Seite steht in der Sitemap, ist aber mit noindex von "
                              "Suchmaschinen ausgeschlossen.");
    if (id == QLatin1String(PageProblem::MissingFromSitemap))
        return QStringLiteral("Die Seite ist über Links erreichbar, steht aber nicht in der "
                              "Sitemap.");
    if (id == QLatin1String(PageProblem::BrokenLink))
        return problem.number > 0
                   ? QStringLiteral("Der Link auf %1 führt zu einem Fehler (%2).")
                         .arg(problem.target)
                         .arg(problem.number)
                   : QStringLiteral("Der Link auf %1 bekommt keine Antwort.").arg(problem.target);
    // An identifier without a sentence is shown as it is.
    return id;
}

} // namespace pelvaro::pages
