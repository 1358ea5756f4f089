/*
 * Checks that a run preview, built from a catalogue written to disk and one site record, lists the
 * same requests the real run then puts on the wire, byte for byte, and names the services it could
 * not prepare along with their reasons. The fixture scripts the test server, writes six selected
 * services and their form fields, opens the catalogue through the data module and fills the site
 * record and connection settings. Each test runs once directly and once with the test server
 * acting as proxy. The preview must leave the catalogue rows untouched and send nothing; only the
 * later run through the scheduler contacts the server.
 */
#include "submit/RunPreview.h"

#include "catalogue/TDataModule1.h"
#include "site/SiteRecord.h"
#include "submit/RequestPreparation.h"
#include "submit/SubmissionScheduler.h"

#include "CatalogueFixture.h"
#include "ScriptedUiServices.h"
#include "TestDirs.h"
#include "TestHttpServer.h"
#include "TestWaits.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

using pelvaro::catalogue::TDataModule1;
using pelvaro::submit::ConnectionSettings;
using pelvaro::submit::PreviewRequest;
using pelvaro::submit::RequestPreparation;
using pelvaro::submit::RunPreview;
using pelvaro::submit::SendList;
using pelvaro::submit::SubmissionScheduler;
using pelvaro::test::engine;
using pelvaro::test::ScriptedAnswer;
using pelvaro::test::ScriptedUiServices;
using pelvaro::test::TestDirs;
using pelvaro::test::TestHttpServer;

namespace {

// Builds one form-field row for the catalogue. In the expectations below, the text before the
// semicolon becomes the parameter name. A text without a semicolon, like field 99 "feste Angabe",
// goes out with an empty name, as "=feste Angabe".
QVariantMap field(int id, int engineNr, int number, const QString& text)
{
    return {{QStringLiteral("FelderID"), id},
            {QStringLiteral("EngineID"), engineNr},
            {QStringLiteral("FeldNrInVindrel"), number},
            {QStringLiteral("FeldNameInEngine"), text}};
}

// One route for the parameterised tests: name labels the instance, and viaProxy decides whether
// the settings send requests through the test server as a proxy.
struct Case
{
    const char* name;
    bool viaProxy;
};

// Lets gtest print a case by its name in failure output instead of as raw bytes.
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

// Turns the captured requests into Latin-1 text, so a mismatch prints readably. Each byte maps to
// exactly one character, so comparing the texts is as strict as comparing the bytes.
QStringList texts(const QList<QByteArray>& requests)
{
    QStringList out;
    for (const QByteArray& bytes : requests)
        out << QString::fromLatin1(bytes);
    return out;
}

// Getter sends by GET, Poster by POST with fixed parameters and its own page as referrer;
// Leer has no form fields, Kaputt no form address, Teuer charges, Hand is manual only.
class RunPreviewTest : public ::testing::TestWithParam<Case>
{
protected:
    // The server must be scripted, and its port known, before the catalogue is written, because
    // each service's Action stores a server URL. The module is opened only after the files exist.
    void SetUp() override
    {
        server.script("/get", ScriptedAnswer::ok("Danke"));
        server.script("/post", ScriptedAnswer::ok("Danke"));
        // Marks every service selected so the preparation looks at all six. Only Getter and Poster
        // end up as requests and only Leer and Kaputt in the unprepared list; the charging and the
        // manual-only service appear in neither.
        const auto selected = [](int nr, const QString& name, QVariantMap extra) {
            extra.insert(QStringLiteral("Ausgewaehlt"), true);
            return engine(nr, name, extra);
        };
        pelvaro::test::createCatalogue(
            dataDir(),
            {selected(1, QStringLiteral("Getter"),
                      {{QStringLiteral("Action"), server.url(QStringLiteral("/get"))}}),
             selected(2, QStringLiteral("Poster"),
                      {{QStringLiteral("Action"), server.url(QStringLiteral("/post"))},
                       {QStringLiteral("Methode"), QStringLiteral("P")},
                       {QStringLiteral("Parameter1"), QStringLiteral("lang=de")},
                       {QStringLiteral("Ref"), true}}),
             selected(3, QStringLiteral("Leer"), {}),
             selected(4, QStringLiteral("Kaputt"), {{QStringLiteral("Action"), QString()}}),
             selected(5, QStringLiteral("Teuer"), {{QStringLiteral("KostetGeld"), true}}),
             selected(6, QStringLiteral("Hand"), {{QStringLiteral("NurManuell"), true}})},
            {},
            {field(1, 1, 1, QStringLiteral("titel;Titel")),
             field(2, 1, 2, QStringLiteral("url;Adresse")),
             field(3, 2, 1, QStringLiteral("name;Titel")),
             field(4, 2, 99, QStringLiteral("feste Angabe"))});
        module = std::make_unique<TDataModule1>(ui);
        ASSERT_TRUE(module->open(dataDir(), QStringLiteral("1")));
        // Clears the record before setting title and address, so no other field carries a value
        // into the requests.
        site.Clear();
        site.TitleEdit = QStringLiteral("Äpfel & Birnen");
        site.URLEdit = QStringLiteral("http://www.obst.example/");
        // The proxy points at the test server itself, so the same server records what the run
        // sends in either route.
        if (GetParam().viaProxy) {
            // The test server takes absolute-form requests as a proxy would.
            settings.proxyHost = QStringLiteral("127.0.0.1");
            settings.proxyPort = QString::number(server.port());
        }
        // A non-default idle limit and CA file let the test see both carried into every prepared
        // request.
        settings.idleTimeLimit = 30;
        settings.caFile = TestDirs::root() + QStringLiteral("/extra.pem");
    }

