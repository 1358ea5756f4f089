// The checks over a whole crawl: which page has which problem, and which pages are left out
// of which checks.
#include "pages/PageAudit.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

using pelvaro::pages::PageAudit;
using pelvaro::pages::PageProblem;
using pelvaro::pages::PageRecord;

namespace {

const QString site = QStringLiteral("https://www.example.org");

// Builds an HTML page with status, title and description as given. Because the content type is
// text/html, the title and description checks apply. Because inSitemap is true, a page only
// reports MissingFromSitemap once a caller clears the flag.
PageRecord page(const char* path, int status, const char* title = "", const char* description = "")
{
    PageRecord record;
    record.url = site + QLatin1String(path);
    record.status = status;
    record.contentType = QStringLiteral("text/html");
    record.title = QString::fromUtf8(title);
    record.description = QString::fromUtf8(description);
    record.inSitemap = true;
    return record;
}

QString url(const char* path)
{
    return site + QLatin1String(path);
}

// A small site with one of each problem, and pages that look alike but must stay quiet.
QList<PageRecord> crawl()
{
    QList<PageRecord> pages;
    PageRecord start = page("/", 200, "Start", "Willkommen");
    // The start page links to a 404, a status-0 page, a 301, a disallowed page and an address the
    // crawl never fetched. Only the first two come back as BrokenLink, so redirects, disallowed
    // targets and unknown addresses are not counted as broken links.
    start.links = {url("/a"),        url("/kaputt"), url("/weg"),
                   url("/gesperrt"), url("/stumm"),  url("/extern-unbekannt")};
    pages << start;
    pages << page("/a", 200, "Gleich", "Beschreibung A");
    // "GLEICH" differs from the "Gleich" of /a only in case, yet both pages get DuplicateTitle, so
    // titles are compared without regard to case.
    PageRecord b = page("/b", 200, "GLEICH");
    // A 161-character description gives LongDescription, and the problem carries the measured
    // length 161 as its number.
    b.description = QString(161, QLatin1Char('d'));
    b.inSitemap = false;
    b.links = {url("/kaputt")};
    pages << b;
    // It shares the title and description of /a but expects no problems at all. A canonical link
    // to another page exempts it from the duplicate checks and from the sitemap requirement.
    PageRecord canonical = page("/kanon", 200, "Gleich", "Beschreibung A");
    canonical.canonical = url("/a");
    canonical.inSitemap = false;
    pages << canonical;
    // A robots META with noindex on a page that is in the sitemap gives NoindexInSitemap.
    PageRecord noindex = page("/noindex", 200);
    noindex.robotsMeta = QStringLiteral("noindex, follow");
    pages << noindex;
    // A PDF with an empty title and description only reports MissingFromSitemap, because the HTML
    // content checks skip non-HTML types.
    PageRecord pdf = page("/preise.pdf", 200);
    pdf.contentType = QStringLiteral("application/pdf");
    pdf.inSitemap = false;
    pages << pdf;
    // The header value "none" counts as noindex, so this PDF, listed in the sitemap, gets
    // NoindexInSitemap.
    PageRecord hiddenPdf = page("/intern.pdf", 200);
    hiddenPdf.contentType = QStringLiteral("application/pdf");
    hiddenPdf.robotsHeader = QStringLiteral("none");
    pages << hiddenPdf;
    pages << page("/kaputt", 404);
    // Status 0 stands for a page that gave no answer. It is reported as Broken with number 0, and
    // links to it as BrokenLink with 0.
    pages << page("/stumm", 0);
    PageRecord moved = page("/weg", 301);
    moved.redirect = url("/a");
    pages << moved;
    // A disallowed page also has status 0, but it reports only Disallowed, not Broken.
    PageRecord blocked = page("/gesperrt", 0);
    blocked.disallowed = true;
    pages << blocked;
    // 59 letters and one character outside the basic plane: 60 characters, 61 UTF-16 units.
    const QByteArray atTheLimit = QByteArray(59, 'x') + "\xF0\x9F\x98\x80";
    // The expected result for this page is empty, so a title of 60 characters passes even though
    // it takes 61 UTF-16 units: length is counted in characters, and 60 itself is allowed.
    pages << page("/grenze", 200, atTheLimit.constData(), "Grenze");
    // 61 single-byte characters give LongTitle with number 61.
    pages << page("/lang", 200, QByteArray(61, 'y').constData(), "Lang");
    return pages;
}

using Problems = QList<PageProblem>;

// The defaults (empty target, number 0) take part in the equality checks, so a problem without a
// target must really have neither target nor number.
PageProblem problem(const char* id, const QString& target = {}, int number = 0)
{
    return {QLatin1String(id), target, number};
}

} // namespace

