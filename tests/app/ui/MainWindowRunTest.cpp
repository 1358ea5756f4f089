// A run from the window, as a user does it: services selected, "Anmeldung starten", Start in
// the scheduler window against a real local server, and the outcome on the status page.
#include "app/ui/THauptFormular.h"

#include "base/DayNumber.h"
#include "base/SettingsStore.h"
#include "catalogue/TDataModule1.h"
#include "catalogue/ui/CatalogueListPanel.h"
#include "site/SiteDocument.h"
#include "site/ui/KeywordsDialog.h"
#include "site/ui/SiteDescriptionPage.h"
#include "submit/SubmissionScheduler.h"
#include "submit/TEineEngine.h"
#include "submit/ui/TThreadForm.h"
#include "updates/CatalogueArchive.h"

#include "CatalogueFixture.h"
#include "FilledSite.h"
#include "ModalDriver.h"
#include "ScriptedUiServices.h"
#include "TestDirs.h"
#include "TestHttpServer.h"
#include "TestTlsServer.h"
#include "TestWaits.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace std::chrono_literals;
using pelvaro::app::ui::THauptFormular;
using pelvaro::base::MessageAnswer;
using pelvaro::catalogue::TDataModule1;
using pelvaro::submit::ui::TThreadForm;
using pelvaro::test::engine;
using pelvaro::test::LeftOpen;
using pelvaro::test::ModalDriver;
using pelvaro::test::ModalWait;
using pelvaro::test::onModal;
using pelvaro::test::ScriptedAnswer;
using pelvaro::test::ScriptedUiServices;
using pelvaro::test::TestDirs;
using pelvaro::test::TestHttpServer;
using pelvaro::test::TestTlsServer;

namespace {

// Fixture for the window tests. Members are destroyed in reverse order, so the scripted UI
// services and the server outlive the window and the catalogue that use them. SetUp must run in
// the order shown: the catalogue is written first, then opened, then attached to the window.
class MainWindowRunTest : public ::testing::Test
{
protected:
    // Alpha answers, Beta is not found, Gamma hangs; Delta takes manual submission only.
    void SetUp() override
    {
        // Alpha's address answers with a plain success page, so its run counts as a success.
        server.script("/alpha", ScriptedAnswer::ok("Danke"));
        // Beta gets a 404 status line and no extra headers; the failure list shows this 404 as its
        // code.
        server.script("/beta", ScriptedAnswer::status("HTTP/1.0 404 Not Found", {}));
        // Gamma's request is never answered. Tests that need a run to reach its end script /gamma
        // again before starting, and a later script for the same path takes its place.
        server.script("/gamma", ScriptedAnswer::neverAnswer());
        // Builds a selected engine row whose Action points at this test's server. The path may
        // carry a query; the failure list is expected to show the address without it.
        const auto service = [this](int nr, const QString& name, const char* path) {
            return engine(nr, name,
                          {{QStringLiteral("Action"), server.url(QLatin1String(path))},
                           {QStringLiteral("Ausgewaehlt"), true}});
        };
        // Each of the three automatic services, numbered 1 to 3, gets one field row: field 1 of
        // the site record is sent under the name "titel". Delta has no field row.
        std::vector<QVariantMap> fields;
        for (int nr = 1; nr <= 3; ++nr)
            fields.push_back({{QStringLiteral("FelderID"), nr},
                              {QStringLiteral("EngineID"), nr},
                              {QStringLiteral("FeldNrInVindrel"), 1},
                              {QStringLiteral("FeldNameInEngine"), QStringLiteral("titel")}});
        // The catalogue lives below the program directory, the same one later handed to the window
        // as its run context.
        const QString data = TestDirs::programDir() + QStringLiteral("/daten");
        // Four engines and no category rows. Delta is selected but marked NurManuell, so every
        // test starts with three automatic services and one manual one selected.
        pelvaro::test::createCatalogue(
            data,
            {service(1, QStringLiteral("Alpha"), "/alpha?x=1"),
             service(2, QStringLiteral("Beta"), "/beta?y=2"),
             service(3, QStringLiteral("Gamma"), "/gamma"),
             engine(4, QStringLiteral("Delta"),
                    {{QStringLiteral("NurManuell"), true}, {QStringLiteral("Ausgewaehlt"), true}})},
            {}, fields);
        // The module reports through the scripted UI services, so its messages and questions go
        // through the same answer queue the tests fill.
        module = std::make_unique<TDataModule1>(ui);
        // A fatal failure here ends SetUp, and gtest then skips the test body.
        ASSERT_TRUE(module->open(data, QStringLiteral("x")));
        settings = std::make_unique<pelvaro::base::SettingsStore>(TestDirs::settingsFile());
        // Every test starts from the default settings, whatever an earlier test left in the
        // settings file.
        settings->settings() = pelvaro::base::Settings::defaults();
        // Five workers is the starting value; the first test lowers it to 2 through the options
        // dialog and checks that the scheduler window shows the new count.
        settings->settings().threadCount = 5;
        // The answers directory must exist before the window is given it as the run context.
        QDir().mkpath(answers());
        // The window is built on the same settings file the store uses, so a value saved by the
        // window can be read back through a new store.
        window = std::make_unique<THauptFormular>(ui, TestDirs::settingsFile());
        window->attachCatalogue(*module);
        // Runs started from the window use this store, program directory and answers directory.
        window->setRunContext(settings.get(), TestDirs::programDir(), answers());
        window->show();
        // Shown and active, so focus checks through QApplication::focusWidget and simulated clicks
        // reach the window.
        QApplication::setActiveWindow(window.get());
    }

