/*
 * Builds a reproducible test web site on disk. The local Plan class lays out every page with its
 * title, description, indexing flags, links and the problems the audit should report. generate
 * writes each page as HTML or as a minimal PDF with one fixed modification time, then writes the
 * closed internal page, a redirect table, robots.txt and a gzip sitemap. While writing, generate
 * fills the returned TestSite with the reachable paths, the sitemap paths, the expected problems
 * and the pages that carry no case. changeThree works on a site already generated into the same
 * root: it edits three of those pages and gives them a later file time.
 */
#include "TestSite.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

#include <algorithm>
#include <optional>
#include <stdexcept>

#include <zlib.h>

namespace pelvaro::test {

namespace {

constexpr int Sections = 10;
constexpr int ChainLength = 20;

// Fixed file times: a page's ETag and Last-Modified are the same in every run, and a
// changed page's differ from them whatever the clock says.
const QDateTime written(QDate(2026, 1, 5), QTime(10, 0), QTimeZone::utc());
const QDateTime rewritten(QDate(2026, 2, 9), QTime(16, 30), QTimeZone::utc());

// One planned address. Title and description default to empty strings, so a case must reset them
// to drop the element entirely. problems lists what the audit must report for this path.
struct Page
{
    QString path;
    std::optional<QString> title = QString(); // nullopt: no title element at all
    std::optional<QString> description = QString();
    bool noindex = false;
    QString canonical;
    bool inSitemap = true;
    QStringList links;
    QStringList problems;
    bool special = false; // one of the cases: changeThree leaves it alone
};

QString sectionPath(int section)
{
    return QStringLiteral("/bereich-%1/").arg(section);
}

QString pagePath(int section, int number)
{
    return QStringLiteral("/bereich-%1/seite-%2.html").arg(section).arg(number);
}

QString chainPath(int link)
{
    return QStringLiteral("/kette/glied-%1.html").arg(link);
}

// Characters as the audit counts them: a surrogate pair is one.
int characters(const QString& text)
{
    // Counts UTF-16 code units minus low surrogates: "a" plus one emoji is 3 QChars but counts as
    // 2.
    return int(
        std::count_if(text.begin(), text.end(), [](QChar c) { return !c.isLowSurrogate(); }));
}

// `start` filled up with plain words to exactly `length` characters.
QString ofLength(const QString& start, int length)
{
    static const QString filler = QStringLiteral("und noch etwas mehr Text ");
    QString text = start;
    // Padding is added one ASCII filler character at a time, so the count lands exactly on length.
    for (int i = 0; characters(text) < length; ++i)
        text += filler.at(i % filler.size());
    // This loop only shortens the text when start alone is already longer than length.
    while (characters(text) > length)
        text.chop(1);
    // A reader trims the ends of a title; the count must not depend on it.
    if (text.endsWith(QLatin1Char(' ')))
        text.back() = QLatin1Char('s');
    return text;
}

QString problem(const char* id, const QString& target = {})
{
    // For example, problem("kaputter-link", "/fehlt/alte-preise.html") gives "kaputter-link
    // /fehlt/alte-preise.html"; without a target the result is just the id.
    return target.isEmpty() ? QLatin1String(id) : QLatin1String(id) + QLatin1Char(' ') + target;
}

QByteArray html(const Page& page)
{
    QString text = QStringLiteral("<!DOCTYPE html>\n<html lang=\"de\">\n<head>\n"
                                  "<meta charset=\"utf-8\">\n");
    // nullopt leaves out the title element, while an empty string writes <title></title>. These
    // are the two kinds of missing title.
    if (page.title)
        text += QStringLiteral("<title>%1</title>\n").arg(page.title->toHtmlEscaped());
    if (page.description)
        text += QStringLiteral("<meta name=\"description\" content=\"%1\">\n")
                    .arg(page.description->toHtmlEscaped());
    if (page.noindex)
        text += QStringLiteral("<meta name=\"robots\" content=\"noindex\">\n");
    if (!page.canonical.isEmpty())
        text += QStringLiteral("<link rel=\"canonical\" href=\"%1\">\n").arg(page.canonical);
    // The h1 repeats the title, and an absent title yields an empty h1. The path goes into the
    // paragraph that changeThree rewrites.
    text += QStringLiteral("</head>\n<body>\n<h1>%1</h1>\n<p>Inhalt von %2.</p>\n<ul>\n")
                .arg(page.title.value_or(QString()).toHtmlEscaped(), page.path);
    // Links are written unescaped, as both href and text; all of them are root-relative paths.
    for (const QString& link : page.links)
        text += QStringLiteral("<li><a href=\"%1\">%1</a></li>\n").arg(link);
    text += QStringLiteral("</ul>\n</body>\n</html>\n");
    return text.toUtf8();
}

void writeFile(const QString& path, const QByteArray& bytes, const QDateTime& time)
{
    // Creates any missing parent folders, for example <root>/bereich-3 for a section's index.html.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A failed open or a short write throws, which aborts generate.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
    // Written out first: a later flush would set the time to now.
    if (!file.flush() || !file.setFileTime(time, QFileDevice::FileModificationTime))
        throw std::runtime_error("cannot date " + path.toStdString());
}

// gzip as a server's sitemap is packed: no name and no time in the header.
QByteArray gzip(const QByteArray& data)
{
    z_stream stream{};
    // windowBits 15 + 16 asks zlib for a gzip wrapper instead of its own zlib format.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK)
        throw std::runtime_error("deflateInit2");
    // deflateBound leaves room for the whole output, so a single deflate call with Z_FINISH is
    // enough. The buffer is then cut down to total_out.
    QByteArray packed(qsizetype(deflateBound(&stream, uLong(data.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(packed.data());
    stream.avail_out = uInt(packed.size());
    const int result = deflate(&stream, Z_FINISH);
    packed.truncate(qsizetype(stream.total_out));
    deflateEnd(&stream);
    // This check comes after deflateEnd, so the stream is freed before the throw.
    if (result != Z_STREAM_END)
        throw std::runtime_error("deflate");
    return packed;
}

// The site as pages, before anything is written.
class Plan
{
public:
    explicit Plan(int pages)
        : m_perSection(std::max(4, (pages - 1 - Sections - ChainLength) / Sections))
    {
        // addStructure must run first, because at() only finds pages that have already been added.
        addStructure();
        addTitleCases();
        addDescriptionCases();
        addIndexingCases();
        addLinkCases();
    }

    // Pages are in insertion order: the start page, then each section's pages followed by its
    // overview, then the chain, then the pages the cases add.
    QList<Page> pages;
    // Maps path to (HTTP status, target path); generate copies it unchanged into the TestSite.
    QMap<QString, QPair<int, QString>> redirects;
    QMap<QString, QStringList> linkedOnly; // reached, but no page of ours: path -> problems

private:
    Page& at(const QString& path)
    {
        // Precondition: the path must already be in pages.
        Page& page = *std::find_if(pages.begin(), pages.end(), [&path](const Page& candidate) {
            return candidate.path == path;
        });
        // Any page a case touches is marked special, so generate never lists it for changeThree,
        // even when it carries no problem (the near misses, or page 9,2, which only gains a link).
        page.special = true;
        return page;
    }
    Page& at(int section, int number) { return at(pagePath(section, number)); }

    void addStructure()
    {
        // Aggregate initialization fills path, title and description; every other member keeps
        // Page's default.
        Page start{QStringLiteral("/"), QStringLiteral("Musterfirma – Startseite"),
                   QStringLiteral("Die Musterfirma stellt sich vor: Bereiche, Angebote und "
                                  "Kontakt.")};
        for (int section = 1; section <= Sections; ++section)
            start.links << sectionPath(section);
        // The start page is the only way into the chain and the only link to the listed PDF.
        start.links << chainPath(1) << QStringLiteral("/downloads/preisliste.pdf");
        pages << start;
        for (int section = 1; section <= Sections; ++section) {
            Page overview{sectionPath(section), QStringLiteral("Bereich %1").arg(section),
                          QStringLiteral("Übersicht über alle Seiten im Bereich %1.").arg(section)};
            overview.links << QStringLiteral("/");
            for (int number = 1; number <= m_perSection; ++number) {
                overview.links << pagePath(section, number);
                Page page{pagePath(section, number),
                          QStringLiteral("Seite %1 im Bereich %2").arg(number).arg(section),
                          QStringLiteral("Was die Seite %1 im Bereich %2 zeigt: Produkte, Preise "
                                         "und Ansprechpartner.")
                              .arg(number)
                              .arg(section)};
                // Each page links to its overview and to its neighbours: page 1 only forward, the
                // last page only back.
                page.links << sectionPath(section);
                if (number > 1)
                    page.links << pagePath(section, number - 1);
                if (number < m_perSection)
                    page.links << pagePath(section, number + 1);
                pages << page;
            }
            // The overview is added after its pages but links to all of them, so every section
            // page sits at depth 2 from the start.
            pages << overview;
        }
        for (int link = 1; link <= ChainLength; ++link) {
            Page page{chainPath(link), QStringLiteral("Glied %1 der Kette").arg(link),
                      QStringLiteral("Das %1. Glied einer Kette von Seiten, jede nur über die "
                                     "vorige erreichbar.")
                          .arg(link)};
            // Chain page k is linked only from page k - 1 (page 1 from the start page), so it lies
            // at depth k and the last one at depth 20.
            if (link < ChainLength)
                page.links << chainPath(link + 1);
            pages << page;
        }
    }

    void addTitleCases()
    {
        // Duplicates in any letter case; a noindex page with the same title takes no part.
        at(1, 1).title = QStringLiteral("Unsere Angebote");
        // This title differs from 1,1 only in letter case, so both count as duplicates, each
        // naming the other.
        at(4, 1).title = QStringLiteral("UNSERE ANGEBOTE");
        at(1, 1).problems << problem("titel-doppelt", pagePath(4, 1));
        at(4, 1).problems << problem("titel-doppelt", pagePath(1, 1));
        at(8, 1).title = QStringLiteral("unsere Angebote");
        // The third copy is noindex and left out of the sitemap, so it neither joins the duplicate
        // pair nor draws nicht-in-sitemap.
        at(8, 1).noindex = true;
        at(8, 1).inSitemap = false;

        // reset() removes the title element, while page 2,2 below writes an empty one; the audit
        // reports both the same way.
        at(1, 2).title.reset();
        at(1, 2).problems << problem("ohne-titel");
        at(2, 2).title = QString();
        at(2, 2).problems << problem("ohne-titel");

        // One character over the limit: ofLength pads the start to 61 counted characters.
        at(5, 1).title = ofLength(QStringLiteral("Ein Titel, der ein Zeichen zu lang ist: "), 61);
        at(5, 1).problems << problem("titel-zu-lang");
        // Exactly the limit in characters, though longer in bytes or UTF-16.
        at(5, 2).title = ofLength(QStringLiteral("Größen für Bürostühle & Schränke "), 60);
        // The emoji is a surrogate pair: two QChars, but one counted character.
        at(6, 1).title = ofLength(QStringLiteral("Sonnenschirme \U0001F3D6 und Strandkörbe "), 60);
    }

    void addDescriptionCases()
    {
        at(2, 1).description = QStringLiteral("Alles über unsere Produkte.");
        // Same text as 2,1 in another letter case; both are flagged, each naming the other.
        at(3, 1).description = QStringLiteral("alles über UNSERE Produkte.");
        at(2, 1).problems << problem("beschreibung-doppelt", pagePath(3, 1));
        at(3, 1).problems << problem("beschreibung-doppelt", pagePath(2, 1));

        at(3, 2).description.reset();
        at(3, 2).problems << problem("ohne-beschreibung");
        at(4, 2).description = QString();
        at(4, 2).problems << problem("ohne-beschreibung");

        at(6, 2).description =
            ofLength(QStringLiteral("Eine Beschreibung, die ein Zeichen zu lang ist: "), 161);
        at(6, 2).problems << problem("beschreibung-zu-lang");
        at(7, 1).description = ofLength(
            QStringLiteral("Übergrößen, Maßanfertigungen & Zubehör \U0001F9F5 für Ihr Büro "), 160);
    }

    void addIndexingCases()
    {
        // noindex in the sitemap; as a noindex page it is not asked for a description.
        at(7, 2).noindex = true;
        at(7, 2).description.reset();
        at(7, 2).problems << problem("noindex-in-sitemap");

        // These pages are reachable by links but missing from the sitemap.
        at(8, 2).inSitemap = false;
        at(8, 2).problems << problem("nicht-in-sitemap");
        at(9, 1).inSitemap = false;
        at(9, 1).problems << problem("nicht-in-sitemap");

        // A print version naming its original: the shared title and description are right,
        // and it belongs in no sitemap.
        Page print = at(9, 2);
        print.path = QStringLiteral("/bereich-9/druckversion.html");
        print.canonical = pagePath(9, 2);
        print.inSitemap = false;
        // The print version and its original link to each other, so the crawl reaches it.
        print.links = {pagePath(9, 2)};
        at(9, 2).links << print.path;
        pages << print;

        // This PDF is linked from the start page and listed in the sitemap, so it carries no
        // problem.
        Page pdf{QStringLiteral("/downloads/preisliste.pdf")};
        Page unlisted{QStringLiteral("/downloads/katalog.pdf")};
        unlisted.inSitemap = false;
        unlisted.problems << problem("nicht-in-sitemap");
        // katalog.pdf is reached only through page 2 of section 10 and is left out of the sitemap.
        at(10, 2).links << unlisted.path;
        pages << pdf << unlisted;
    }

    void addLinkCases()
    {
        const QString gone = QStringLiteral("/fehlt/alte-preise.html");
        // Page 9999 of section 10, a number addStructure does not reach at the default page count,
        // so this link is broken.
        const QString neverWas = pagePath(10, 9999);
        at(2, 3).links << gone;
        at(6, 3).links << gone;
        at(10, 1).links << neverWas;
        at(2, 3).problems << problem("kaputter-link", gone);
        at(6, 3).problems << problem("kaputter-link", gone);
        at(10, 1).problems << problem("kaputter-link", neverWas);
        // linkedOnly keys are addresses with no page of ours. generate adds them to paths with
        // these problems, so the broken target itself is reported as kaputt.
        linkedOnly[gone] << problem("kaputt");
        linkedOnly[neverWas] << problem("kaputt");

        const QString moved = QStringLiteral("/alt/start.html");
        const QString renamed = QStringLiteral("/alt/angebote.html");
        // The server answers these from the .umleitungen table. The linking pages carry no
        // problem; the redirecting address carries umleitung with its target.
        redirects[moved] = {301, QStringLiteral("/")};
        redirects[renamed] = {302, sectionPath(4)};
        at(3, 3).links << moved;
        at(4, 3).links << renamed;
        linkedOnly[moved] << problem("umleitung", QStringLiteral("/"));
        linkedOnly[renamed] << problem("umleitung", sectionPath(4));

        // generate writes this file, but robots.txt closes /intern/ to the generic group, so the
        // crawl reports it as gesperrt.
        const QString closed = QStringLiteral("/intern/preise.html");
        at(5, 3).links << closed;
        linkedOnly[closed] << problem("gesperrt");
    }

    // Declared last but set in the initializer list, so it is ready before the constructor body
    // calls the add methods.
    const int m_perSection;
};

QString withScheme(const QString& origin)
{
    QString base =
        origin.contains(QLatin1String("://")) ? origin : QStringLiteral("http://") + origin;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

QString fileOf(const QString& root, const QString& path)
{
    // Folder paths map to an index.html: "/" to <root>/index.html, and "/bereich-3/" to
    // <root>/bereich-3/index.html.
    return root + (path.endsWith(QLatin1Char('/')) ? path + QStringLiteral("index.html") : path);
}

} // namespace

TestSite TestSite::generate(const QString& root, const QString& origin, int pageCount)
{
    const Plan plan(pageCount);
    const QString base = withScheme(origin);
    TestSite site;
    site.redirects = plan.redirects;

    for (const Page& page : plan.pages) {
        // Each PDF gets a minimal body that includes its path, so the two files differ in content.
        const QByteArray bytes = page.path.endsWith(QLatin1String(".pdf"))
                                     ? "%PDF-1.4\n% " + page.path.toUtf8() + "\n%%EOF\n"
                                     : html(page);
        writeFile(fileOf(root, page.path), bytes, written);
        site.paths << page.path;
        if (page.inSitemap)
            site.sitemap << page.path;
        // A page with problems goes into expectedProblems. A page becomes a changeThree candidate
        // only if it has no problems, is untouched by any case, lies in a section and ends in
        // .html, which leaves out the overviews.
        if (!page.problems.isEmpty())
            site.expectedProblems.insert(page.path, page.problems);
        else if (!page.special && page.path.startsWith(QLatin1String("/bereich-")) &&
                 page.path.endsWith(QLatin1String(".html")))
            site.m_unremarkable << page.path;
    }
    // The closed page exists on disk but is not in plan.pages. Its path and its gesperrt problem
    // come in through linkedOnly below.
    writeFile(fileOf(root, QStringLiteral("/intern/preise.html")),
              html({QStringLiteral("/intern/preise.html"), QStringLiteral("Interne Preise"),
                    QStringLiteral("Nur für uns.")}),
              written);
    // Adds the addresses with no page of ours (broken targets, redirects and the closed page) to
    // paths and expectedProblems.
    for (auto it = plan.linkedOnly.cbegin(); it != plan.linkedOnly.cend(); ++it) {
        site.paths << it.key();
        site.expectedProblems.insert(it.key(), it.value());
    }
    // Sorted, as the header promises, so tests can compare against a sorted report.
    for (QStringList& problems : site.expectedProblems)
        problems.sort();
    site.paths.sort();
    site.sitemap.sort();

    QByteArray table;
    // QMap iterates by key, so the lines come out sorted by path: "/alt/angebote.html 302
    // /bereich-4/" before "/alt/start.html 301 /".
    for (auto it = site.redirects.cbegin(); it != site.redirects.cend(); ++it)
        table += it.key().toUtf8() + ' ' + QByteArray::number(it->first) + ' ' +
                 it->second.toUtf8() + '\n';
    writeFile(root + QStringLiteral("/.umleitungen"), table, written);

    // A group for another robot closes everything to it, not to us.
    writeFile(root + QStringLiteral("/robots.txt"),
              "User-agent: Boesewicht\nDisallow: /\n\nUser-agent: *\nDisallow: /intern/\n\n"
              "Sitemap: " +
                  base.toUtf8() + "/sitemap.xml.gz\n",
              written);
    // Each loc is the scheme-qualified origin plus a root-relative path, taken in sorted order.
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n";
    for (const QString& path : std::as_const(site.sitemap))
        xml += "<url><loc>" + base.toUtf8() + path.toUtf8() + "</loc></url>\n";
    xml += "</urlset>\n";
    // Together with the fixed file time and gzip's fixed header, this keeps the sitemap file
    // identical from run to run.
    writeFile(root + QStringLiteral("/sitemap.xml.gz"), gzip(xml), written);
    return site;
}

QStringList TestSite::changeThree(const QString& root) const
{
    // Takes indices 3, size/2 and size - 4 of m_unremarkable, which keeps plan order; at the
    // default page count these are three distinct ordinary section pages.
    const QStringList changed = {m_unremarkable.value(3),
                                 m_unremarkable.value(m_unremarkable.size() / 2),
                                 m_unremarkable.value(m_unremarkable.size() - 4)};
    for (const QString& path : changed) {
        QFile file(fileOf(root, path));
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read " + file.fileName().toStdString());
        QString text = QString::fromUtf8(file.readAll());
        file.close();
        // Only the title element is matched, so the h1 keeps the old title. Both edits change the
        // file's bytes.
        text.replace(QLatin1String("</title>"), QStringLiteral(" (neu)</title>"));
        text.replace(QLatin1String("<p>Inhalt"), QStringLiteral("<p>Überarbeiteter Inhalt"));
        // The later rewritten time moves Last-Modified forward, and the ETag changes with it.
        writeFile(file.fileName(), text.toUtf8(), rewritten);
    }
    return changed;
}

} // namespace pelvaro::test
