/*
 * Tests the updater's dialogs and the update menu flow against a local scripted HTTP server and
 * scripted UI services. Window tests build a dialog directly, find its children by object name and
 * drive it with simulated clicks and keys. Flow tests call UpdateMenu::updateProgram and use a
 * modal driver that acts on the modal window that opens once its wait condition holds. The checks
 * cover texts, sizes, cancellation, leftover files, open connections and whether an override
 * cursor is left set.
 */
#include "ModalDriver.h"
#include "ScriptedUiServices.h"
#include "TestDirs.h"
#include "TestHttpServer.h"
#include "base/SettingsStore.h"
#include "updates/TWebFileInfo.h"
#include "updates/TransferJob.h"
#include "updates/UpdateSequence.h"
#include "updates/ui/TWebDlProgress.h"
#include "updates/ui/TWebInfoFileWindow.h"
#include "updates/ui/TWebWaitWindow.h"
#include "updates/ui/UpdateMenu.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QtTest>

#include <gtest/gtest.h>

using namespace pelvaro;
using namespace pelvaro::updates;
using namespace pelvaro::updates::ui;
using base::MessageAnswer;
using test::ScriptedAnswer;
using test::ScriptedUiServices;
using test::TestDirs;
using test::TestHttpServer;

namespace {

// Finds a descendant of type T by object name. A null window yields null, and a miss records a
// non-fatal failure naming the object while the test continues with null.
template <typename T> T* child(QWidget* window, const char* name)
{
    T* found = window ? window->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Returns the label's text, or an empty string when the label is missing, so a comparison fails
// instead of dereferencing null.
QString text(QWidget* window, const char* label)
{
    QLabel* l = child<QLabel>(window, label);
    return l ? l->text() : QString();
}

TEST(ProgressWindow, ShowsBytesAgainstTheSizeAndOnlyMovesForward)
{
    TWebDlProgress window(QStringLiteral("Neue Version wird heruntergeladen"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Fortschritt"));
    EXPECT_EQ(window.size(), QSize(272, 123));
    EXPECT_EQ(text(&window, "lblDownloading"), QStringLiteral("Neue Version wird heruntergeladen"));
    EXPECT_EQ(child<QPushButton>(&window, "btnCancel")->text(), QStringLiteral("&Abbrechen"));
    QProgressBar* bar = child<QProgressBar>(&window, "pbarProgress");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 100);

    // 1,234,567 of 2,469,134 is exactly half, so the bar reads 50; the label groups digits with
    // commas.
    window.setProgress(1'234'567, 2'469'134);
    EXPECT_EQ(bar->value(), 50);
    EXPECT_EQ(text(&window, "lblProgress"),
              QStringLiteral("1,234,567 von 2,469,134 Bytes empfangen."));
    // A lower count than the last one leaves the bar at 50, so progress never moves back.
    window.setProgress(1000, 2'469'134);
    EXPECT_EQ(bar->value(), 50);
    // A server that names no size: bytes only, the bar stays.
    window.setProgress(3'000'000, -1);
    EXPECT_EQ(bar->value(), 50);
    EXPECT_EQ(text(&window, "lblProgress"), QStringLiteral("3,000,000 Bytes empfangen."));

    // After Cancel, later updates change neither bar nor label, even a complete 2,469,134 of
    // 2,469,134.
    QTest::mouseClick(child<QPushButton>(&window, "btnCancel"), Qt::LeftButton);
    EXPECT_TRUE(window.cancelled());
    window.setProgress(2'469'134, 2'469'134);
    EXPECT_EQ(bar->value(), 50);
    EXPECT_EQ(text(&window, "lblProgress"), QStringLiteral("3,000,000 Bytes empfangen."));
}

TEST(ProgressWindow, CancelEndsAHangingDownloadAtOnceAndKeepsNoFile)
{
    TestHttpServer server;
    // The headers claim 1000 bytes, but only 400 are sent and the connection is then held open, so
    // the download stalls midway.
    server.script("/p.deb",
                  ScriptedAnswer::neverAnswer("HTTP/1.0 200 OK\r\nContent-Length: 1000\r\n\r\n" +
                                              QByteArray(400, 'p')));
    const QString target = TestDirs::root() + QStringLiteral("/p.deb");
    submit::ExchangeRequest request;
    request.url = server.url(QStringLiteral("/p.deb"));
    request.idleTimeLimit = 0;
    {
        // The inner scope destroys the job and the window before the checks below, so connections
        // and files are examined after both are gone.
        const std::unique_ptr<TransferJob> job = TransferJob::toFile(request, target);
        job->start();
        TWebDlProgress window(QStringLiteral("Neue Version wird heruntergeladen"));
        QString shown;
        int bar = -1;
        // The driver acts only once the label reports all 400 sent bytes, so the bar it records is
        // 400 of 1000, which is 40.
        const test::ModalDriver driver = test::onModal(
            [&](QWidget& w) {
                shown = text(&w, "lblProgress");
                bar = child<QProgressBar>(&w, "pbarProgress")->value();
                QTest::mouseClick(child<QPushButton>(&w, "btnCancel"), Qt::LeftButton);
            },
            test::ModalWait().when([](QWidget& w) {
                return text(&w, "lblProgress") == QStringLiteral("400 von 1,000 Bytes empfangen.");
            }));
        // Cancel makes the modal run return Rejected, marks the job as cancel-requested and hides
        // the window.
        EXPECT_EQ(window.run(*job), QDialog::Rejected);
        EXPECT_EQ(bar, 40);
        EXPECT_TRUE(job->cancelRequested());
        EXPECT_FALSE(window.isVisible());
    }
    EXPECT_TRUE(server.waitForNoConnections(std::chrono::seconds(10)));
    // With the p.deb* pattern and hidden files included, any partial file named after the target
    // also counts as a leftover.
    EXPECT_EQ(
        QDir(TestDirs::root()).entryList({QStringLiteral("p.deb*")}, QDir::Files | QDir::Hidden),
        QStringList());
}

// Each test gets a fresh server, scripted UI, settings store on the test settings file, and a
// parent widget for the dialogs.
class UpdateMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Settings are loaded first so that the update server and idle limit set next are the
        // values updateProgram reads.
        ASSERT_TRUE(settings.LoadSettings());
        settings.settings().updateServer = server.url(QString());
        settings.settings().idleTimeLimit = 0;
    }

    TestHttpServer server;
    ScriptedUiServices ui;
    base::SettingsStore settings{TestDirs::settingsFile()};
    QWidget parent;
};

// Each value is one way to dismiss the wait window, and each runs as its own test instance.
enum class WaitCancel
{
    Escape,
    Button,
    Close
};

class WaitWindowCancel : public UpdateMenuTest, public ::testing::WithParamInterface<WaitCancel>
{
};

TEST_P(WaitWindowCancel, EndsAFetchThatNeverAnswers)
{
    // The version page request is accepted but never answered, so the wait window stays up.
    server.script("/kelmora/pv.html", ScriptedAnswer::neverAnswer());
    QString title;
    QString label;
    QSize size;
    // The driver fires once the server holds a connection, meaning the fetch is in flight, and
    // records the window's title, label and size before dismissing it.
    const test::ModalDriver driver = test::onModal(
        [&](QWidget& w) {
            title = w.windowTitle();
            label = text(&w, "TextLabel");
            size = w.size();
            switch (GetParam()) {
            case WaitCancel::Escape:
                QTest::keyClick(&w, Qt::Key_Escape);
                break;
            case WaitCancel::Button:
                QTest::mouseClick(child<QPushButton>(&w, "CancelButton"), Qt::LeftButton);
                break;
            case WaitCancel::Close:
                w.close();
                break;
            }
        },
        test::ModalWait().when([this](QWidget&) { return server.openConnections() > 0; }));
    // All three dismissals must give the same result: Nothing, one fetch-failed message naming
    // user cancellation, no connection left open and no override cursor.
    EXPECT_EQ(UpdateMenu::updateProgram(ui, settings, &parent), UpdateOutcome::Nothing);
    EXPECT_EQ(title, QStringLiteral("Bitte warten ..."));
    EXPECT_EQ(label, QStringLiteral("Suche nach neuer Version ..."));
    EXPECT_EQ(size, QSize(240, 100));
    EXPECT_EQ(ui.messageTexts(), QStringList{UpdateSequence::fetchFailedText(
                                     QStringLiteral("Vom Benutzer abgebrochen"))});
    EXPECT_TRUE(server.waitForNoConnections(std::chrono::seconds(10)));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Ways, WaitWindowCancel,
                         ::testing::Values(WaitCancel::Escape, WaitCancel::Button,
                                           WaitCancel::Close));

TEST_F(UpdateMenuTest, AProgramUpdateRunsThroughItsWindowsToTheEnd)
{
    // A 2 MiB package (2,097,152 bytes) is served at the URL that the version page names.
    const QByteArray package(2 * 1024 * 1024, 'd');
    server.script("/files/pelvaro_1.7.0.deb", ScriptedAnswer::ok(package));
    server.script("/kelmora/pv.html",
                  ScriptedAnswer::ok(
                      "<META HTTP-EQUIV=\"version\" CONTENT=\"1.7.0\">\n"
                      "<META HTTP-EQUIV=\"url\" CONTENT=\"" +
                      server.url(QStringLiteral("/files/pelvaro_1.7.0.deb")).toUtf8() + "\">\n"));
    const QString target = TestDirs::root() + QStringLiteral("/pelvaro_1.7.0.deb");
    // The queued answers are Yes, then the save path for the file prompt, then Yes again; the run
    // then opens the saved file as a local URL and ends with EndProgram.
    ui.answer(MessageAnswer::Yes);
    ui.answerFile(target);
    ui.answer(MessageAnswer::Yes);
    // The wait and progress windows close themselves when their transfer ends.
    EXPECT_EQ(UpdateMenu::updateProgram(ui, settings, &parent), UpdateOutcome::EndProgram);
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), package);
    ASSERT_EQ(ui.openedUrls().size(), 1u);
    EXPECT_EQ(ui.openedUrls().front(), QUrl::fromLocalFile(target));
    // No modal window may remain open after the flow finishes.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(UpdateMenuTest, ADateOfAnotherFormReachesTheGeneralErrorDisplay)
{
    // The datum value uses dashes, and the expected outcome is a general error quoting the value
    // as not a valid date.
    server.script("/kelmora/pv.html",
                  ScriptedAnswer::ok("<META HTTP-EQUIV=\"version\" CONTENT=\"1.7.0\">\n"
                                     "<META HTTP-EQUIV=\"datum\" CONTENT=\"2026-12-07\">\n"));
    EXPECT_EQ(UpdateMenu::updateProgram(ui, settings, &parent), UpdateOutcome::Nothing);
    ASSERT_FALSE(ui.shown().empty());
    EXPECT_EQ(ui.shown().back().kind, ScriptedUiServices::Shown::Kind::GeneralError);
    EXPECT_EQ(ui.messageTexts(),
              QStringList{QStringLiteral("\"2026-12-07\" ist kein gültiges Datum.")});
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(InfoFileWindow, FourFifthsOfTheScreenWithTheMemoAndTheButtonInPlace)
{
    TWebInfoFileWindow window(QStringLiteral("Zeile 1\nZeile 2"));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Info-Datei"));
    // The size uses integer arithmetic; a 1920x1080 screen gives a 1536x864 window.
    EXPECT_EQ(window.size(), QSize(screen.width() * 4 / 5, screen.height() * 4 / 5));
    window.show();
    QPlainTextEdit* memo = child<QPlainTextEdit>(&window, "InfoText");
    QPushButton* ok = child<QPushButton>(&window, "OkButton");
    ASSERT_TRUE(memo && ok);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("Zeile 1\nZeile 2"));
    EXPECT_TRUE(memo->isReadOnly());
    // The memo sits 10 pixels in from the top left and is 25 narrower and 80 shorter than the
    // window; at 1536x864 it is 1511x784.
    EXPECT_EQ(memo->geometry(), QRect(10, 10, window.width() - 25, window.height() - 80));
    // The 68x22 button is centered horizontally, 56 pixels above the bottom; at 1536x864 its
    // top-left corner is at 734,808.
    EXPECT_EQ(ok->geometry(), QRect((window.width() - 68) / 2, window.height() - 56, 68, 22));
    EXPECT_EQ(ok->text(), QStringLiteral("&Ok"));
    // Clicking Ok accepts the dialog and hides it.
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_FALSE(window.isVisible());
}

TEST(UpdateWindows, PicturesShowARepresentativeState)
{
    // The ForPicture factories return windows that are already shown with fixed sample content;
    // 5,347,328 of 12,582,912 is about 42.5 percent, and the bar shows 42.
    const std::unique_ptr<TWebDlProgress> progress = TWebDlProgress::ForPicture();
    EXPECT_TRUE(progress->isVisible());
    EXPECT_EQ(text(progress.get(), "lblProgress"),
              QStringLiteral("5,347,328 von 12,582,912 Bytes empfangen."));
    EXPECT_EQ(child<QProgressBar>(progress.get(), "pbarProgress")->value(), 42);
    const std::unique_ptr<TWebWaitWindow> wait = TWebWaitWindow::ForPicture();
    EXPECT_TRUE(wait->isVisible());
    EXPECT_EQ(text(wait.get(), "TextLabel"), QStringLiteral("Suche nach neuer Version ..."));
    const std::unique_ptr<TWebInfoFileWindow> info = TWebInfoFileWindow::ForPicture();
    EXPECT_TRUE(info->isVisible());
    EXPECT_FALSE(child<QPlainTextEdit>(info.get(), "InfoText")->toPlainText().isEmpty());
}

} // namespace
