#pragma once

#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

namespace pelvaro::test {

// A web site written into a folder for the crawler tests: about `pages` HTML pages in
// sections (/bereich-3/seite-17.html, each section's start page at /bereich-3/), a chain
// of pages down to depth 20 (the deepest a crawl goes), two PDF files, a robots.txt that keeps
// /intern/ closed, a gzip sitemap, and the redirects a server is to answer, also written to
// ".umleitungen" (one "PATH STATUS TARGET" line each) for the demo farm. Every kind of problem the
// page audit knows sits on a few known pages, next to near misses that are none (a title of 60
// characters with umlauts, an entity or an emoji; a noindex page sharing a title). Links
// are root-relative, so only the sitemap and robots.txt name the origin. The same
// arguments give the same bytes, file times included.
struct TestSite
{
    // `origin`: "http://127.0.0.1:8080", or a host name for http.
    static TestSite generate(const QString& root, const QString& origin, int pages = 1000);

    // Rewrites the title and text of three pages that have no problem (and their file
    // times, so ETag and Last-Modified change with them); returns their paths.
    QStringList changeThree(const QString& root) const;

    // What a crawl must report, for the pages that have a problem: path -> the problems,
    // sorted, each "id" or "id target" with the other page's path (a redirect's target,
    // the one page sharing the title or description, the broken page a link leads to).
    QMap<QString, QStringList> expectedProblems;
    // path -> (status, target path)
    QMap<QString, QPair<int, QString>> redirects;
    // Every address a crawl from "/" reaches, as paths, sorted: the pages, the PDFs, the
    // broken and redirecting addresses and the closed ones.
    QStringList paths;
    // The paths the sitemap lists.
    QStringList sitemap;

private:
    QStringList m_unremarkable; // pages without a problem, for changeThree
};

} // namespace pelvaro::test