    void TearDown() override
    {
        // The window goes first because it was attached to the module and must not outlive it.
        window.reset();
        module.reset();
    }

    // The answers directory, under the program directory.
    static QString answers() { return TestDirs::programDir() + QStringLiteral("/HTML"); }

    // Puts a complete site record into both the document and the site page, so the check for empty
    // fields lets the run through.
    void fillSite()
    {
        const pelvaro::site::SiteRecord record = pelvaro::test::filledRecord();
        window->document().record() = record;
        window->sitePage().showRecord(record);
    }

    // Clicks "Anmeldung starten"; work() gets the scheduler window once it is up.
    void submit(const std::function<void(TThreadForm&)>& work)
    {
        // Every run in these tests is started from page 3.
        window->pageControl()->setCurrentIndex(3);
        // The driver must be set up before trigger(), because the scheduler window is modal:
        // work() runs while trigger() is still executing, and seen() is read only after it
        // returns.
        const ModalDriver driver =
            onModal<TThreadForm>(work, ModalWait().leftOpen(LeftOpen::Failure));
        window->findChild<QAction*>(QStringLiteral("SubmitBtn"))->trigger();
        // seen() stays false when a check stopped the run before the scheduler window opened.
        EXPECT_TRUE(driver.seen());
    }

    // Collects one column's text from every top-level row of the named tree, in the tree's order.
    // Callers sort the list where the order of finished services isn't fixed.
    QStringList column(const char* view, int column) const
    {
        QStringList texts;
        auto* tree = window->findChild<QTreeWidget*>(QLatin1String(view));
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            texts << tree->topLevelItem(i)->text(column);
        return texts;
    }

    TestHttpServer server;
    ScriptedUiServices ui;
    std::unique_ptr<TDataModule1> module;
    std::unique_ptr<pelvaro::base::SettingsStore> settings;
    std::unique_ptr<THauptFormular> window;
};

} // namespace

