// "Vorschau" on the automatic-submission page: the run's checks, then the requests each
// service would get, with nothing sent and nothing changed; "Anmeldung starten" there goes on
// into the real run.
#include "app/ui/THauptFormular.h"

#include "base/SettingsStore.h"
#include "catalogue/TDataModule1.h"
#include "site/SiteDocument.h"
#include "site/ui/SiteDescriptionPage.h"
#include "submit/ui/TThreadForm.h"
#include "submit/ui/TVorschauForm.h"

#include "CatalogueFixture.h"
#include "FilledSite.h"
#include "ModalDriver.h"
#include "ScriptedUiServices.h"
#include "TestDirs.h"
#include "TestHttpServer.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using pelvaro::app::ui::THauptFormular;
using pelvaro::catalogue::TDataModule1;
using pelvaro::submit::ui::TThreadForm;
using pelvaro::submit::ui::TVorschauForm;
using pelvaro::test::engine;
using pelvaro::test::LeftOpen;
using pelvaro::test::ModalDriver;
using pelvaro::test::ModalWait;
using pelvaro::test::onModal;
using pelvaro::test::ScriptedAnswer;
using pelvaro::test::ScriptedUiServices;
using pelvaro::test::TestDirs;
using pelvaro::test::TestHttpServer;

namespace {

// A file that cannot be read yields "(fehlt)", so a file that vanishes is told apart from one that
// is empty when traces are compared.
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(fehlt)");
}

// Sets up a four-service catalogue backed by a local test HTTP server, plus a shown main window
// with a run context, so that preview and run can be driven from the window's actions.
class MainWindowPreviewTest : public ::testing::Test
{
protected:
    // Alpha is asked by GET, Beta by POST; Gamma has no form fields; Delta is manual only.
    void SetUp() override
    {
        // Only Alpha and Beta get answers; nothing in these tests expects Gamma or Delta to be
        // asked.
        server.script("/alpha", ScriptedAnswer::ok("Danke"));
        server.script("/beta", ScriptedAnswer::ok("Danke"));
        // Every service built by this helper is selected; the letters "G" and "P" give the method.
        const auto service = [this](int nr, const QString& name, const QString& action,
                                    const QString& methode) {
            return engine(nr, name,
                          {{QStringLiteral("Action"), action},
                           {QStringLiteral("Methode"), methode},
                           {QStringLiteral("Ausgewaehlt"), true}});
        };
        // Field rows 1 and 2 tie a form field to Alpha and Beta only; Gamma gets none.
        std::vector<QVariantMap> fields;
        for (int nr = 1; nr <= 2; ++nr)
            fields.push_back({{QStringLiteral("FelderID"), nr},
                              {QStringLiteral("EngineID"), nr},
                              {QStringLiteral("FeldNrInVindrel"), 1},
                              {QStringLiteral("FeldNameInEngine"), QStringLiteral("titel;Titel")}});
        const QString data = TestDirs::programDir() + QStringLiteral("/daten");
        pelvaro::test::createCatalogue(
            data,
            {service(1, QStringLiteral("Alpha"), server.url(QStringLiteral("/alpha")),
                     QStringLiteral("G")),
             service(2, QStringLiteral("Beta"), server.url(QStringLiteral("/beta")),
                     QStringLiteral("P")),
             service(3, QStringLiteral("Gamma"), server.url(QStringLiteral("/gamma")),
                     QStringLiteral("G")),
             engine(4, QStringLiteral("Delta"),
                    {{QStringLiteral("NurManuell"), true}, {QStringLiteral("Ausgewaehlt"), true}})},
            {}, fields);
        module = std::make_unique<TDataModule1>(ui);
        ASSERT_TRUE(module->open(data, QStringLiteral("x")));
        settings = std::make_unique<pelvaro::base::SettingsStore>(TestDirs::settingsFile());
        // The defaults overwrite whatever an earlier test saved. With two threads, the real run
        // can finish its services in either order.
        settings->settings() = pelvaro::base::Settings::defaults();
        settings->settings().threadCount = 2;
        // The settings are saved before the window is built, so the window reads them from the
        // file.
        ASSERT_TRUE(settings->SaveSettings());
        QDir().mkpath(answers());
        window = std::make_unique<THauptFormular>(ui, TestDirs::settingsFile());
        window->attachCatalogue(*module);
        window->setRunContext(settings.get(), TestDirs::programDir(), answers());
        window->show();
        // Made the active window so that actions and modal windows relate to it.
        QApplication::setActiveWindow(window.get());
    }

