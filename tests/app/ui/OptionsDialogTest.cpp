/*
 * Drives the program-options dialog through its static OpenSettings entry point, against a
 * SettingsStore loaded from a test settings file. Each test writes an INI file with load() and
 * opens the dialog with openSettings(). That call installs a modal handler that stores the shown
 * dialog in `dialog` and runs the test's steps against it. The test then checks the return value,
 * the store's settings and a fresh reload of the file. ScriptedUiServices counts beeps and
 * collects messages and help requests, which the thread-count and help tests inspect.
 */
#include "app/ui/TEinstellungenDialog.h"

#include "app/ProgramOptions.h"
#include "base/SettingsStore.h"

#include "ModalDriver.h"
#include "ScriptedUiServices.h"
#include "TestDirs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using pelvaro::app::ProgramOptions;
using pelvaro::app::ui::TEinstellungenDialog;
using pelvaro::base::Settings;
using pelvaro::base::SettingsStore;
using pelvaro::test::LeftOpen;
using pelvaro::test::ModalDriver;
using pelvaro::test::ModalWait;
using pelvaro::test::onModal;
using pelvaro::test::ScriptedUiServices;
using pelvaro::test::TestDirs;

namespace {

// Shorthand for UTF-8 literals, needed for the umlauts in the expected captions.
QString s(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Builds an [Optionen] section from the given thread text, proxy choice, host and port, with the
// other keys fixed. The thread count is raw text, so out-of-range values such as "99" can be
// written.
QByteArray iniWith(const QByteArray& threads, int choice, const QByteArray& host,
                   const QByteArray& port)
{
    return "[Optionen]\nIDGlobAnzThreads=" + threads + "\nIDGlobProxy=" + host +
           "\nIDGlobProxyPort=" + port + "\nIDProxyVorauswahl=" + QByteArray::number(choice) +
           "\nIDBerichtUeberschreiben=0\nIDTDT=1\nIDNSDV=\n";
}

class OptionsDialogTest : public testing::Test
{
protected:
    // Starts the program's settings from this file, as start-up does.
    void load(const QByteArray& ini)
    {
        // Creates the settings folder first, since QFile cannot create a file in a missing folder.
        // Truncate removes anything left by an earlier iteration.
        QDir().mkpath(QFileInfo(TestDirs::settingsFile()).absolutePath());
        QFile file(TestDirs::settingsFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(ini);
        file.close();
        ASSERT_TRUE(store.LoadSettings());
    }

    // Gives empty bytes when the file cannot be opened, so the comparison still works without a
    // file.
    static QByteArray fileBytes()
    {
        QFile file(TestDirs::settingsFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The settings as a later start (or a run reading the file) would find them.
    static Settings reloaded()
    {
        // A separate store on the same file shows what was actually written, not what the test's
        // store holds in memory.
        SettingsStore fresh(TestDirs::settingsFile());
        EXPECT_TRUE(fresh.LoadSettings());
        return fresh.settings();
    }

    // Returns null, with a non-fatal failure naming the control, when no dialog is open or the
    // name is not found.
    template <typename T> T* control(const char* name)
    {
        T* found = dialog ? dialog->findChild<T*>(QString::fromLatin1(name)) : nullptr;
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QLineEdit* threads() { return control<QLineEdit>("EditAnzThreads"); }
    QLineEdit* host() { return control<QLineEdit>("EditProxy"); }
    QLineEdit* port() { return control<QLineEdit>("EditProxyPort"); }
    QRadioButton* radio(const char* name) { return control<QRadioButton>(name); }
    // QAbstractButton covers push buttons, check boxes and radio buttons alike.
    void click(const char* name) { control<QAbstractButton>(name)->click(); }

    // Leaves the thread-count field for another control. The window system need not have
    // made the dialog active, so the field is told it lost the focus when it had none.
    void leaveThreads(QWidget* next)
    {
        const bool hadFocus = threads()->hasFocus();
        next->setFocus(Qt::TabFocusReason);
        // When the field did have focus, setFocus alone already delivers the FocusOut, and sending
        // another would run the leave check twice.
        if (!hadFocus) {
            QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
            QCoreApplication::sendEvent(threads(), &out);
        }
    }

    // Runs the menu command and lets work() operate the dialog it shows. Whatever work()
    // did, the dialog must not stay open.
    bool openSettings(const std::function<void()>& work)
    {
        // The handler stores the shown dialog in the fixture, so control() can find its children
        // while work() runs.
        const ModalDriver driver = onModal<TEinstellungenDialog>(
            [&](TEinstellungenDialog& shown) {
                dialog = &shown;
                work();
            },
            ModalWait().leftOpen(LeftOpen::Closed));
        // OpenSettings returns only after the dialog has closed. In these tests it yields true
        // after OK and false after Cancel, closing or Escape.
        const bool taken = TEinstellungenDialog::OpenSettings(ui, store);
        EXPECT_TRUE(driver.seen());
        // Cleared so that control() returns null afterwards, rather than using a dialog that no
        // longer exists.
        dialog = nullptr;
        return taken;
    }

    ScriptedUiServices ui;
    // Bound to the same file that load() writes and reloaded() reads.
    SettingsStore store{TestDirs::settingsFile()};
    TEinstellungenDialog* dialog = nullptr;
};

TEST_F(OptionsDialogTest, ShowsItsCaptionsAndOpensTheHelp)
{
    load(iniWith("5", 1, "", ""));
    openSettings([&] {
        EXPECT_EQ(dialog->windowTitle(), s("Programmoptionen"));
        EXPECT_EQ(control<QCheckBox>("CheckBoxBerichtUeberschreiben")->text(),
                  s("Proto&kolle ohne Rückfrage überschreiben"));
        EXPECT_EQ(radio("RadioButtonOHNEProxy")->text(), s("Ohne"));
        EXPECT_EQ(radio("RadioButtonAOL")->text(), s("AOL"));
        EXPECT_EQ(radio("RadioButtonTOnline")->text(), s("T-Online"));
        EXPECT_EQ(radio("RadioButtonAndere")->text(), s("Andere"));
        QStringList labels;
        // Collects only labels that have a buddy, as "buddyName=text". Sorting makes the creation
        // order irrelevant, and exactly three such labels must exist.
        for (const QLabel* label : dialog->findChildren<QLabel*>())
            if (label->buddy())
                labels << label->buddy()->objectName() + QLatin1Char('=') + label->text();
        labels.sort();
        EXPECT_EQ(labels, (QStringList{s("EditAnzThreads=&Maximale Anzahl Threads (1 - 24):"),
                                       s("EditProxy=Pro&xy:"), s("EditProxyPort=Proxy-&Port:")}));
        EXPECT_EQ(control<QPushButton>("OkButton")->text(), s("&OK"));
        EXPECT_EQ(control<QPushButton>("CancelButton")->text(), s("&Abbrechen"));
        // The help button makes one help request carrying the options help context, and nothing
        // else is shown.
        click("HelpButton");
    });
    ASSERT_EQ(ui.shown().size(), 1u);
    EXPECT_EQ(ui.shown()[0].kind, ScriptedUiServices::Shown::Kind::Help);
    EXPECT_EQ(ui.shown()[0].helpContext, ProgramOptions::HelpContext);
}

TEST_F(OptionsDialogTest, OkWritesTheEntriesIntoTheStoreAndItsFile)
{
    // Choice 4 loads as the "Andere" option, with host and port filled in and enabled.
    load(iniWith("12", 4, "cache.intern", "3128"));
    const bool taken = openSettings([&] {
        EXPECT_EQ(threads()->text(), s("12"));
        EXPECT_TRUE(radio("RadioButtonAndere")->isChecked());
        EXPECT_TRUE(host()->isEnabled() && port()->isEnabled());
        EXPECT_EQ(host()->text(), s("cache.intern"));
        EXPECT_EQ(port()->text(), s("3128"));
        EXPECT_FALSE(control<QCheckBox>("CheckBoxBerichtUeberschreiben")->isChecked());

        // Typing over the selection replaces "12" with "9" through the keystroke checks, unlike
        // the setText calls used for the proxy fields.
        threads()->selectAll();
        QTest::keyClicks(threads(), s("9"));
        host()->setText(s("proxy.firma.example"));
        port()->setText(s("8080"));
        click("CheckBoxBerichtUeberschreiben");
        click("OkButton");
    });
    EXPECT_TRUE(taken);
    // The store a run reads its workers and proxy from, and the file a later start reads.
    for (const Settings& settings : {store.settings(), reloaded()}) {
        EXPECT_EQ(settings.threadCount, 9);
        EXPECT_EQ(settings.proxyChoice, ProgramOptions::OtherProxy);
        EXPECT_EQ(settings.proxyHost, s("proxy.firma.example"));
        EXPECT_EQ(settings.proxyPort, s("8080"));
        EXPECT_TRUE(settings.overwriteReport);
        EXPECT_TRUE(settings.showTips) << "what the dialog does not edit stays";
    }
}

TEST_F(OptionsDialogTest, PresetChoicesShowClosedEditsAndKeepTheirPreset)
{
    // Choice 2 loads as the AOL preset, and the stored host and port are not shown in the closed
    // edits.
    load(iniWith("5", 2, "proxy.aol.example", "80"));
    const bool taken = openSettings([&] {
        EXPECT_TRUE(radio("RadioButtonAOL")->isChecked());
        EXPECT_EQ(host()->text(), QString());
        EXPECT_EQ(port()->text(), QString());
        EXPECT_FALSE(host()->isEnabled() || port()->isEnabled());
        const QColor normal = QApplication::palette(host()).color(QPalette::Active, QPalette::Base);
        // Disabled edits get a base colour different from the application's normal one, and both
        // edits share it.
        EXPECT_NE(host()->palette().color(QPalette::Base), normal);
        EXPECT_EQ(port()->palette().color(QPalette::Base), host()->palette().color(QPalette::Base));

        // "Andere" opens the edits and takes the user there; going away and back keeps
        // what was typed.
        click("RadioButtonAndere");
        EXPECT_TRUE(host()->isEnabled() && port()->isEnabled());
        EXPECT_EQ(host()->palette().color(QPalette::Base), normal);
        EXPECT_EQ(dialog->focusWidget(), host());
        host()->setText(s("cache.intern"));
        port()->setText(s("3128"));
        click("RadioButtonOHNEProxy");
        EXPECT_FALSE(radio("RadioButtonAndere")->isChecked());
        EXPECT_FALSE(host()->isEnabled());
        EXPECT_EQ(host()->text(), s("cache.intern"));
        click("RadioButtonAndere");
        EXPECT_EQ(port()->text(), s("3128"));

        // Choosing AOL before OK stores the AOL preset host with port 80, not the typed
        // cache.intern and 3128.
        click("RadioButtonAOL");
        click("OkButton");
    });
    EXPECT_TRUE(taken);
    const Settings settings = reloaded();
    EXPECT_EQ(settings.proxyChoice, ProgramOptions::AolProxy);
    EXPECT_EQ(settings.proxyHost, ProgramOptions::aolProxyHost());
    EXPECT_EQ(settings.proxyPort, s("80"));
}

// The keystroke rules and the leave check as the user meets them, and the way out of a
// count the dialog cannot accept.
TEST_F(OptionsDialogTest, ThreadCountTakesOnlyCountsFromOneTo24)
{
    load(iniWith("5", 1, "", ""));
    const bool taken = openSettings([&] {
        QLineEdit* field = threads();
        field->clear();
        // The 5 of "25" is refused with one beep, since 25 exceeds 24.
        QTest::keyClicks(field, s("25"));
        EXPECT_EQ(field->text(), s("2"));
        EXPECT_EQ(ui.beeps(), 1);
        field->clear();
        // A leading '0', the 'x' and the space are each refused, three beeps bringing the total to
        // 4, and only "1" remains.
        QTest::keyClicks(field, s("0x 1"));
        EXPECT_EQ(field->text(), s("1"));
        EXPECT_EQ(ui.beeps(), 4);
        // After "1", the '2' gives 12; the '3' would give 123 and is refused with the fifth beep.
        QTest::keyClicks(field, s("23"));
        EXPECT_EQ(field->text(), s("12"));
        EXPECT_EQ(ui.beeps(), 5);
        QTest::keyClick(field, Qt::Key_Backspace);
        EXPECT_EQ(field->text(), s("1"));

        // Over a selection anything passes; leaving with 0 beeps, empties and stays.
        field->selectAll();
        // With the whole text selected, the keystroke check lets "0" through. The leave check then
        // refuses it: it beeps, empties the field and keeps the focus there.
        QTest::keyClicks(field, s("0"));
        EXPECT_EQ(field->text(), s("0"));
        leaveThreads(control<QCheckBox>("CheckBoxBerichtUeberschreiben"));
        EXPECT_EQ(field->text(), QString());
        EXPECT_EQ(ui.beeps(), 6);
        EXPECT_EQ(dialog->focusWidget(), field);

        // Enter in the field reaches OK without the leave check: no count, no OK, and a box
        // that says which counts are taken.
        QTest::keyClick(field, Qt::Key_Return);
        // Return on an empty field: OK refuses with a beep and the range message, and the dialog
        // stays open.
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(ui.beeps(), 7);
        EXPECT_EQ(ui.messageTexts(),
                  QStringList{s("Bitte geben Sie unter \"Maximale Anzahl Threads\" eine ganze "
                                "Zahl von 1 bis 24 ein.")});
        // A 0 typed over a selection and confirmed with Return is caught by OK's own check, which
        // empties the field, beeps and returns the focus to it.
        field->setText(s("12"));
        field->selectAll();
        QTest::keyClicks(field, s("0"));
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(field->text(), QString());
        EXPECT_EQ(ui.beeps(), 8);
        EXPECT_EQ(dialog->focusWidget(), field);

        QTest::keyClicks(field, s("7"));
        QTest::keyClick(field, Qt::Key_Return);
        // 7 lies in range, so Return closes the dialog and 7 is written to the file.
        EXPECT_FALSE(dialog->isVisible());
    });
    EXPECT_TRUE(taken);
    EXPECT_EQ(reloaded().threadCount, 7);
    // The range message appears once for each of the two refused OKs; the leave check beeps
    // without a message.
    EXPECT_EQ(ui.messageTexts().size(), 2) << "once per refused OK";
}

// A hand-edited file's count is shown as a count the dialog accepts, and OK writes that.
TEST_F(OptionsDialogTest, AnUnsoundStoredCountBecomesASoundOne)
{
    // The stored 99 is above the range and appears as the upper bound 24, which OK writes back.
    load(iniWith("99", 1, "", ""));
    EXPECT_TRUE(openSettings([&] {
        EXPECT_EQ(threads()->text(), s("24"));
        click("OkButton");
    }));
    EXPECT_EQ(reloaded().threadCount, 24);
}

TEST_F(OptionsDialogTest, CancelAndClosingChangeNothing)
{
    const QByteArray ini = iniWith("12", 4, "cache.intern", "3128");
    // Three ways out without OK: the Cancel button, closing the window, and Escape pressed in the
    // thread field.
    const std::function<void()> ways[] = {
        [this] { click("CancelButton"); },
        [this] { dialog->close(); },
        [this] { QTest::keyClick(threads(), Qt::Key_Escape); },
    };
    for (size_t i = 0; i < std::size(ways); ++i) {
        SCOPED_TRACE(i);
        // Each way starts from a freshly written file, so changes left by one iteration cannot
        // affect the next.
        load(ini);
        const Settings before = store.settings();
        const QByteArray bytesBefore = fileBytes();
        const bool taken = openSettings([&] {
            threads()->selectAll();
            QTest::keyClicks(threads(), s("3"));
            host()->setText(s("anderer.example"));
            click("RadioButtonTOnline");
            click("CheckBoxBerichtUeberschreiben");
            // All edits made before leaving must be discarded: the store must equal its state
            // before opening, and the file bytes must be unchanged.
            ways[i]();
            EXPECT_FALSE(dialog->isVisible());
        });
        EXPECT_FALSE(taken);
        EXPECT_EQ(store.settings(), before);
        EXPECT_EQ(fileBytes(), bytesBefore);
    }
}

} // namespace
