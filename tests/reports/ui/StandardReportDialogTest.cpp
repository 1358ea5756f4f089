/*
 * Tests for the standard report dialog, which lists successful and failed submissions in one list.
 * Both tests share the one-row fixtures successes and failures. The first builds a preview and
 * checks the captions, column widths and row texts, how choosing another view reorders the
 * columns, and the help context. The second opens the dialog modally through execute with two
 * scripted print answers, a Cancel and then a PDF file. It checks that the cancelled print wrote
 * nothing, that both print dialogs got the same caption and job name, and the PDF's text line by
 * line, including the registered URL and the page footer.
 */
#include "reports/ui/TStandardBerichtForm.h"

#include "ModalDriver.h"
#include "QtPrinters.h"
#include "ScriptedUiServices.h"
#include "TestDirs.h"

#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QProcess>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

using pelvaro::base::PrintChoice;
using pelvaro::reports::StandardReport;
using pelvaro::reports::ui::TStandardBerichtForm;
using pelvaro::submit::ResultRow;
using pelvaro::test::LeftOpen;
using pelvaro::test::ModalDriver;
using pelvaro::test::ModalWait;
using pelvaro::test::onModal;
using pelvaro::test::ScriptedUiServices;
using pelvaro::test::TestDirs;

namespace {

// One row each; only the failure carries a URL in its fourth field, and the list shows just the
// first three.
const std::vector<ResultRow> successes{
    {QStringLiteral("Fundfalke"), QStringLiteral("200"), QStringLiteral("OK"), {}}};
const std::vector<ResultRow> failures{{QStringLiteral("Dixie"), QStringLiteral("0"),
                                       QStringLiteral("Timeout"),
                                       QStringLiteral("http://dixie.example/add.cgi")}};

// What the list shows: its captions and widths, then each row's texts.
QStringList shown(const QTreeWidget& list)
{
    // Header cells read "caption width", e.g. "Suchdienst 134"; header and row cells are joined
    // with " | ", so a column order or width change shows in one string.
    QStringList lines;
    QStringList header;
    for (int c = 0; c < list.columnCount(); ++c)
        header << QStringLiteral("%1 %2").arg(list.headerItem()->text(c)).arg(list.columnWidth(c));
    lines << header.join(QStringLiteral(" | "));
    for (int r = 0; r < list.topLevelItemCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < list.columnCount(); ++c)
            cells << list.topLevelItem(r)->text(c);
        lines << cells.join(QStringLiteral(" | "));
    }
    return lines;
}

QPushButton* button(QWidget* window, const char* name)
{
    // Looks the button up by object name; a missing one is reported with that name.
    auto* b = window->findChild<QPushButton*>(QLatin1String(name));
    EXPECT_NE(b, nullptr) << name;
    return b;
}

} // namespace

TEST(StandardReportDialog, ShowsBothListsAndSwitchesTheColumnOrder)
{
    ScriptedUiServices ui;
    const auto form =
        TStandardBerichtForm::preview(ui, successes, failures, StandardReport::View::Dienst);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Standardbericht"));
    EXPECT_EQ(form->size(), QSize(540, 378));
    auto* list = form->findChild<QTreeWidget*>(QStringLiteral("xxOvcDataReportAlles"));
    auto* views = form->findChild<QComboBox*>(QStringLiteral("ViewComboBox"));
    ASSERT_TRUE(list && views);
    EXPECT_EQ(views->currentText(), QStringLiteral("Dienst"));
    EXPECT_EQ(shown(*list),
              (QStringList{QStringLiteral("Suchdienst 134 | Statuscode 189 | Meldung 144"),
                           QStringLiteral("Fundfalke | 200 | OK"),
                           QStringLiteral("Dixie | 0 | Timeout")}));

    // Choosing "Statuscode" puts that column first and switches the view; the columns then all
    // have width 50.
    views->setCurrentIndex(views->findText(QStringLiteral("Statuscode")));
    EXPECT_EQ(form->view(), StandardReport::View::Statuscode);
    EXPECT_EQ(shown(*list),
              (QStringList{QStringLiteral("Statuscode 50 | Suchdienst 50 | Meldung 50"),
                           QStringLiteral("200 | Fundfalke | OK"),
                           QStringLiteral("0 | Dixie | Timeout")}));

    button(form.get(), "HelpButton")->click();
    // Only the help request was shown; showing the dialog here opened nothing else.
    ASSERT_EQ(ui.shown().size(), 1u);
    EXPECT_EQ(ui.shown().front().kind, ScriptedUiServices::Shown::Kind::Help);
    EXPECT_EQ(ui.shown().front().helpContext, 174);
}

