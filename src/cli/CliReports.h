#pragma once

// The side of pelvaro-cli that lays out text: the reports of "submit" and "report text". It
// needs QtGui and the fonts, which cost every other command start-up time and memory, so it
// lives in a module of its own (pelvaro-cli-reports.so) that only these commands load
// (ReportModule). This header is all the two share: Qt Core types and the program's plain
// records, nothing of QtGui.

#include "submit/SubmissionRun.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QCoreApplication;

namespace pelvaro::base {
class UiServices;
}
namespace pelvaro::site {
struct SiteRecord;
}

namespace pelvaro::cli {

class CliReports
{
public:
    virtual ~CliReports() = default;

    // The application object of a command that lays out text: one with fonts.
    virtual std::unique_ptr<QCoreApplication> makeApplication(int& argc, char** argv) = 0;
    // Whether the running application object has the fonts.
    virtual bool hasFonts() const = 0;

    // The status report of a run ("Anmeldungsprotokoll") as RTF, in the report window's font.
    virtual QByteArray statusReportRtf(base::UiServices& ui, const QStringList& successLines,
                                       const QStringList& failureLines,
                                       const site::SiteRecord& site,
                                       const submit::SubmissionRun::Clock& today) = 0;
    // The standard report of a run in the view "Dienst" as PDF.
    virtual QByteArray standardReportPdf(const std::vector<submit::ResultRow>& successes,
                                         const std::vector<submit::ResultRow>& failures,
                                         const QString& siteAddress, const QDate& runDate) = 0;
    // The paragraphs of an RTF file, one a line.
    virtual QString rtfParagraphText(const QByteArray& rtf) = 0;
};

} // namespace pelvaro::cli

// The module's two entry points (CliModule), looked up by these names: the program version it
// was built for, and its reports (owned by the module, alive until the process ends).
#define PELVARO_CLI_REPORTS_VERSION_ENTRY "pelvaroCliReportsVersion"
#define PELVARO_CLI_REPORTS_ENTRY "pelvaroCliReports"
using PelvaroCliReportsEntry = pelvaro::cli::CliReports* (*)();
