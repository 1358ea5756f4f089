// pelvaro-cli-reports.so: the reports of the command line, loaded by ReportModule.
#include "cli/CliModule.h"
#include "cli/CliReports.h"

#include "reports/StandardReport.h"
#include "reports/StatusReport.h"
#include "reports/rtf/RtfCodec.h"

#include <QFont>
#include <QGuiApplication>
#include <QTextDocument>

namespace {

// The module's implementation of CliReports; the entry defined at the bottom of the file creates
// one instance as a function-local static and returns its address.
class Reports final : public pelvaro::cli::CliReports
{
public:
    std::unique_ptr<QCoreApplication> makeApplication(int& argc, char** argv) override
    {
        // argc is taken by reference because QGuiApplication keeps a reference to it and may
        // remove the arguments it consumes.
        return std::make_unique<QGuiApplication>(argc, argv);
    }

    bool hasFonts() const override
    {
        // False when the running application object is a plain QCoreApplication, which is the case
        // for commands that did not build theirs through makeApplication.
        return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    }

    QByteArray statusReportRtf(pelvaro::base::UiServices& ui, const QStringList& successLines,
                               const QStringList& failureLines,
                               const pelvaro::site::SiteRecord& site,
                               const pelvaro::submit::SubmissionRun::Clock& today) override
    {
        QTextDocument report;
        // The font is set before generate() fills the document, so the generated text lays out in
        // it.
        report.setDefaultFont(QFont(QStringLiteral("Arial"), 8)); // the report window's font
        pelvaro::reports::StatusReport::generate(ui, report, successLines, failureLines, site,
                                                 today);
        // The document exists only for this call; the returned RTF bytes are the whole result.
        return pelvaro::reports::rtf::writeRtf(report);
    }

    QByteArray standardReportPdf(const std::vector<pelvaro::submit::ResultRow>& successes,
                                 const std::vector<pelvaro::submit::ResultRow>& failures,
                                 const QString& siteAddress, const QDate& runDate) override
    {
        using pelvaro::reports::StandardReport;
        return StandardReport::pdf(StandardReport::rows(successes, failures),
                                   StandardReport::View::Dienst, {siteAddress, runDate});
    }

    QString rtfParagraphText(const QByteArray& rtf) override
    {
        QTextDocument document;
        // readRtf fills the local document, which paragraphText then reads back as plain text.
        pelvaro::reports::rtf::readRtf(rtf, document);
        return pelvaro::reports::rtf::paragraphText(document);
    }
};

} // namespace

// Defines pelvaroCliReportsVersion and pelvaroCliReports, the two names CliReports.h gives for the
// program to resolve.
PELVARO_CLI_MODULE_ENTRIES(pelvaroCliReports, pelvaro::cli::CliReports, Reports)