    void TearDown() override
    {
        // The window, which was given the module by reference, is destroyed before the module.
        window.reset();
        module.reset();
    }

    static QString answers() { return TestDirs::programDir() + QStringLiteral("/HTML"); }
    static QString siteFile() { return TestDirs::root() + QStringLiteral("/obst.sit"); }

    // A complete description, saved and open as the current site file.
    void openSite()
    {
        const pelvaro::site::SiteRecord record = pelvaro::test::filledRecord();
        window->document().record() = record;
        window->sitePage().showRecord(record);
        ASSERT_TRUE(window->document().StoreFile(siteFile()));
        ASSERT_TRUE(window->document().LoadFile(siteFile()));
        window->document().SetCurrentSiteFile(siteFile());
    }

    // Everything a run would leave a trace in.
    struct Traces
    {
        std::vector<QVariantList> catalogue;
        QByteArray siteFile;
        QStringList answerPages;
        QByteArray settingsFile;
        QStringList successLines;
        QStringList failureLines;
        // The defaulted equality compares every field, so a change in any trace fails the
        // comparison.
        bool operator==(const Traces&) const = default;
    };
    Traces traces()
    {
        Traces now;
        for (const auto& row : module->readRowsMatching(
                 {QStringLiteral("Nr"), QStringLiteral("Ausgewaehlt"), QStringLiteral("NurManuell"),
                  QStringLiteral("ZuletztRegistriert")}))
            now.catalogue.push_back(row.values);
        now.siteFile = bytesOf(siteFile());
        now.answerPages = QDir(answers()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
        now.settingsFile = bytesOf(TestDirs::settingsFile());
        now.successLines = window->ErfolgreichListe;
        now.failureLines = window->FehlgeschlagenListe;
        return now;
    }

    // Clicks "Vorschau"; work() gets the preview window once it is up and must close it.
    void preview(const std::function<void(TVorschauForm&)>& work)
    {
        // Page 3 is where the preview is started from; the tests check later whether the window
        // leaves it.
        window->pageControl()->setCurrentIndex(3);
        // The driver is registered before trigger(), which does not return until the preview is
        // closed. A preview left open counts as a failure.
        const ModalDriver driver =
            onModal<TVorschauForm>(work, ModalWait().leftOpen(LeftOpen::Failure));
        window->findChild<QAction*>(QStringLiteral("ActionVorschau"))->trigger();
        EXPECT_TRUE(driver.seen());
    }

    // Gives one row's texts across every column, so a whole row is checked in one comparison.
    static QStringList row(const QTreeWidget* list, int index)
    {
        QStringList texts;
        for (int c = 0; c < list->columnCount(); ++c)
            texts << list->topLevelItem(index)->text(c);
        return texts;
    }

    TestHttpServer server;
    ScriptedUiServices ui;
    std::unique_ptr<TDataModule1> module;
    std::unique_ptr<pelvaro::base::SettingsStore> settings;
    std::unique_ptr<THauptFormular> window;
};

} // namespace