// Gamma answers in this test, so all three automatic services finish and the run ends without an
// abort.
TEST_F(MainWindowRunTest, ARunToItsEndShowsItsOutcomeOnTheStatusPage)
{
    server.script("/gamma", ScriptedAnswer::ok("Auch gut"));
    fillSite();
    // Two workers, set in "Optionen": the next run uses them.
    const ModalDriver options = onModal([](QWidget& dialog) {
        auto* threads = dialog.findChild<QLineEdit*>(QStringLiteral("EditAnzThreads"));
        ASSERT_NE(threads, nullptr);
        threads->setText(QStringLiteral("2"));
        dialog.findChild<QPushButton*>(QStringLiteral("OkButton"))->click();
    });
    // The options dialog is modal, so the driver above has run and closed it by the time trigger()
    // returns.
    window->findChild<QAction*>(QStringLiteral("ActionOptionen"))->trigger();
    EXPECT_EQ(settings->settings().threadCount, 2);
    // The scheduler window's first panel must show the count just set, not the five written in
    // SetUp.
    submit([&](TThreadForm& form) {
        EXPECT_EQ(form.findChild<QLabel*>(TThreadForm::panelName(0))->text(),
                  QStringLiteral("Aktivierte Threads: 2"))
            << "the worker count of the settings";
        auto* start = form.findChild<QPushButton*>(QStringLiteral("StartenButton"));
        start->click();
        // A disabled Start button is taken to mean the run has finished; the wait gives up after
        // 60 seconds.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !start->isEnabled(); }, 60000));
        form.findChild<QPushButton*>(QStringLiteral("SchliessenButton"))->click();
    });

    // Exactly two messages came up: the connection reminder before sending, and the notice at the
    // end of the transfer.
    EXPECT_EQ(ui.messageTexts(),
              (QStringList{QStringLiteral("Bitte stellen Sie jetzt sicher, daß eine Verbindung "
                                          "zum Internet besteht! Falls noch keine Verbindung "
                                          "besteht, sollten Sie diese jetzt herstellen und erst "
                                          "dann auf OK klicken."),
                           QStringLiteral("Die Übertragung ist abgeschlossen!")}));
    // After the run the window switches to page 5, the status page.
    EXPECT_EQ(window->pageControl()->currentIndex(), 5);
    EXPECT_EQ(window->statusText(), QStringLiteral("Wählen Sie einen Bericht."));
    // The order of the successes depends on which worker finished first, so the list is sorted
    // before it is compared.
    QStringList succeeded = column("OvcDataReportViewErfolgreich", 0);
    succeeded.sort();
    EXPECT_EQ(succeeded, (QStringList{QStringLiteral("Alpha"), QStringLiteral("Gamma")}));
    // Beta's row has its name in column 0 and its HTTP code in column 1.
    EXPECT_EQ(column("OvcDataReportViewFehlgeschlagen", 0), QStringList{QStringLiteral("Beta")});
    EXPECT_EQ(column("OvcDataReportViewFehlgeschlagen", 1), QStringList{QStringLiteral("404")});
    EXPECT_EQ(column("OvcDataReportViewFehlgeschlagen", 3),
              QStringList{server.url(QStringLiteral("/beta"))})
        << "the address without its query";
    // Once there are results, the status report can be opened.
    EXPECT_TRUE(window->findChild<QAction*>(QStringLiteral("BtnRTFBericht"))->isEnabled());

    // The successes carry today's date; the sent services are no longer selected, the manual
    // one still is.
    const double today = pelvaro::base::DayNumber::fromDate(QDate::currentDate());
    // Maps each service name to its last-registered day number.
    std::map<QString, QVariant> dates;
    for (const auto& row :
         module->readRowsMatching({QStringLiteral("Name"), QStringLiteral("ZuletztRegistriert")}))
        dates[row.values.at(0).toString()] = row.values.at(1);
    EXPECT_EQ(dates[QStringLiteral("Alpha")].toDouble(), today);
    EXPECT_EQ(dates[QStringLiteral("Gamma")].toDouble(), today);
    // Beta was never accepted, so its date is either missing or null.
    EXPECT_FALSE(dates[QStringLiteral("Beta")].isValid() &&
                 !dates[QStringLiteral("Beta")].isNull());
    // The counters are compared as one value after the run.
    EXPECT_EQ(module->counters(), (pelvaro::catalogue::SelectionCounters{3, 1, 0, 1}));

    // A double-click on the failure opens the address it went to.
    auto* failures =
        window->findChild<QTreeWidget*>(QStringLiteral("OvcDataReportViewFehlgeschlagen"));
    // The row is made current before the double-click. The click point is the row's centre in
    // viewport coordinates, which is why the viewport receives the click.
    failures->setCurrentItem(failures->topLevelItem(0));
    QTest::mouseDClick(failures->viewport(), Qt::LeftButton, {},
                       failures->visualItemRect(failures->topLevelItem(0)).center());
    // The UI services record the opened address, so exactly one entry means one open request for
    // the failed row.
    ASSERT_EQ(ui.openedUrls().size(), 1u);
    EXPECT_EQ(ui.openedUrls().back().toString(), server.url(QStringLiteral("/beta")));

    // The reports of the run: the status report in its window, built from the lists, and
    // the standard report with every row.
    QString reportText;
    // Closing the report asks whether to save it, so No is queued before close() raises that
    // question.
    const ModalDriver statusReport = onModal([&](QWidget& report) {
        reportText = report.findChild<QTextEdit*>(QStringLiteral("Editor"))->toPlainText();
        ui.answer(MessageAnswer::No); // "Änderungen in der Datei Unbenannt speichern?"
        report.close();
    });
    window->findChild<QAction*>(QStringLiteral("BtnRTFBericht"))->trigger();
    EXPECT_TRUE(reportText.contains(QStringLiteral("Anmeldungsprotokoll")));
    EXPECT_TRUE(reportText.contains(QStringLiteral("Erfolgreiche Anmeldungen: 2")));
    // Each failure line in the report holds name, reason and code, separated by tabs.
    EXPECT_TRUE(reportText.contains(QStringLiteral("Beta\tNot Found\t404")))
        << reportText.toStdString();
    int standardRows = 0;
    // The standard report has one row per automatic service sent: Alpha, Beta and Gamma. Delta was
    // never sent.
    const ModalDriver standardReport = onModal([&](QWidget& standard) {
        standardRows = standard.findChild<QTreeWidget*>(QStringLiteral("xxOvcDataReportAlles"))
                           ->topLevelItemCount();
        standard.close();
    });
    window->findChild<QAction*>(QStringLiteral("BtnStandardBericht"))->trigger();
    // Three rows: one for each service the run sent.
    EXPECT_EQ(standardRows, 3);

    // The next run asks about the unsaved report first; Cancel keeps everything.
    module->AllesAuswaehlen();
    // Selecting every service again gets the next run past the selection check, so it reaches the
    // question about the unsaved report; Cancel answers that question.
    ui.answer(MessageAnswer::Cancel);
    window->pageControl()->setCurrentIndex(3);
    window->findChild<QAction*>(QStringLiteral("SubmitBtn"))->trigger();
    EXPECT_TRUE(ui.messageTexts().last().startsWith(
        QStringLiteral("Der aktuelle RTF-Bericht mit dem Protokoll der erfolgten Anmeldungen")));
    // Cancel leaves the two successes of the last run and keeps the window on page 3.
    EXPECT_EQ(window->ErfolgreichListe.size(), 2);
    EXPECT_EQ(window->pageControl()->currentIndex(), 3);
    // The Cancel was consumed, which shows the question was asked.
    EXPECT_TRUE(ui.allAnswersUsed());
}

