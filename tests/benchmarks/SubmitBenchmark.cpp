// Figures for a whole submission run: every sample service selected, the demo farm
// answering through the proxy after a fixed delay, 24 workers. Ten runs in one process
// show whether memory grows. Run: build/dev/tests/bench_submit [delay-ms]
#include "FilledSite.h"
#include "base/UiServices.h"
#include "catalogue/TDataModule1.h"
#include "catalogue/store/CatalogueDatabase.h"
#include "cli/CliModule.h"
#include "cli/ConsoleUiServices.h"
#include "cli/DemoServer.h"
#include "site/SiteRecord.h"
#include "submit/RequestPreparation.h"
#include "submit/SubmissionScheduler.h"
#include "submit/TEineEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <cmath>
#include <cstdio>
#include <memory>
#include <sys/resource.h>

using namespace pelvaro;

namespace {

// Resident memory in kB from the VmRSS line of /proc/self/status; mid(6) skips the key. Returns -1
// if the file cannot be opened or has no such line.
long rssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// User plus system CPU time of the whole process, worker threads included, in seconds.
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

using pelvaro::test::filledRecord;

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    // Reply delay of the demo farm in milliseconds, 100 unless given.
    const int delay = argc > 1 ? std::atoi(argv[1]) : 100;
    QString out, err;
    QTextStream outStream(&out), errStream(&err);
    cli::ConsoleUiServices ui(outStream, errStream);

    QTemporaryDir dir;
    const QString data = dir.path() + QStringLiteral("/daten");
    QDir().mkpath(data);
    QDir().mkpath(dir.path() + QStringLiteral("/HTML"));
    const QString catalogue = catalogue::store::CatalogueDatabase::filePath(data);
    QFile::copy(
        catalogue::store::CatalogueDatabase::filePath(QStringLiteral(PELVARO_BINARY_DIR "/daten")),
        catalogue);
    // The copied catalogue is made readable and writable for its owner only.
    QFile::setPermissions(catalogue, QFile::ReadOwner | QFile::WriteOwner);

    // The farm packs its update archive with the archive module, beside the program.
    cli::CliModule::setFolder(QStringLiteral(PELVARO_BINARY_DIR));
    cli::DemoServer farm;
    QString error;
    if (!farm.listen(0, delay, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    catalogue::TDataModule1 module(ui);
    if (!module.open(data, QString()))
        return 1;
    const site::SiteRecord record = filledRecord();

    std::printf("run  requests  wall_s  ideal_s  over_%%  cpu_s  rss_kB\n");
    // Ten runs in one process; rss_kB rising from run to run shows memory growth.
    for (int run = 1; run <= 10; ++run) {
        module.AllesAuswaehlen();
        auto sendList = std::make_unique<submit::SendList>();
        submit::SendList& list = *sendList;
        QStringList success, failures;
        submit::RequestPreparation(module, ui, record, dir.path() + QStringLiteral("/HTML"))
            .DatenZumSendenVorbereiten(list, failures);
        submit::SubmissionScheduler::Settings settings;
        settings.threadCount = 24;
        // The proxy address uses the port the farm reports after listening.
        settings.connection.proxyHost = QStringLiteral("127.0.0.1:%1").arg(farm.port());
        // A new scheduler per run, destroyed at the end of each loop pass together with its event
        // loop.
        submit::SubmissionScheduler scheduler(ui, list, success, failures, settings);
        QEventLoop loop;
        QObject::connect(&scheduler, &submit::SubmissionScheduler::runEnded, &loop,
                         &QEventLoop::quit);
        scheduler.FormActivate();
        // CPU and wall time are taken just around the run, after FormActivate, so the preparation
        // is not counted.
        const double cpuBefore = cpuSeconds();
        QElapsedTimer clock;
        clock.start();
        scheduler.StartenButtonClick();
        // If the run already ended inside StartenButtonClick, runEnded has fired and the loop
        // would wait for nothing; otherwise the loop runs until it fires.
        if (!scheduler.finished())
            loop.exec();
        const double wall = clock.nsecsElapsed() / 1e9;
        const double cpu = cpuSeconds() - cpuBefore;
        scheduler.FormClose();
        // Best possible time: 24 requests at once, each taking the delay. With 453 requests and
        // 100 ms, ceil(18.875) = 19 rounds, 1.9 s.
        const double ideal = std::ceil(list.count / 24.0) * delay / 1000.0;
        std::printf("%3d  %8d  %6.3f  %7.3f  %6.1f  %5.3f  %6ld\n", run, list.count, wall, ideal,
                    (wall / ideal - 1) * 100, cpu, rssKb());
        std::fflush(stdout);
        // The console text is cleared so it does not pile up over the runs.
        out.clear();
    }
    return 0;
}
