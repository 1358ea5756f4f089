// The tip window and the about box, driven by their controls.
#include "app/AboutInfo.h"
#include "app/ui/TAboutBox.h"
#include "app/ui/TTipOfTheDayForm.h"

#include "submit/SubmissionScheduler.h"

#include "ModalDriver.h"
#include "ScriptedUiServices.h"
#include "TestDirs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using pelvaro::app::AboutInfo;
using pelvaro::app::ui::TAboutBox;
using pelvaro::app::ui::TTipDesTages;
using pelvaro::app::ui::TTipOfTheDayForm;
using pelvaro::submit::SubmissionScheduler;
using pelvaro::test::LeftOpen;
using pelvaro::test::ModalDriver;
using pelvaro::test::ModalWait;
using pelvaro::test::onModal;
using pelvaro::test::ScriptedUiServices;
using pelvaro::test::TestDirs;

namespace {

QString tipsPath()
{
    return TestDirs::programDir() + QStringLiteral("/tips.txt");
}

// ASSERT_TRUE here only returns from this helper. The calling test goes on unless it checks for a
// failure itself.
void writeTips(const QByteArray& bytes)
{
    QFile file(tipsPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// EXPECT_TRUE is used because ASSERT_* cannot be used in a function that returns a value. An
// unopened file reads as empty.
QByteArray readTips()
{
    QFile file(tipsPath());
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// Shows the tip window through its holder; `work` gets the window once it is up. Returns
// whether the window came up.
bool showTips(ScriptedUiServices& ui, bool& flag, const std::function<void(QDialog&)>& work)
{
    // The driver is armed before Execute, because Execute blocks until the window closes.
    // optional() lets the same helper serve the tests where no window comes up.
    const ModalDriver driver =
        onModal<QDialog>(work, ModalWait().leftOpen(LeftOpen::Failure).optional());
    // flag goes in as the check box's initial state and comes out as the state the window left it
    // in.
    TTipDesTages(tipsPath()).Execute(ui, flag, nullptr);
    return driver.seen();
}

QString tipText(QDialog& form)
{
    // The label is assumed to exist; a window without a "Tip" label would dereference null here.
    return form.findChild<QLabel*>(QStringLiteral("Tip"))->text();
}

void click(QDialog& form, const char* name)
{
    form.findChild<QPushButton*>(QLatin1String(name))->click();
}

} // namespace

TEST(TipWindow, NextAndOkRotateTheFileAndOnlyOkCloses)
{
    ScriptedUiServices ui;
    // Three tips with CRLF line ends. The rotation is checked against these bytes below.
    writeTips("A\r\nB\r\nC\r\n");
    bool flag = true;
    QStringList shown;
    EXPECT_TRUE(showTips(ui, flag, [&](QDialog& form) {
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Tip des Tages"));
        EXPECT_FALSE(form.windowFlags().testFlag(Qt::WindowCloseButtonHint));
        auto* box = form.findChild<QCheckBox*>(QStringLiteral("ShowOnStartup"));
        EXPECT_TRUE(box->isChecked());
        shown << tipText(form);
        click(form, "NextButton");
        shown << tipText(form);
        // Neither Escape nor a close request ends the showing.
        QTest::keyClick(&form, Qt::Key_Escape);
        form.close();
        EXPECT_TRUE(form.isVisible());
        box->setChecked(false);
        click(form, "OkButton");
        EXPECT_FALSE(form.isVisible());
    }));
    EXPECT_EQ(shown, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_FALSE(flag) << "the check box's state is taken over";
    // A then B were shown, and OK moves the shown tips behind the rest. "A, B, C" therefore
    // becomes "C, A, B", still with CRLF line ends.
    EXPECT_EQ(readTips(), QByteArray("C\r\nA\r\nB\r\n"));
    // A successful showing sends no message through the UI services.
    EXPECT_TRUE(ui.shown().empty());
}

TEST(TipWindow, AFileThatCannotBeReadOpensNoWindowAndChangesNothing)
{
    ScriptedUiServices ui;
    // The result of remove is ignored, so the test works whether or not an earlier test left the
    // file behind.
    QFile::remove(tipsPath());
    bool flag = true;
    EXPECT_FALSE(showTips(ui, flag, [](QDialog&) {}));
    EXPECT_TRUE(flag);
    ASSERT_EQ(ui.shown().size(), 1u);
    EXPECT_EQ(ui.shown().back().text, pelvaro::app::TipsFile::missingText(tipsPath()));
}

TEST(TipWindow, AFileThatCannotBeWrittenOnOkIsReportedAndTheFlagIsTakenOver)
{
    ScriptedUiServices ui;
    writeTips("A\r\nB\r\n");
    bool flag = true;
    EXPECT_TRUE(showTips(ui, flag, [](QDialog& form) {
        // A folder takes the file's place while the window is open, which stops root as well.
        ASSERT_TRUE(QFile::remove(tipsPath()));
        ASSERT_TRUE(QDir().mkpath(tipsPath() + QStringLiteral("/inhalt")));
        form.findChild<QCheckBox*>(QStringLiteral("ShowOnStartup"))->setChecked(false);
        click(form, "OkButton");
        EXPECT_FALSE(form.isVisible()) << "the failure is reported, the window still closes";
    }));
    EXPECT_FALSE(flag);
    ASSERT_EQ(ui.shown().size(), 1u);
    EXPECT_EQ(ui.shown().front().kind, ScriptedUiServices::Shown::Kind::GeneralError);
    EXPECT_TRUE(ui.shown().front().text.startsWith(
        pelvaro::app::TipsFile::unwritableText(tipsPath(), QString())));
    EXPECT_TRUE(QFileInfo(tipsPath() + QStringLiteral("/inhalt")).isDir());
    // The folder is removed again, so later tests can write the tips file.
    QDir(tipsPath()).removeRecursively();
}

TEST(TipWindow, EmptyFileOpensNoWindowAndTheFlagStays)
{
    ScriptedUiServices ui;
    // A file holding only empty lines counts as empty: no window opens, flag keeps false, and the
    // bytes stay as they were.
    writeTips("\r\n\r\n");
    bool flag = false;
    EXPECT_FALSE(showTips(ui, flag, [](QDialog&) {}));
    EXPECT_FALSE(flag);
    ASSERT_EQ(ui.shown().size(), 1u);
    EXPECT_EQ(ui.shown().front().text, pelvaro::app::TipsFile::emptyText(tipsPath()));
    EXPECT_EQ(readTips(), QByteArray("\r\n\r\n"));
}

TEST(AboutBox, VersionsLinksAndSupportKeys)
{
    ScriptedUiServices ui;
    // The second argument appears in the label as the database version. With an empty string, as
    // in the next test, the label shows 2.9.
    TAboutBox box(ui, QStringLiteral("3.0"));
    box.show();
    EXPECT_EQ(box.windowTitle(), QStringLiteral("Info"));
    auto* versions = box.findChild<QLabel*>(QStringLiteral("LabelVersionen"));
    ASSERT_NE(versions, nullptr);
    EXPECT_EQ(versions->text(), QStringLiteral("Programmversion: 1.6.1    Datenbankversion: 3.0"));
    EXPECT_EQ(versions->x(), AboutInfo::centredLeft(box.width(), versions->width()));

    // Emitting the signal stands in for a click. The address goes to the UI services and is
    // recorded in openedUrls instead of being opened.
    emit box.findChild<QLabel*>(QStringLiteral("LinkForum"))
        ->linkActivated(AboutInfo::forumAddress());
    ASSERT_EQ(ui.openedUrls().size(), 1u);
    EXPECT_EQ(ui.openedUrls().back(), QUrl(AboutInfo::forumAddress()));

    // The default referring page is shared, static state. It is saved before Ctrl+F1 switches it
    // and put back afterwards, so other tests see the usual value.
    const QString before = SubmissionScheduler::defaultReferringPage();
    QTest::keyClick(&box, Qt::Key_F1, Qt::ControlModifier);
    EXPECT_EQ(SubmissionScheduler::defaultReferringPage(), AboutInfo::alternativeReferringPage());
    SubmissionScheduler::setDefaultReferringPage(before);

    QTest::keyClick(&box, Qt::Key_F2, Qt::ControlModifier);
    ASSERT_FALSE(ui.shown().empty());
    EXPECT_EQ(ui.shown().back().text, QStringLiteral("1.6.1c"));

    // Plain F1 asks for help with context 8, which the UI services record.
    QTest::keyClick(&box, Qt::Key_F1);
    EXPECT_EQ(ui.shown().back().helpContext, 8);
}

TEST(AboutBox, SupportKeysReachTheBoxThroughTheFocusedControl)
{
    ScriptedUiServices ui;
    TAboutBox box(ui, QString());
    box.show();
    EXPECT_EQ(box.findChild<QLabel*>(QStringLiteral("LabelVersionen"))->text(),
              QStringLiteral("Programmversion: 1.6.1    Datenbankversion: 2.9"));
    auto* ok = box.findChild<QPushButton*>(QStringLiteral("OkButton"));
    ASSERT_NE(ok, nullptr);
    // The keys are sent to the focused OK button, so they only work if they reach the box through
    // it.
    ok->setFocus();

    const QString before = SubmissionScheduler::defaultReferringPage();
    ASSERT_NE(before, AboutInfo::alternativeReferringPage());
    QTest::keyClick(ok, Qt::Key_F1, Qt::ControlModifier);
    const QString after = SubmissionScheduler::defaultReferringPage();
    // The page is restored right after reading it, before any further check.
    SubmissionScheduler::setDefaultReferringPage(before);
    EXPECT_EQ(after, AboutInfo::alternativeReferringPage());

    QTest::keyClick(ok, Qt::Key_F2, Qt::ControlModifier);
    ASSERT_EQ(ui.shown().size(), 1u);
    EXPECT_EQ(ui.shown().front().text, QStringLiteral("1.6.1c"));
    // The box is still visible, so neither key triggered the OK button.
    EXPECT_TRUE(box.isVisible()) << "the keys do not press the focused button";

    // The other links open their addresses through the door as well.
    for (const char* name : {"LinkWebSite", "LinkSupport"}) {
        auto* link = box.findChild<QLabel*>(QLatin1String(name));
        ASSERT_NE(link, nullptr) << name;
        // The address is the text between the first pair of double quotes in the label, which is
        // the link target.
        const QString address = link->text().section(QLatin1Char('"'), 1, 1);
        emit link->linkActivated(address);
    }
    // Both addresses, in the order the links were activated.
    EXPECT_EQ(ui.openedUrls(), (std::vector<QUrl>{QUrl(AboutInfo::webSiteAddress()),
                                                  QUrl(AboutInfo::supportMailAddress())}));
}

TEST(PictureWindows, TipWindowAndAboutBoxComeUpShown)
{
    ScriptedUiServices ui;
    // showForPicture returns the window already shown, with the first tip in its label.
    const auto tip = TTipOfTheDayForm::showForPicture(
        ui, {QStringLiteral("Erster Tip"), QStringLiteral("Zweiter Tip")});
    EXPECT_TRUE(tip->isVisible());
    EXPECT_EQ(tip->findChild<QLabel*>(QStringLiteral("Tip"))->text(), QStringLiteral("Erster Tip"));
    const auto about = TAboutBox::showForPicture(ui, QString());
    EXPECT_TRUE(about->isVisible());
    EXPECT_TRUE(ui.shown().empty());
}