// A run from the window trusts the extra certificates of the settings (IDZusatzZertifikate),
// as the command line's does.
TEST_F(MainWindowRunTest, HttpsServicesTrustTheExtraCertificatesOfTheSettings)
{
    // Alpha is moved to an HTTPS address on a local TLS server; the other services stay on plain
    // HTTP.
    TestTlsServer tls;
    module->setFieldMatching(QStringLiteral("Action"), tls.url(QStringLiteral("/alpha")),
                             QStringLiteral("Nr = 1"));
    // Gamma answers, so the run ends without needing an abort.
    server.script("/gamma", ScriptedAnswer::ok("Auch gut"));
    // The test CA is written to a PEM file, and the settings name that file before the run starts.
    QFile ca(TestDirs::root() + QStringLiteral("/firma-ca.pem"));
    ASSERT_TRUE(ca.open(QIODevice::WriteOnly));
    ca.write(TestTlsServer::caPem());
    ca.close();
    settings->settings().caFile = ca.fileName();
    fillSite();
    submit([&](TThreadForm& form) {
        auto* start = form.findChild<QPushButton*>(QStringLiteral("StartenButton"));
        start->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !start->isEnabled(); }, 60000));
        form.findChild<QPushButton*>(QStringLiteral("SchliessenButton"))->click();
    });
    // If Alpha failed after all, the failure reasons in column 2 are printed.
    EXPECT_TRUE(column("OvcDataReportViewErfolgreich", 0).contains(QStringLiteral("Alpha")))
        << column("OvcDataReportViewFehlgeschlagen", 2).join(QLatin1Char('|')).toStdString();
    // Alpha's single GET reached the TLS server, so the connection was accepted under the extra
    // CA.
    ASSERT_EQ(tls.requests().size(), 1);
    EXPECT_TRUE(tls.requests().front().startsWith("GET /alpha"))
        << tls.requests().front().toStdString();
}

TEST_F(MainWindowRunTest, AnAbortStillFilesTheOutcome)
{
    fillSite();
    submit([&](TThreadForm& form) {
        auto* start = form.findChild<QPushButton*>(QStringLiteral("StartenButton"));
        start->click();
        // Two requests have reached the server. Gamma's is among the ones that can never be
        // answered, so the run cannot end on its own.
        ASSERT_TRUE(server.waitForRequests(2, pelvaro::test::HealthyWait));
        // At least one outcome is filed before the abort, so there is something for the report to
        // hold.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return form.scheduler().ErfolgZaehler() + form.scheduler().FehlerZaehler() >= 1;
            },
            10000));
        // Queues Yes for the confirmation that the abort request raises.
        ui.answer(MessageAnswer::Yes);
        start->click(); // the abort is asked for ...
        start->click(); // ... and made at once
        // No worker is left, including the one stuck on Gamma.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return form.scheduler().LaufendeThreads() == 0; }, 10000));
        form.findChild<QPushButton*>(QStringLiteral("SchliessenButton"))->click();
    });
    EXPECT_EQ(ui.messageTexts().last(),
              QStringLiteral("Ihre Abbruchanforderung wurde durchgeführt!"));
    // An aborted run still switches to the status page, as a finished run does.
    EXPECT_EQ(window->pageControl()->currentIndex(), 5) << "the after-run steps ran";
    // The selection count shown in list panel 2 is brought up to date after the aborted run too.
    EXPECT_EQ(window->listPanel(2)->title(),
              QStringLiteral("Anzahl der ausgewählten Suchdienste: 1"));

    // The report of an aborted run holds what was filed, as after a run to its end.
    QString reportText;
    // Reads the report text, then answers No to the save question raised by closing it.
    const ModalDriver statusReport = onModal([&](QWidget& report) {
        reportText = report.findChild<QTextEdit*>(QStringLiteral("Editor"))->toPlainText();
        ui.answer(MessageAnswer::No);
        report.close();
    });
    window->findChild<QAction*>(QStringLiteral("BtnRTFBericht"))->trigger();
    EXPECT_TRUE(reportText.contains(QStringLiteral("Anmeldungsprotokoll")))
        << reportText.toStdString();
}

TEST_F(MainWindowRunTest, AStartWithoutServicesShowsWhereToGoAndLeavesTheFieldsAlone)
{
    // Nothing selected: to the selection page, and the empty site fields are not looked at.
    module->AllesNichtAuswaehlen();
    window->pageControl()->setCurrentIndex(3);
    window->findChild<QAction*>(QStringLiteral("SubmitBtn"))->trigger();
    // Page 2 is where services are selected.
    EXPECT_EQ(window->pageControl()->currentIndex(), 2);
    EXPECT_EQ(ui.messageTexts(),
              QStringList{QStringLiteral("Bevor die Anmeldung gestartet werden kann, müssen Sie "
                                         "mindestens einen Suchdienst auswählen!")});

    // Services, but an empty description: to the site page, its first empty field focused.
    module->AllesAuswaehlen();
    window->pageControl()->setCurrentIndex(3);
    window->findChild<QAction*>(QStringLiteral("SubmitBtn"))->trigger();
    // Page 0 holds the site description.
    EXPECT_EQ(window->pageControl()->currentIndex(), 0);
    EXPECT_TRUE(ui.messageTexts().last().startsWith(
        QStringLiteral("Bevor die Anmeldung gestartet werden kann, müssen Sie alle "
                       "Formularfelder ausfüllen!")));
    // Pending events are processed before the focus widget is read.
    QApplication::processEvents();
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("TitleEdit"));
    // Neither stopped start produced any result.
    EXPECT_TRUE(window->ErfolgreichListe.isEmpty());
}