namespace pelvaro::pages {
// gtest uses this overload to print a failing PageProblem as id(target, number) instead of raw
// bytes.
void PrintTo(const PageProblem& p, std::ostream* out)
{
    *out << p.id.toStdString() << '(' << p.target.toStdString() << ", " << p.number << ')';
}
} // namespace pelvaro::pages

TEST(PageAudit, FindsEachProblemOnItsPage)
{
    QList<PageRecord> pages = crawl();
    // The second argument says a sitemap was read. With true, both sitemap problems are checked;
    // the next test shows that false turns them off.
    PageAudit::run(pages, true);
    // Entries follow the order of crawl(), and each page's list is compared in sequence. For /b
    // that sequence is DuplicateTitle, LongDescription, MissingFromSitemap, then BrokenLink.
    const std::pair<const char*, Problems> expected[] = {
        {"/",
         {problem(PageProblem::BrokenLink, url("/kaputt"), 404),
          problem(PageProblem::BrokenLink, url("/stumm"), 0)}},
        {"/a", {problem(PageProblem::DuplicateTitle, url("/b"))}},
        {"/b",
         {problem(PageProblem::DuplicateTitle, url("/a")),
          problem(PageProblem::LongDescription, {}, 161), problem(PageProblem::MissingFromSitemap),
          problem(PageProblem::BrokenLink, url("/kaputt"), 404)}},
        // Its canonical page carries title and description; it belongs in no sitemap.
        {"/kanon", {}},
        {"/noindex", {problem(PageProblem::NoindexInSitemap)}},
        // Not HTML: only status and sitemap count.
        {"/preise.pdf", {problem(PageProblem::MissingFromSitemap)}},
        {"/intern.pdf", {problem(PageProblem::NoindexInSitemap)}},
        {"/kaputt", {problem(PageProblem::Broken, {}, 404)}},
        {"/stumm", {problem(PageProblem::Broken, {}, 0)}},
        {"/weg", {problem(PageProblem::Redirect, url("/a"), 301)}},
        {"/gesperrt", {problem(PageProblem::Disallowed)}},
        {"/grenze", {}},
        {"/lang", {problem(PageProblem::LongTitle, {}, 61)}},
    };
    // ASSERT stops the test here, so the loop never indexes past the end of expected.
    ASSERT_EQ(pages.size(), qsizetype(std::size(expected)));
    for (qsizetype i = 0; i < pages.size(); ++i) {
        // Checking each url confirms that run keeps the records in their original order.
        EXPECT_EQ(pages.at(i).url, url(expected[i].first));
        EXPECT_EQ(pages.at(i).problems, expected[i].second) << expected[i].first;
    }
}

TEST(PageAudit, WithoutSitemapNoPageIsMissingFromIt)
{
    QList<PageRecord> pages = crawl();
    // Every page is taken out of the sitemap, and run is told there is none. Without that flag,
    // all of them would report MissingFromSitemap.
    for (PageRecord& record : pages)
        record.inSitemap = false;
    PageAudit::run(pages, false);
    for (const PageRecord& record : pages) {
        EXPECT_FALSE(record.problemIds().contains(QLatin1String(PageProblem::MissingFromSitemap)))
            << record.url.toStdString();
        EXPECT_FALSE(record.problemIds().contains(QLatin1String(PageProblem::NoindexInSitemap)))
            << record.url.toStdString();
    }
    // Index 2 is /b: the same list as in the first test, with MissingFromSitemap gone.
    EXPECT_EQ(pages.at(2).problemIds(), QStringList({QLatin1String(PageProblem::DuplicateTitle),
                                                     QLatin1String(PageProblem::LongDescription),
                                                     QLatin1String(PageProblem::BrokenLink)}));
}

TEST(PageAudit, ARunReplacesEarlierProblems)
{
    QList<PageRecord> pages = crawl();
    PageAudit::run(pages, true);
    // Index 7 is /kaputt. It gets a title and description so that it does not collect content
    // problems once it answers 200.
    pages[7].status = 200; // /kaputt answers again
    pages[7].title = QStringLiteral("Wieder da");
    pages[7].description = QStringLiteral("Wieder da");
    // The second run overwrites the problem lists instead of appending to them, and it judges
    // links by the targets' current status.
    PageAudit::run(pages, true);
    EXPECT_TRUE(pages.at(7).problems.isEmpty());
    // /kaputt now answers 200, so the start page keeps only the BrokenLink to /stumm.
    EXPECT_EQ(pages.at(0).problems, Problems({problem(PageProblem::BrokenLink, url("/stumm"), 0)}));
}