    // Catalogue files live under the program directory that TestDirs provides.
    static QString dataDir() { return TestDirs::programDir() + QStringLiteral("/daten"); }
    static QString answerDir() { return TestDirs::programDir() + QStringLiteral("/HTML"); }

    // Every service's selection flags and date, as stored.
    QList<QVariantList> catalogueRows()
    {
        // Reads every row with no filter. Comparing these rows before and after catches any write
        // to the selection flags or the last date.
        QList<QVariantList> rows;
        for (const auto& row : module->readRowsMatching(
                 {QStringLiteral("Nr"), QStringLiteral("Ausgewaehlt"), QStringLiteral("NurManuell"),
                  QStringLiteral("ZuletztRegistriert")},
                 QString(), {}))
            rows << row.values;
        return rows;
    }

    TestHttpServer server;
    ScriptedUiServices ui;
    std::unique_ptr<TDataModule1> module;
    pelvaro::site::SiteRecord site;
    ConnectionSettings settings;
};

TEST_P(RunPreviewTest, ShowsTheRequestsTheRunSendsByteForByte)
{
    // Snapshot taken before the preview, so the preview itself is what is checked for side
    // effects.
    const QList<QVariantList> before = catalogueRows();
    const RunPreview preview = RunPreview::prepare(*module, ui, site, answerDir(), settings);
    // The preview must neither store anything nor send anything.
    EXPECT_EQ(catalogueRows(), before);
    EXPECT_TRUE(server.requests().isEmpty());

    // The requests come in service-number order: Getter first, then Poster.
    ASSERT_EQ(preview.requests.size(), 2u);
    const PreviewRequest& get = preview.requests[0];
    const PreviewRequest& post = preview.requests[1];
    EXPECT_EQ(get.entry.Nr, 1);
    EXPECT_EQ(get.entry.Name, QStringLiteral("Getter"));
    EXPECT_EQ(get.methode(), QStringLiteral("GET"));
    // The title keeps its space and ampersand as typed, while the site address has its scheme
    // separator percent-encoded, exactly as this expected URL spells it.
    EXPECT_EQ(
        get.request.url,
        server.url(QStringLiteral("/get?titel=Äpfel & Birnen&url=http%3A%2F%2Fwww.obst.example/")));
    EXPECT_TRUE(get.request.body.isEmpty());
    // Without the Ref flag, the referrer is the scheduler's default page.
    EXPECT_EQ(get.request.referer, SubmissionScheduler::defaultReferringPage());
    EXPECT_EQ(post.entry.Nr, 2);
    EXPECT_EQ(post.methode(), QStringLiteral("POST"));
    EXPECT_EQ(post.request.url, server.url(QStringLiteral("/post")));
    // The fixed parameter comes first, then the form fields in field-number order, and the field
    // without a name last.
    EXPECT_EQ(post.request.body, QStringLiteral("lang=de&name=Äpfel & Birnen&=feste Angabe"));
    // With Ref set, the referrer is a page of the service itself rather than the default one.
    EXPECT_EQ(post.request.referer, QStringLiteral("http://www.dienst2.example/anmelden"));
    // Every request carries the proxy, idle limit and CA file from the settings.
    for (const PreviewRequest& request : preview.requests) {
        EXPECT_EQ(request.request.proxyHost, settings.proxyHost);
        EXPECT_EQ(request.request.idleTimeLimit, 30);
        EXPECT_EQ(request.request.caFile, settings.caFile);
    }

    // The request line names the whole address only when it goes to a proxy; the body
    // follows the blank line as Windows-1252, and the text shows CR LF as line breaks.
    const QByteArray target =
        GetParam().viaProxy ? server.url(QStringLiteral("/post")).toLatin1() : QByteArray("/post");
    // In the proxy route the request line carries the absolute URL; directly it carries only the
    // path.
    const QByteArray requestLine = "POST " + target + " HTTP/1.0\r\n";
    EXPECT_TRUE(post.bytes.startsWith(requestLine)) << post.bytes.data();
    EXPECT_TRUE(post.bytes.endsWith("\r\n\r\nlang=de&name=\xC4pfel & Birnen&=feste Angabe"))
        << post.bytes.data();
    EXPECT_TRUE(post.requestText().startsWith(
        QStringLiteral("POST ") + QString::fromLatin1(target) + QStringLiteral(" HTTP/1.0\n")));
    EXPECT_TRUE(post.requestText().endsWith(
        QStringLiteral("\n\nlang=de&name=Äpfel & Birnen&=feste Angabe")));
    // requestText must have turned every CR LF into a plain line break.
    EXPECT_FALSE(post.requestText().contains(QLatin1Char('\r')));

    // The run itself, with the same settings, puts exactly these bytes on the wire.
    auto list = std::make_unique<SendList>();
    QStringList success;
    QStringList failures;
    // A fresh preparation for the real run. Its failure lines must equal the preview's, so the
    // preview reports the same problems the run would.
    RequestPreparation(*module, ui, site, answerDir()).DatenZumSendenVorbereiten(*list, failures);
    EXPECT_EQ(failures, preview.failureLines);
    // The scheduler gets the same proxy and idle limit as the preview, so the bytes can match.
    SubmissionScheduler::Settings scheduler;
    scheduler.threadCount = 1; // one worker sends in list order
    scheduler.connection.proxyHost = settings.proxyHost;
    scheduler.connection.proxyPort = settings.proxyPort;
    scheduler.connection.idleTimeLimit = settings.idleTimeLimit;
    SubmissionScheduler run(ui, *list, success, failures, scheduler);
    // FormActivate comes before the start, as the run's window would call it.
    run.FormActivate();
    // The spy exists before the click. If runEnded fires during StartenButtonClick itself, the
    // non-empty check catches it instead of waiting for a signal that already came.
    QSignalSpy ended(&run, &SubmissionScheduler::runEnded);
    run.StartenButtonClick();
    ASSERT_TRUE(!ended.isEmpty() || ended.wait(pelvaro::test::HealthyWaitMs));
    // The window is closed only after the run has ended.
    run.FormClose();
    // On failure, the joined failure lines are printed to show which service went wrong.
    EXPECT_EQ(success.size(), 2) << failures.join(QLatin1Char('\n')).toStdString();
    // The server's requests, in arrival order, must equal the previewed bytes of GET and then
    // POST.
    EXPECT_EQ(texts(server.requests()), texts({get.bytes, post.bytes}));
}

// Two instances, named "direct" and "proxy" after their cases.
INSTANTIATE_TEST_SUITE_P(Routes, RunPreviewTest,
                         ::testing::Values(Case{"direct", false}, Case{"proxy", true}),
                         [](const auto& info) { return std::string(info.param.name); });

using RunPreviewUnprepared = RunPreviewTest;

// The same fixture under another name, so this test can be instantiated for the direct route
// alone.
TEST_P(RunPreviewUnprepared, ListsWhatCannotBeSentWithItsReason)
{
    const QList<QVariantList> before = catalogueRows();
    const RunPreview preview = RunPreview::prepare(*module, ui, site, answerDir(), settings);
    EXPECT_EQ(catalogueRows(), before);
    // The run's box for a service without form fields comes with the preview too.
    QStringList boxes;
    // Only message boxes count here, not other things the scripted UI was asked to show.
    for (const ScriptedUiServices::Shown& shown : ui.shown())
        if (shown.kind == ScriptedUiServices::Shown::Kind::Message)
            boxes << shown.text;
    // Exactly one box, for Leer, which has no form fields. Kaputt's missing address raises no box.
    EXPECT_EQ(boxes, QStringList{QStringLiteral(" Nicht-kritischer Fehler Nr. 110219 (Leer)")});

    // The unprepared entries are in service-number order, each with its reason and the address to
    // turn to.
    ASSERT_EQ(preview.unprepared.size(), 2u);
    EXPECT_EQ(preview.unprepared[0].nr, 3);
    EXPECT_EQ(preview.unprepared[0].name, QStringLiteral("Leer"));
    EXPECT_EQ(preview.unprepared[0].reason, QStringLiteral("Nicht verfügbar!"));
    EXPECT_EQ(preview.unprepared[0].address, QStringLiteral("http://www.dienst3.example/anmelden"));
    EXPECT_EQ(preview.unprepared[1].nr, 4);
    EXPECT_EQ(preview.unprepared[1].reason, QStringLiteral("Nicht verfügbar! (Datenbankfehler)"));
    EXPECT_EQ(preview.unprepared[1].address, QStringLiteral("http://www.dienst4.example/"));
    // The summary counts the two requests; the second line counts the two unprepared services, in
    // the plural.
    EXPECT_EQ(preview.summary(), QStringLiteral("2 Suchdienste würden angeschrieben"));
    EXPECT_EQ(preview.unpreparedSummary(),
              QStringLiteral("2 Suchdienste können nicht angeschrieben werden:"));

    // A default preview with one empty entry of each kind checks the singular wording; only the
    // sizes matter.
    RunPreview single;
    single.requests.resize(1);
    single.unprepared.resize(1);
    EXPECT_EQ(single.summary(), QStringLiteral("1 Suchdienst würde angeschrieben"));
    EXPECT_EQ(single.unpreparedSummary(),
              QStringLiteral("1 Suchdienst kann nicht angeschrieben werden:"));
    // With nothing unprepared, there is no heading line at all.
    EXPECT_TRUE(RunPreview().unpreparedSummary().isEmpty());
    // Even a preview with failures sends nothing.
    EXPECT_TRUE(server.requests().isEmpty());
}

// Unprepared services do not depend on the route, so the direct route alone is enough.
INSTANTIATE_TEST_SUITE_P(Routes, RunPreviewUnprepared, ::testing::Values(Case{"direct", false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