TEST_F(MainWindowRunTest, HelpMenuShowsTheTipOfTheDayAndTheAboutBox)
{
    {
        // The inner block closes the file, so its lines are on disk before the window reads them.
        // The lines end in CRLF.
        QFile tips(TestDirs::programDir() + QStringLiteral("/tips.txt"));
        ASSERT_TRUE(tips.open(QIODevice::WriteOnly));
        tips.write("Erster Tip\r\nZweiter Tip\r\n");
    }
    // Starts with tips shown, so unchecking the box below visibly changes the setting.
    settings->settings().showTips = true;
    // The About box reads the catalogue version from the settings.
    settings->settings().catalogueVersion = QStringLiteral("3.0");
    // Triggers a menu action and reports whether a modal QDialog came up; work() runs while it is
    // open.
    const auto whileModal = [](const char* action, QWidget* window,
                               const std::function<void(QDialog&)>& work) {
        const ModalDriver driver = onModal<QDialog>(work);
        window->findChild<QAction*>(QLatin1String(action))->trigger();
        return driver.seen();
    };
    EXPECT_TRUE(whileModal("ActionTipDesTages", window.get(), [](QDialog& tip) {
        // The first tip comes from the first line of the file, without its line ending.
        EXPECT_EQ(tip.findChild<QLabel*>(QStringLiteral("Tip"))->text(),
                  QStringLiteral("Erster Tip"));
        // Unchecking "show on startup" and confirming with OK stores showTips as false.
        tip.findChild<QCheckBox*>(QStringLiteral("ShowOnStartup"))->setChecked(false);
        tip.findChild<QPushButton*>(QStringLiteral("OkButton"))->click();
    }));
    EXPECT_FALSE(settings->settings().showTips);
    EXPECT_TRUE(whileModal("ActionInfo", window.get(), [](QDialog& about) {
        // The label pairs the program's version with the catalogue version set above.
        EXPECT_EQ(about.findChild<QLabel*>(QStringLiteral("LabelVersionen"))->text(),
                  QStringLiteral("Programmversion: 1.6.1    Datenbankversion: 3.0"));
        about.accept();
    }));
}

TEST_F(MainWindowRunTest, ACatalogueUpdateFromTheMenuShowsTheNewCatalogue)
{
    // Alpha stays (and stays selected), Epsilon is new: a catalogue of two services.
    const QString archive = TestDirs::root() + QStringLiteral("/neu.tar.gz");
    // An update archive with three CSV tables. The category and field tables have only header
    // rows, and the engines are Alpha (Nr 1) and Epsilon (Nr 9), both unselected in the archive.
    pelvaro::updates::CatalogueArchive::write(
        archive,
        "Nr,Name,URL,Ausgewaehlt\r\n1,Alpha,http://alpha.example/,False\r\n"
        "9,Epsilon,http://epsilon.example/,False\r\n",
        "KategorieID,EngineID,KategorieNrInVindrel,KategorieInEngine\r\n",
        "FelderID,EngineID,FeldNrInVindrel,FeldNameInEngine\r\n");
    // The archive's bytes are served at /katalog.tar.gz.
    QFile file(archive);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    server.script("/katalog.tar.gz", ScriptedAnswer::ok(file.readAll()));
    const QByteArray address = server.url(QStringLiteral("/katalog.tar.gz")).toUtf8();
    // The update page names version 3.0 and, in its url meta tag, the archive's address on this
    // server.
    server.script("/kelmora/engines.html",
                  ScriptedAnswer::ok("<META HTTP-EQUIV=\"version\" CONTENT=\"3.0\">\r\n"
                                     "<META HTTP-EQUIV=\"url\" CONTENT=\"" +
                                     address + "\">\r\n"));
    // The update server is set to this server's root address.
    settings->settings().updateServer = server.url(QString());
    // Three answers, used in the order the update asks for them: Yes, then a file name for the
    // download, then Yes.
    ui.answer(MessageAnswer::Yes);
    ui.answerFile(TestDirs::root() + QStringLiteral("/katalog.tar.gz"));
    ui.answer(MessageAnswer::Yes);
    window->findChild<QAction*>(QStringLiteral("ActionSuchdiensteAktualisieren"))->trigger();

    // If an answer is left over, the message texts shown so far are printed.
    EXPECT_TRUE(ui.allAnswersUsed()) << ui.messageTexts().join(u'|').toStdString();
    EXPECT_EQ(settings->settings().catalogueVersion, QStringLiteral("3.0"));
    // Alpha kept its selection even though the archive lists it as unselected.
    EXPECT_EQ(module->counters().AnzAusgewaehlt, 1) << "Alpha kept its selection";
    EXPECT_EQ(module->counters().AnzNichtAusgewaehlt, 1);
    window->pageControl()->setCurrentIndex(2);
    // The selection page's status line counts the entries of the new catalogue: two.
    EXPECT_EQ(window->statusText(), QStringLiteral("Gesamtanzahl der vorhandenen Einträge: 2"));
}