TEST(PageAudit, Texts)
{
    const struct
    {
        PageProblem problem;
        const char* text;
    } cases[] = {
        {problem(PageProblem::Broken, {}, 404), "Die Seite antwortet mit dem Fehler 404."},
        {problem(PageProblem::Broken), "Die Seite antwortet nicht."},
        {problem(PageProblem::Redirect, url("/a"), 301),
         "Die Seite leitet weiter (301) nach https://www.example.org/a."},
        {problem(PageProblem::LongTitle, {}, 61), "Der Titel ist 61 Zeichen lang, mehr als 60."},
        {problem(PageProblem::BrokenLink, url("/x"), 500),
         "Der Link auf https://www.example.org/x führt zu einem Fehler (500)."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PageAudit::text(c.problem), QString::fromUtf8(c.text));
    // Every identifier has its own label and sentence.
    QStringList labels;
    // For every known problem id, the sentence from text() must differ from the bare id, which
    // shows each id has its own wording. The labels are collected for the uniqueness check below.
    for (const QString& id : PageAudit::identifiers()) {
        EXPECT_NE(PageAudit::text({id, url("/x"), 1}), id);
        labels << PageAudit::label(id);
    }
    labels.removeDuplicates();
    // removeDuplicates only shrinks the list if two ids share a label, so equal sizes prove that
    // every label is distinct.
    EXPECT_EQ(labels.size(), PageAudit::identifiers().size());
}

TEST(PageRecord, FromAnswer)
{
    // The host in mixed case and the default port 443 both vanish in the stored url.
    const QUrl address(QStringLiteral("https://www.Example.org:443/shop/"));
    pelvaro::pages::PageAnswer html;
    html.status = 200;
    // The type is lowercased and its parameters are dropped. The declared charset still decides
    // how the title's non-ASCII byte is read, which gives the expected title.
    html.contentType = QStringLiteral("Text/HTML; charset=windows-1252");
    // Directives addressed only to another bot leave robotsHeader empty.
    html.robotsTag = QStringLiteral("otherbot: noindex, noarchive");
    html.etag = QStringLiteral("\"v7\"");
    // The expected links show which ones survive. The relative one resolves under /shop/, and the
    // same host over http is kept. The other port and the other host are dropped.
    html.body =
        "<title>Sch\xF6n</title><meta name=robots content=nofollow>"
        "<link rel=canonical href=/shop/>"
        "<a href=a.html>a</a><a href=http://www.example.org/b>b</a>"
        "<a href=https://www.example.org:8443/c>c</a><a href=https://cdn.example.org/d>d</a>";
    const PageRecord page = PageRecord::fromAnswer(address, html, 2);
    EXPECT_EQ(page.url, QStringLiteral("https://www.example.org/shop/"));
    EXPECT_EQ(page.contentType, QStringLiteral("text/html"));
    EXPECT_EQ(page.title, QStringLiteral("Schön"));
    EXPECT_EQ(page.robotsMeta, QStringLiteral("nofollow"));
    EXPECT_TRUE(page.robotsHeader.isEmpty());
    // The canonical /shop/ resolves to the page's own address, so it is not "elsewhere", and the
    // page still belongs in the sitemap.
    EXPECT_FALSE(page.canonicalElsewhere());
    EXPECT_EQ(page.links, QStringList({QStringLiteral("https://www.example.org/shop/a.html"),
                                       QStringLiteral("http://www.example.org/b")}));
    EXPECT_EQ(page.fingerprint, PageRecord::fingerprintOf(html.body));
    EXPECT_EQ(page.etag, QStringLiteral("\"v7\""));
    EXPECT_EQ(page.depth, 2);
    EXPECT_TRUE(page.belongsInSitemap());

    // For a non-HTML answer, the body is not parsed for a title, but the header's noindex applies
    // and a fingerprint is still taken.
    pelvaro::pages::PageAnswer pdf;
    pdf.status = 200;
    pdf.contentType = QStringLiteral("application/pdf");
    pdf.robotsTag = QStringLiteral("noindex");
    pdf.body = "<title>kein HTML</title>";
    const PageRecord document = PageRecord::fromAnswer(address, pdf, 1);
    EXPECT_TRUE(document.title.isEmpty());
    EXPECT_TRUE(document.noindex());
    EXPECT_FALSE(document.fingerprint.isEmpty());

    // The redirect target resolves against the page address: "../neu/" from /shop/ gives /neu/,
    // and the fragment is dropped. A redirect's body yields neither a title nor a fingerprint.
    pelvaro::pages::PageAnswer moved;
    moved.status = 301;
    moved.location = QStringLiteral("../neu/#oben");
    moved.body = "<title>Verschoben</title>";
    const PageRecord redirect = PageRecord::fromAnswer(address, moved, 1);
    EXPECT_EQ(redirect.redirect, QStringLiteral("https://www.example.org/neu/"));
    EXPECT_TRUE(redirect.title.isEmpty());
    EXPECT_TRUE(redirect.fingerprint.isEmpty());
}
