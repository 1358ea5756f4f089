#include "cli/ReportModule.h"

#include "base/AppInfo.h"
#include "cli/CliReports.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <memory>

namespace pelvaro::cli {

namespace {

struct State
{
    bool tried = false;
    CliReports* reports = nullptr;
    QString problem;
    QString folder; // set by setFolder()
    std::unique_ptr<QLibrary> library;
};

State& state()
{
    static State s;
    return s;
}

QString programFolder()
{
    // Works before the application object exists: main() asks for the module to make it.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

QString missing()
{
    return QStringLiteral("Das Berichtsmodul %1 fehlt (gesucht in: %2). Ohne es schreibt und "
                          "liest pelvaro-cli keine Berichte. So beheben Sie den Fehler: "
                          "Installieren Sie Pelvaro! erneut.")
        .arg(ReportModule::fileName(), ReportModule::folders().join(QStringLiteral(", ")));
}

void load(State& s)
{
    QString path;
    for (const QString& folder : ReportModule::folders()) {
        const QString candidate = folder + QLatin1Char('/') + ReportModule::fileName();
        if (QFileInfo(candidate).isFile()) {
            path = candidate;
            break;
        }
    }
    if (path.isEmpty()) {
        s.problem = missing();
        return;
    }
    s.library = std::make_unique<QLibrary>(path);
    if (!s.library->load()) {
        s.problem = QStringLiteral("Das Berichtsmodul %1 kann nicht geladen werden (%2). So "
                                   "beheben Sie den Fehler: Installieren Sie Pelvaro! erneut.")
                        .arg(path, s.library->errorString());
        return;
    }
    const auto version = reinterpret_cast<PelvaroCliReportsVersionEntry>(
        s.library->resolve(PELVARO_CLI_REPORTS_VERSION_ENTRY));
    const auto entry =
        reinterpret_cast<PelvaroCliReportsEntry>(s.library->resolve(PELVARO_CLI_REPORTS_ENTRY));
    // Its classes must be laid out as ours: only the module of the same version will do.
    const QString found = version ? QString::fromUtf8(version()) : QString();
    if (!entry || found != base::AppInfo::version()) {
        s.problem =
            QStringLiteral("Das Berichtsmodul %1 gehört nicht zu dieser Version %2 von "
                           "pelvaro-cli%3. So beheben Sie den Fehler: Installieren Sie "
                           "Pelvaro! erneut.")
                .arg(path, base::AppInfo::version(),
                     found.isEmpty() ? QString()
                                     : QStringLiteral(" (es ist von Version %1)").arg(found));
        return;
    }
    s.reports = entry();
}

} // namespace

QString ReportModule::fileName()
{
    return QStringLiteral("pelvaro-cli-reports.so");
}

QStringList ReportModule::folders()
{
    const State& s = state();
    if (!s.folder.isEmpty())
        return {s.folder};
    const QString program = programFolder();
    return {program, QDir::cleanPath(program + QStringLiteral("/" PELVARO_REPORT_MODULE_FROM_BIN))};
}

CliReports* ReportModule::reports()
{
    State& s = state();
    if (!s.tried) {
        s.tried = true;
        load(s);
    }
    return s.reports;
}

QString ReportModule::problem()
{
    reports();
    return state().problem;
}

void ReportModule::setFolder(const QString& folder)
{
    state().folder = folder;
}

} // namespace pelvaro::cli