// An IndexNow endpoint from the window: without a key the run says why it stays out; with
// one, the key file is checked, the 429 lands in the site's ledger and in the settings, and
// the next run leaves the endpoint alone until its wait has passed.
TEST_F(MainWindowRunTest, IndexNowEndpointsNeedAKeyAndWaitAfter429)
{
    // Only Delta remains selected for the first IndexNow run.
    module->setFieldMatching(QStringLiteral("Ausgewaehlt"), false, QStringLiteral("Nr <= 3"));
    // Delta becomes an IndexNow endpoint.
    const QString delta = QStringLiteral("Nr = 4");
    // Delta loses its manual-only mark and becomes an IndexNow endpoint at /indexnow on this
    // server.
    module->setFieldMatching(QStringLiteral("NurManuell"), false, delta);
    module->setFieldMatching(QStringLiteral("IndexNow"), true, delta);
    module->setFieldMatching(QStringLiteral("Action"), server.url(QStringLiteral("/indexnow")),
                             delta);
    // Changes written straight to the table only show in the lists and counters after this refresh
    // and recount.
    module->refreshListViews();
    module->recount();
    pelvaro::site::SiteRecord record = pelvaro::test::filledRecord();
    // The site's address is this server's root, so the key file is fetched from the same server.
    record.URLEdit = server.url(QStringLiteral("/"));
    window->document().record() = record;
    window->sitePage().showRecord(record);
    // True while exactly one service is selected.
    const auto selectedEndpoint = [this] {
        return module->readRowsMatching({QStringLiteral("Nr")}, QStringLiteral("Ausgewaehlt = 1"))
                   .size() == 1;
    };

    // Without a key the run stops with an explanation, and Delta stays selected.
    window->pageControl()->setCurrentIndex(3);
    window->findChild<QAction*>(QStringLiteral("SubmitBtn"))->trigger();
    EXPECT_TRUE(ui.messageTexts().last().contains(QStringLiteral("noch keinen IndexNow-Schlüssel")))
        << ui.messageTexts().join(u'|').toStdString();
    EXPECT_TRUE(selectedEndpoint());

    // The site's modified flag is cleared after the key is set, so the later check shows that only
    // the ledger change marked it.
    const QString key = QStringLiteral("Fenster-Schluessel-42");
    window->document().record().indexNowKey = key;
    window->document().setSiteModified(false);
    // The key file is served at /<key>.txt and holds the key itself.
    server.script("/" + key.toLatin1() + ".txt", ScriptedAnswer::ok(key.toLatin1()));
    // The endpoint answers 429 and asks for a wait of 600 seconds.
    server.script("/indexnow",
                  ScriptedAnswer::status("HTTP/1.0 429 Too Many Requests", {"Retry-After: 600"}));
    // Alpha goes along with Delta in this run.
    module->setFieldMatching(QStringLiteral("Ausgewaehlt"), true, QStringLiteral("Nr = 1"));
    module->refreshListViews();
    module->recount();
    submit([&](TThreadForm& form) {
        auto* start = form.findChild<QPushButton*>(QStringLiteral("StartenButton"));
        start->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !start->isEnabled(); }, 60000));
        form.findChild<QPushButton*>(QStringLiteral("SchliessenButton"))->click();
    });
    // Delta is the only failure, and its code is 429.
    EXPECT_EQ(column("OvcDataReportViewFehlgeschlagen", 0), QStringList{QStringLiteral("Delta")})
        << ui.messageTexts().join(u'|').toStdString();
    EXPECT_EQ(column("OvcDataReportViewFehlgeschlagen", 1), QStringList{QStringLiteral("429")});
    // The site's ledger entry for service 4 records the 429 outcome and the site address that was
    // sent.
    const auto* entry = window->document().record().ledger.entry(4);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->outcome, pelvaro::site::LedgerEntry::Outcome::TooManyRequests);
    EXPECT_EQ(entry->addresses, QStringList{server.url(QStringLiteral("/"))});
    EXPECT_TRUE(window->document().SiteModified()) << "the ledger is the site file's";
    // A new store loaded from the file shows that the endpoint's wait reached the settings file.
    pelvaro::base::SettingsStore stored(TestDirs::settingsFile());
    ASSERT_TRUE(stored.LoadSettings());
    EXPECT_TRUE(stored.settings().serviceWaits.startsWith(server.url(QStringLiteral("/indexnow"))))
        << stored.settings().serviceWaits.toStdString();

    // Still waiting: the next run sends nothing there.
    module->setFieldMatching(QStringLiteral("Ausgewaehlt"), true, delta);
    module->refreshListViews();
    module->recount();
    const qsizetype requestsBefore = server.requests().size();
    // Answers the question about the unsaved report of the last run.
    ui.answer(MessageAnswer::Ok); // the unsaved report of the last run
    window->findChild<QAction*>(QStringLiteral("SubmitBtn"))->trigger();
    // No request reached the server, Delta stays selected, and a failure line mentions too many
    // requests.
    EXPECT_EQ(server.requests().size(), requestsBefore);
    EXPECT_TRUE(selectedEndpoint());
    EXPECT_TRUE(window->FehlgeschlagenListe.last().contains(QStringLiteral("zu viele Anfragen")));

    // The filter's "nur geänderte/noch nicht angenommene" reads the open site's ledger:
    // Alpha took the site, Delta asked to wait, Beta and Gamma never had it.
    const ModalDriver filter = onModal([](QWidget& box) {
        box.findChild<QCheckBox*>(QStringLiteral("NurAusstehendeChkBox"))->click();
        box.findChild<QPushButton*>(QStringLiteral("OkButton"))->click();
    });
    window->pageControl()->setCurrentIndex(2);
    window->findChild<QAction*>(QStringLiteral("ActionFilterAktivieren"))->trigger();
    std::vector<qint64> selected;
    for (const auto& row :
         module->readRowsMatching({QStringLiteral("Nr")}, QStringLiteral("Ausgewaehlt = 1")))
        selected.push_back(row.values.at(0).toLongLong());
    // Of the four services, only Alpha is in the ledger as accepted, so 2, 3 and 4 are selected.
    EXPECT_EQ(selected, (std::vector<qint64>{2, 3, 4}));
}

