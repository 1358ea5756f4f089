// Writes the generated test site for the crawl figures:
//   bench_site_writer FOLDER ORIGIN PAGES [KB]
// KB pads every page to about that size with ordinary paragraphs, as real pages weigh more
// than the generator's bare ones. crawl_figures.sh serves it with nginx and times
// pelvaro-cli over it.
#include "TestSite.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QTextStream>

namespace {

void pad(const QString& folder, int kilobytes)
{
    QByteArray paragraphs;
    const QByteArray sentence = "Frisches Obst aus der Region, täglich geerntet und sorgfältig "
                                "verpackt, kommt bei uns ohne Umwege zu Ihnen nach Hause. ";
    while (paragraphs.size() < kilobytes * 1024)
        paragraphs += "<p>" + sentence.repeated(4) + "</p>\n";
    QDirIterator pages(folder, {QStringLiteral("*.html")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (pages.hasNext()) {
        QFile file(pages.next());
        if (!file.open(QIODevice::ReadWrite))
            continue;
        QByteArray html = file.readAll();
        const qsizetype end = html.lastIndexOf("</body>");
        html.insert(end < 0 ? html.size() : end, paragraphs);
        file.seek(0);
        file.write(html);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    QTextStream err(stderr);
    if (arguments.size() != 4 && arguments.size() != 5) {
        err << "bench_site_writer FOLDER ORIGIN PAGES [KB]\n";
        return 1;
    }
    const pelvaro::test::TestSite site = pelvaro::test::TestSite::generate(
        arguments.at(1), arguments.at(2), arguments.at(3).toInt());
    if (arguments.size() == 5)
        pad(arguments.at(1), arguments.at(4).toInt());
    QTextStream(stdout) << site.paths.size() << " Adressen\n";
    return 0;
}
