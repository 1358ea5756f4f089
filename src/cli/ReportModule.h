#pragma once

#include <QString>
#include <QStringList>

namespace pelvaro::cli {

class CliReports;

// pelvaro-cli-reports.so, the commands' side that lays out text (CliReports), found and
// loaded as a CliModule.
class ReportModule
{
public:
    static QString fileName();
    // The module's reports; nullptr when it is missing, cannot be loaded or belongs to another
    // version of the program, and problem() says why, in German.
    static CliReports* reports();
    static QString problem();
    // The folders looked in, in their order.
    static QStringList folders();
    // Looks only in this folder (for every module), for a program that is not where the
    // modules are (a test); before the first reports().
    static void setFolder(const QString& folder);
};

} // namespace pelvaro::cli