// The scheduler window closed without Start sends nothing, so it may take nothing away: the
// selection and the last run's report stay. An abort keeps what never went out selected.
TEST_F(MainWindowRunTest, WhatWasNeverSentStaysSelectedAndTheLastReportStays)
{
    fillSite();
    // A failure line as an earlier run would have left it.
    const QString previous = pelvaro::submit::resultLine(
        QStringLiteral("Vorher"), QStringLiteral("Not Found"), 404, 9, QStringLiteral("http://x/"));
    window->FehlgeschlagenListe << previous;
    // All four services are selected, and the counters are saved for comparison after the run.
    const pelvaro::catalogue::SelectionCounters before{0, 4, 3, 1};
    ASSERT_EQ(module->counters(), before);
    // Answers the question about the unsaved earlier report.
    ui.answer(MessageAnswer::Ok); // go on without saving the last report
    // Closes the scheduler window without pressing Start.
    submit([&](TThreadForm& form) {
        form.findChild<QPushButton*>(QStringLiteral("SchliessenButton"))->click();
    });
    // Nothing was sent, the counters are back to their values from before, and the earlier failure
    // line is still the report.
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(module->counters(), before) << "the automatic services are selected again";
    EXPECT_EQ(window->FehlgeschlagenListe, QStringList{previous});
    EXPECT_EQ(column("OvcDataReportViewFehlgeschlagen", 0), QStringList{QStringLiteral("Vorher")});

    // One worker, stopped at once after the first request went out: the two services whose
    // turn never came are selected again, and this run's outcome is the report now.
    settings->settings().threadCount = 1;
    // Answers the question about the unsaved earlier report again.
    ui.answer(MessageAnswer::Ok);
    submit([&](TThreadForm& form) {
        auto* start = form.findChild<QPushButton*>(QStringLiteral("StartenButton"));
        start->click();
        // Queues Yes for the confirmation the abort request raises.
        ui.answer(MessageAnswer::Yes);
        start->click();
        start->click();
        form.findChild<QPushButton*>(QStringLiteral("SchliessenButton"))->click();
    });
    // The names of the selected services, in the order the catalogue returns them.
    std::vector<QString> selected;
    for (const auto& row :
         module->readRowsMatching({QStringLiteral("Name")}, QStringLiteral("Ausgewaehlt = 1")))
        selected.push_back(row.values.at(0).toString());
    // Only Alpha is no longer selected; Beta and Gamma are selected again and Delta stays
    // selected.
    EXPECT_EQ(selected, (std::vector<QString>{QStringLiteral("Beta"), QStringLiteral("Gamma"),
                                              QStringLiteral("Delta")}));
    EXPECT_EQ(module->counters(), (pelvaro::catalogue::SelectionCounters{1, 3, 2, 1}));
    // This run's outcome has replaced the earlier failure line.
    EXPECT_FALSE(window->FehlgeschlagenListe.contains(previous));
}

// An address the field check called invalid, kept by answering No, is not sent: the run and
// the preview stop with a message naming the field, and the user is put back into it.
TEST_F(MainWindowRunTest, AnAddressWithoutSchemeIsNotSent)
{
    fillSite();
    auto* url = window->findChild<QLineEdit*>(QStringLiteral("URLEdit"));
    bool inField = false;
    // The run and the preview are each started with the same address that has no scheme.
    for (const char* command : {"SubmitBtn", "ActionVorschau"}) {
        window->pageControl()->setCurrentIndex(0);
        url->setText(QStringLiteral("meine-seite.de"));
        // Back in the field, leaving it runs its check again; the user keeps his address.
        if (inField)
            ui.answer(MessageAnswer::No);
        window->pageControl()->setCurrentIndex(3);
        // Whichever command is used, it stops with a message that names the URL field and quotes
        // the address.
        window->findChild<QAction*>(QLatin1String(command))->trigger();
        EXPECT_TRUE(ui.messageTexts().last().startsWith(
            QStringLiteral("Die Anmeldung kann nicht gestartet werden: Die Adresse im Feld "
                           "\"URL\" (\"meine-seite.de\")")))
            << command << ": " << ui.messageTexts().join(u'|').toStdString();
        // The user is sent back to page 0 with the URL field focused.
        EXPECT_EQ(window->pageControl()->currentIndex(), 0) << command;
        QApplication::processEvents();
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("URLEdit"));
        inField = true;
    }
    EXPECT_TRUE(server.requests().isEmpty());
    // Nothing was prepared: the count of automatic services is the one from SetUp.
    EXPECT_EQ(module->counters().AnzAutomatisch, 3) << "nothing was prepared";
}

