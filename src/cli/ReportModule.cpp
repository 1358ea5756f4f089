/*
 * Forwards every call to a single CliModule that is created on the first call of any of them;
 * setFolder goes to CliModule directly.
 */
#include "cli/ReportModule.h"

#include "cli/CliModule.h"
#include "cli/CliReports.h"

namespace pelvaro::cli {

namespace {

CliModule& module()
{
    static CliModule m(QStringLiteral("pelvaro-cli-reports.so"),
                       QStringLiteral("Das Berichtsmodul"),
                       QStringLiteral("Ohne es schreibt und liest pelvaro-cli keine Berichte."),
                       PELVARO_CLI_REPORTS_VERSION_ENTRY, PELVARO_CLI_REPORTS_ENTRY);
    return m;
}

} // namespace

QString ReportModule::fileName()
{
    return module().fileName();
}

QStringList ReportModule::folders()
{
    return module().folders();
}

CliReports* ReportModule::reports()
{
    const QFunctionPointer entry = module().entry();
    // The entry point is cast to the reports function type and called; no entry means nullptr,
    // with problem() saying why.
    return entry ? reinterpret_cast<PelvaroCliReportsEntry>(entry)() : nullptr;
}

QString ReportModule::problem()
{
    return module().problem();
}

void ReportModule::setFolder(const QString& folder)
{
    CliModule::setFolder(folder);
}

} // namespace pelvaro::cli