// From the status page: the dialog opens modally, "Drucken" asks with its own caption and
// prints the list in the view it shows to the file chosen in the print dialog; Cancel prints
// nothing.
TEST(StandardReportDialog, PrintsTheCurrentViewThroughThePrintDialog)
{
    ScriptedUiServices ui;
    const QString pdf = TestDirs::root() + QStringLiteral("/standard.pdf");
    QFile::remove(pdf);
    // Print answers are used in order: the first click on "Drucken" gets Cancel, the second the
    // PDF file.
    ui.answerPrint(std::nullopt);
    PrintChoice toFile;
    toFile.outputFile = pdf;
    ui.answerPrint(toFile);
    // Starts true so the test only passes if the check after the cancelled print sets it to false.
    bool cancelPrinted = true;
    // Never leave the test hanging on a window it did not expect.
    const ModalDriver driver = onModal(
        [&](QWidget& shown) {
            QWidget* report = &shown;
            ASSERT_EQ(report->objectName(), QStringLiteral("TStandardBerichtForm"));
            auto* views = report->findChild<QComboBox*>(QStringLiteral("ViewComboBox"));
            views->setCurrentIndex(views->findText(QStringLiteral("Statuscode")));
            button(report, "PrintButton")->click();
            // Checked before the second click, which is the one that writes the file.
            cancelPrinted = QFile::exists(pdf);
            button(report, "PrintButton")->click();
            button(report, "CloseButton")->click();
        },
        ModalWait().leftOpen(LeftOpen::Closed));
    // The URL and the date given here appear in the PDF's second line, the date written as
    // day.month.year.
    TStandardBerichtForm::execute(
        ui, successes, failures, nullptr,
        {QStringLiteral("http://www.muster.example/"), QDate(2026, 12, 10)});

    EXPECT_FALSE(cancelPrinted);
    ASSERT_EQ(ui.shown().size(), 2u);
    for (const ScriptedUiServices::Shown& dialog : ui.shown()) {
        EXPECT_EQ(dialog.kind, ScriptedUiServices::Shown::Kind::PrintDialog);
        EXPECT_EQ(dialog.title, QStringLiteral("Standardbericht drucken"));
        EXPECT_EQ(dialog.printRequest.jobName, QStringLiteral("Standardbericht"));
    }
    // A non-empty file shows the second print wrote something before its text is read.
    ASSERT_TRUE(QFileInfo(pdf).size() > 0);
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    QStringList lines;
    // Blank lines are dropped and runs of spaces collapsed, so the laid-out columns compare as
    // single-spaced text over all pages at once.
    for (const QString& line :
         QString::fromUtf8(text.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (!line.simplified().isEmpty())
            lines << line.simplified();
    // The columns come in the Statuscode view chosen before printing, and "Seite 1 von 1" shows
    // the two rows fit one page.
    EXPECT_EQ(lines,
              (QStringList{QStringLiteral("Standardbericht"),
                           QStringLiteral("Registrierte URL: http://www.muster.example/ "
                                          "Anmeldung vom 10.12.2026"),
                           QStringLiteral("Statuscode Suchdienst Meldung"),
                           QStringLiteral("200 Fundfalke OK"), QStringLiteral("0 Dixie Timeout"),
                           QStringLiteral("Seite 1 von 1")}));
}