// Leaving the site page empties the keyword slots; the editor opens with the keywords of the
// list all the same, and adding one keeps the others.
TEST_F(MainWindowRunTest, TheKeywordEditorKeepsTheKeywordsAfterAPageChange)
{
    // Opens the keyword dialog through the button attached to the keyword field, runs work() on
    // it, then confirms with OK.
    const auto editKeywords = [this](const std::function<void(QDialog&)>& work) {
        const ModalDriver driver = onModal<QDialog>([&work](QDialog& dialog) {
            work(dialog);
            dialog.findChild<QPushButton*>(QStringLiteral("OkButton"))->click();
        });
        window->findChild<QToolButton*>(QStringLiteral("OvcAttachedButton1"))->click();
    };
    // Finds the dialog's keyword slot with the given index.
    const auto field = [](QDialog& dialog, int index) {
        return dialog.findChild<QLineEdit*>(pelvaro::site::ui::KeywordsDialog::fieldName(index));
    };
    window->pageControl()->setCurrentIndex(0);
    // Two keywords are entered and the third slot is left empty.
    editKeywords([&](QDialog& dialog) {
        field(dialog, 0)->setText(QStringLiteral("Obst"));
        field(dialog, 1)->setText(QStringLiteral("Gemüse"));
    });
    window->pageControl()->setCurrentIndex(3); // the slots are emptied on leaving
    window->pageControl()->setCurrentIndex(0);
    QStringList shown;
    // Reads the first three slots before filling the third.
    editKeywords([&](QDialog& dialog) {
        for (int i = 0; i < 3; ++i)
            shown << field(dialog, i)->text();
        field(dialog, 2)->setText(QStringLiteral("Äpfel"));
    });
    // The dialog shows the two keywords from the list and an empty third slot.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Obst"), QStringLiteral("Gemüse"), QString()}));
    window->pageControl()->setCurrentIndex(3);
    // Leaving the page stores all three keywords, joined with a comma and a space.
    EXPECT_EQ(window->document().record().KeywordsMemo, QStringLiteral("Obst, Gemüse, Äpfel"));
}

// A report saved after the run is no longer "not saved": the next run does not say so.
TEST_F(MainWindowRunTest, ASavedReportIsNotCalledUnsaved)
{
    // Gamma answers, so each run reaches its end.
    server.script("/gamma", ScriptedAnswer::ok("Auch gut"));
    fillSite();
    // Runs every selected service to its end and closes the scheduler window.
    const auto runToEnd = [this] {
        submit([&](TThreadForm& form) {
            auto* start = form.findChild<QPushButton*>(QStringLiteral("StartenButton"));
            start->click();
            ASSERT_TRUE(QTest::qWaitFor([&] { return !start->isEnabled(); }, 60000));
            form.findChild<QPushButton*>(QStringLiteral("SchliessenButton"))->click();
        });
    };
    runToEnd();
    // Saves the open report under a file name given without an extension, then closes it.
    const ModalDriver saving = onModal<QDialog>([this](QDialog& report) {
        ui.answerFile(TestDirs::root() + QStringLiteral("/bericht"));
        report.findChild<QAction*>(QStringLiteral("FileSaveAs"))->trigger();
        report.close();
    });
    window->findChild<QAction*>(QStringLiteral("BtnRTFBericht"))->trigger();
    // The saved report gets the .rtf extension.
    EXPECT_TRUE(QFileInfo::exists(TestDirs::root() + QStringLiteral("/bericht.rtf")));

    module->AllesAuswaehlen();
    // Only the messages shown after this point are checked.
    const qsizetype shown = ui.messageTexts().size();
    runToEnd();
    // No message about an unsaved report came up during the second run.
    for (const QString& text : ui.messageTexts().mid(shown))
        EXPECT_FALSE(text.startsWith(QStringLiteral("Der aktuelle RTF-Bericht")))
            << text.toStdString();
    // All queued answers were used.
    EXPECT_TRUE(ui.allAnswersUsed());

    // This run's report was neither saved nor printed: the run after it asks again.
    module->AllesAuswaehlen();
    // The second run's report was never saved, so the third run asks about it again; Cancel
    // answers that question.
    ui.answer(MessageAnswer::Cancel);
    window->pageControl()->setCurrentIndex(3);
    window->findChild<QAction*>(QStringLiteral("SubmitBtn"))->trigger();
    EXPECT_TRUE(ui.messageTexts().last().startsWith(QStringLiteral("Der aktuelle RTF-Bericht")));
}