TEST_F(MainWindowPreviewTest, ShowsEachRequestAndChangesNothing)
{
    openSite();
    const auto* action = window->findChild<QAction*>(QStringLiteral("ActionVorschau"));
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), QStringLiteral("Vorschau"));
    EXPECT_EQ(
        action->toolTip(),
        QStringLiteral("Zeigt, was an jeden Suchdienst gesendet würde, ohne etwas zu senden"));
    // The before-and-after snapshot of traces, together with the message count, proves that the
    // preview writes nothing.
    const Traces before = traces();
    const qsizetype shown = ui.messageTexts().size();
    const QString title = QStringLiteral("Wert äöü & Co");

    preview([&](TVorschauForm& form) {
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Vorschau der Anmeldung"));
        auto* services = form.findChild<QTreeWidget*>(QStringLiteral("ServiceList"));
        // Gamma, which has no fields, is listed separately further down, and Delta, which is
        // manual only, appears in neither list.
        ASSERT_EQ(services->topLevelItemCount(), 2);
        EXPECT_EQ(row(services, 0),
                  (QStringList{QStringLiteral("1"), QStringLiteral("Alpha"), QStringLiteral("GET"),
                               server.url(QStringLiteral("/alpha?titel=")) + title}));
        EXPECT_EQ(row(services, 1),
                  (QStringList{QStringLiteral("2"), QStringLiteral("Beta"), QStringLiteral("POST"),
                               server.url(QStringLiteral("/beta"))}));
        auto* request = form.findChild<QPlainTextEdit*>(QStringLiteral("RequestText"));
        EXPECT_TRUE(request->isReadOnly());
        // The list names the address; the request shows its bytes as they go out.
        EXPECT_TRUE(request->toPlainText().startsWith(
            QStringLiteral("GET /alpha?titel=Wert%20%E4%F6%FC%20&%20Co HTTP/1.0\n")))
            << request->toPlainText().toStdString();
        // Selecting Beta's row swaps the request text for Beta's POST.
        services->setCurrentItem(services->topLevelItem(1));
        const QString post = request->toPlainText();
        EXPECT_TRUE(post.startsWith(QStringLiteral("POST /beta HTTP/1.0\n")));
        // The title goes into the body after the blank line without any encoding, and lines end in
        // "\n" alone.
        EXPECT_TRUE(post.endsWith(QStringLiteral("\n\ntitel=") + title)) << post.toStdString();
        EXPECT_FALSE(post.contains(QLatin1Char('\r')));

        EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("SummaryLabel"))->text(),
                  QStringLiteral("2 Suchdienste würden angeschrieben"));
        auto* unprepared = form.findChild<QTreeWidget*>(QStringLiteral("UnpreparedList"));
        EXPECT_TRUE(unprepared->isVisible());
        ASSERT_EQ(unprepared->topLevelItemCount(), 1);
        // The unprepared row shows the fixed "Nicht verfügbar!" text and an address different from
        // the Action the catalogue gave Gamma.
        EXPECT_EQ(row(unprepared, 0),
                  (QStringList{QStringLiteral("3"), QStringLiteral("Gamma"),
                               QStringLiteral("Nicht verfügbar!"),
                               QStringLiteral("http://www.dienst3.example/anmelden")}));
        form.findChild<QPushButton*>(QStringLiteral("CloseButton"))->click();
    });

    // The run's box about the service without form fields; nothing else, not the run's
    // connection notice.
    EXPECT_EQ(ui.messageTexts().mid(shown),
              QStringList{QStringLiteral(" Nicht-kritischer Fehler Nr. 110219 (Gamma)")});
    // Catalogue rows, site file, answer pages, settings and both result lists are all exactly as
    // before.
    EXPECT_EQ(traces(), before);
    EXPECT_TRUE(server.requests().isEmpty());
    // The selection counters are also unchanged after the preview.
    EXPECT_EQ(module->counters(), (pelvaro::catalogue::SelectionCounters{0, 4, 3, 1}));
    // The preview leaves the window on the page it started from.
    EXPECT_EQ(window->pageControl()->currentIndex(), 3);
}

