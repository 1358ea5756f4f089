// Writes the generated test site for the crawl figures: bench_site_writer FOLDER ORIGIN PAGES.
// crawl_figures.sh serves it with nginx and times pelvaro-cli over it.
#include "TestSite.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    QTextStream err(stderr);
    if (arguments.size() != 4) {
        err << "bench_site_writer FOLDER ORIGIN PAGES\n";
        return 1;
    }
    const pelvaro::test::TestSite site = pelvaro::test::TestSite::generate(
        arguments.at(1), arguments.at(2), arguments.at(3).toInt());
    QTextStream(stdout) << site.paths.size() << " Adressen\n";
    return 0;
}