TEST_F(MainWindowPreviewTest, StartingFromThePreviewRunsTheRealRun)
{
    openSite();
    // The preview's start goes the normal way: the connection notice, then the scheduler.
    // The scheduler opens once the preview's own loop has ended.
    const ModalDriver scheduler = onModal<TThreadForm>([](TThreadForm& form) {
        // Once the start button is clicked, the test waits up to 60000 ms for it to turn disabled
        // before closing the scheduler.
        auto* start = form.findChild<QPushButton*>(QStringLiteral("StartenButton"));
        start->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !start->isEnabled(); }, 60000));
        form.findChild<QPushButton*>(QStringLiteral("SchliessenButton"))->click();
    });
    preview([&](TVorschauForm& form) {
        form.findChild<QPushButton*>(QStringLiteral("StartButton"))->click();
    });
    // The scheduler must have come up, even though it opens only after the preview's loop has
    // ended.
    EXPECT_TRUE(scheduler.seen());
    // Two requests, one each for Alpha and Beta; Gamma has no fields and Delta is manual only.
    EXPECT_EQ(server.requests().size(), 2);
    // With two threads the services may finish in either order, so the list is sorted before it is
    // checked.
    QStringList succeeded = window->ErfolgreichListe;
    succeeded.sort();
    ASSERT_EQ(succeeded.size(), 2);
    EXPECT_TRUE(succeeded[0].startsWith(QStringLiteral("Alpha\t")));
    EXPECT_TRUE(succeeded[1].startsWith(QStringLiteral("Beta\t")));
    // After the real run the window moves on to page 5.
    EXPECT_EQ(window->pageControl()->currentIndex(), 5);
}

TEST_F(MainWindowPreviewTest, TheRunsChecksComeFirst)
{
    struct Case
    {
        std::function<void()> arrange;
        QString message;
        int page;
    };
    // Each case sets the selection itself; since the site is never opened, the description stays
    // empty in every case.
    const std::vector<Case> cases{
        {[this] { module->AllesNichtAuswaehlen(); },
         QStringLiteral("Bevor die Anmeldung gestartet werden kann, müssen Sie mindestens "
                        "einen Suchdienst auswählen!"),
         2},
        {[this] {
             module->AllesNichtAuswaehlen();
             module->setFieldMatching(QStringLiteral("Ausgewaehlt"), true,
                                      QStringLiteral("Nr = 4"));
             module->recount();
         },
         QStringLiteral("Bei keinem der von Ihnen ausgewählten Suchdienste kann automatisch "
                        "angemeldet. Bitte führen Sie eine manuelle Anmeldung durch!"),
         4},
        // The description is still empty.
        {[this] { module->AllesAuswaehlen(); },
         QStringLiteral("Bevor die Anmeldung gestartet werden kann, müssen Sie alle "
                        "Formularfelder ausfüllen!\n\nFalls Sie bestimmte Informationen nicht "
                        "angeben möchten, geben Sie in das entsprechende Feld z.B. \"---\" ein."),
         0},
    };
    for (const Case& c : cases) {
        c.arrange();
        const qsizetype shown = ui.messageTexts().size();
        // Returning to page 3 before each case is what lets the page check show where the failed
        // check sent the window.
        window->pageControl()->setCurrentIndex(3);
        // No preview window may come up; should one, this closes it instead of hanging. The
        // guard ends with the case, so it cannot reach into a later one.
        const ModalDriver guard = onModal(
            [](QWidget& modal) {
                ADD_FAILURE() << "a window came up: " << modal.objectName().toStdString();
                modal.close();
            },
            ModalWait().optional());
        window->findChild<QAction*>(QStringLiteral("ActionVorschau"))->trigger();
        // Exactly one message per case: the check's own text and nothing more.
        EXPECT_EQ(ui.messageTexts().mid(shown), QStringList{c.message});
        EXPECT_EQ(window->pageControl()->currentIndex(), c.page) << c.message.toStdString();
    }
    EXPECT_TRUE(server.requests().isEmpty());
}
