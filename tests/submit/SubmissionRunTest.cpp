// The run's steps around the scheduler: the checks before it and the bookkeeping after it,
// and the session that holds them with the settings, waits and send list.
#include "submit/SubmissionRun.h"

#include "base/SettingsStore.h"

#include "catalogue/TDataModule1.h"
#include "site/FieldGuidance.h"
#include "site/SiteRecord.h"
#include "site/SubmissionLedger.h"
#include "submit/ServiceWaits.h"
#include "submit/SubmissionSession.h"
#include "submit/TEineEngine.h"

#include <QDate>
#include <QDir>
#include <QFile>

#include "CatalogueFixture.h"
#include "ScriptedUiServices.h"
#include "TestDirs.h"

#include <gtest/gtest.h>

#include <memory>

using pelvaro::base::MessageAnswer;
using pelvaro::catalogue::TDataModule1;
using pelvaro::submit::ResultRow;
using pelvaro::submit::SubmissionRun;
using pelvaro::test::engine;
using pelvaro::test::ScriptedUiServices;
using pelvaro::test::TestDirs;
using Start = SubmissionRun::Start;

namespace {

// Three services: Eins is selected with no date, Zwei is selected with a stored date, and Drei is
// manual only with the same date and is not selected. The success and failure lists are handed to
// each run by reference, so lines the test adds to them are what the run sees.
class RunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString data = TestDirs::programDir() + QStringLiteral("/daten");
        const QString date = QStringLiteral("ZuletztRegistriert");
        pelvaro::test::createCatalogue(
            data, {engine(1, QStringLiteral("Eins"), {{QStringLiteral("Ausgewaehlt"), true}}),
                   engine(2, QStringLiteral("Zwei"),
                          {{QStringLiteral("Ausgewaehlt"), true}, {date, 30000.0}}),
                   engine(3, QStringLiteral("Drei"),
                          {{QStringLiteral("NurManuell"), true}, {date, 30000.0}})});
        // The module is opened after the catalogue is written, with the ui that records its
        // messages.
        module = std::make_unique<TDataModule1>(ui);
        ASSERT_TRUE(module->open(data, QStringLiteral("x")));
    }

    // Reads the date by row position in TableTMP. Rows there are in store order, so row 0 is Eins,
    // 1 is Zwei and 2 is Drei.
    QVariant dateOf(int row)
    {
        auto& tmp = module->TableTMP();
        tmp.first();
        return tmp.valueAt(row, tmp.fieldIndex(QStringLiteral("ZuletztRegistriert")));
    }

    ScriptedUiServices ui;
    std::unique_ptr<TDataModule1> module;
    QStringList success;
    QStringList failure;
};

} // namespace

TEST_F(RunTest, ChecksBeforeTheRun)
{
    // The run works on the fixture's own lists, so failure lines added below turn into the
    // "unsaved report" case.
    SubmissionRun run(ui, *module, success, failure);
    const QString site = QStringLiteral("http://www.meine-seite.example/");
    int fieldChecks = 0;
    // Returning -1 means no required field is empty. The counter shows whether checkStart asked
    // about the fields at all.
    const auto allFilled = [&fieldChecks] {
        ++fieldChecks;
        return -1;
    };
    EXPECT_EQ(run.checkStart(allFilled, site, false), Start::Go);
    // A non-negative index names an empty required field, which stops the run with a message about
    // the form fields.
    EXPECT_EQ(run.checkStart([] { return 4; }, site, false), Start::FieldsMissing);
    EXPECT_TRUE(ui.messageTexts().last().startsWith(
        QStringLiteral("Bevor die Anmeldung gestartet werden kann, müssen Sie alle Formularfelder "
                       "ausfüllen!\n\n")));

    // An unsaved report from the last run: OK goes on, Cancel stops.
    failure << QStringLiteral("Alt\tx\t0\r9\thttp://alt.example/");
    // Scripts the answer to the report question that the non-empty failure list raises.
    ui.answer(MessageAnswer::Cancel);
    EXPECT_EQ(run.checkStart(allFilled, site, false), Start::Cancelled);
    EXPECT_TRUE(ui.messageTexts().last().contains(
        QStringLiteral("gehen Sie auf \"Statusbericht\" und klicken")));
    ui.answer(MessageAnswer::Ok);
    EXPECT_EQ(run.checkStart(allFilled, site, false), Start::Go);
    // With the third argument true, the question is skipped and the run goes on.
    EXPECT_EQ(run.checkStart(allFilled, site, true), Start::Go) << "no question with the option on";

    module->AllesNichtAuswaehlen();
    const int checksBefore = fieldChecks;
    // Nothing selected is reported before the fields are looked at.
    EXPECT_EQ(run.checkStart(allFilled, site, true), Start::NothingSelected);
    EXPECT_EQ(ui.messageTexts().last(),
              QStringLiteral("Bevor die Anmeldung gestartet werden kann, müssen Sie mindestens "
                             "einen Suchdienst auswählen!"));
    // The engines table is sorted by name, so position 0 is Drei, the manual-only service.
    module->TableEngines().moveTo(0); // Drei (name order), manual only
    module->EintragAuswaehlen();
    // A selection holding only manual services has nothing to send automatically.
    EXPECT_EQ(run.checkStart(allFilled, site, true), Start::NothingAutomatic);
    // Neither refusal reached the field check, so the counter is unchanged.
    EXPECT_EQ(fieldChecks, checksBefore) << "the fields are looked at only when services are there";

    // An address without its scheme would go out as "FEHLER!!!": the run refuses it, after
    // the fields and before the report question, naming the field.
    module->AllesAuswaehlen();
    // An old report again, so the question would be asked if the address check came after it.
    failure << QStringLiteral("Alt\tx\t0\r9\thttp://alt.example/");
    // Counts the messages shown so far, to prove only the address messages follow.
    const qsizetype shown = ui.messageTexts().size();
    for (const QString& address :
         {QStringLiteral("meine-seite.de"), QStringLiteral("http:/x.de")}) {
        // Neither address has a scheme followed by "//", so both are refused, and the message
        // quotes the value.
        EXPECT_EQ(run.checkStart(allFilled, address, false), Start::AddressInvalid);
        EXPECT_TRUE(ui.messageTexts().last().contains(QStringLiteral("Feld \"URL\" (\"") + address))
            << ui.messageTexts().last().toStdString();
    }
    // One message per address and no report question, so the address check comes first.
    EXPECT_EQ(ui.messageTexts().size(), shown + 2) << "no report question";
    // The address check only looks at the form of the address; which scheme is accepted is left to
    // the field check.
    EXPECT_TRUE(SubmissionRun::siteAddressProblem(QStringLiteral("https://x.example/")).isEmpty());
    EXPECT_TRUE(SubmissionRun::siteAddressProblem(QStringLiteral("ftp://x.example/")).isEmpty())
        << "any scheme: the field check is the place for \"http\"";

    // The record's required fields, in the run's order: the first empty one is the title.
    pelvaro::site::SiteRecord record;
    // A cleared record has every required field empty, and the title comes first in the run's
    // order, giving index 0.
    record.Clear();
    EXPECT_EQ(
        pelvaro::site::FieldGuidance::firstEmptyRequired(SubmissionRun::requiredFieldTexts(record)),
        0);
}

TEST_F(RunTest, BookkeepingStampsTodayAndBuildsTheViews)
{
    // The hand-written line follows the resultLine layout of name, status text and code, then a CR
    // before the service number, then the address, all tab-separated. Here the service number is
    // not a number. Weg carries 77, which no service has.
    success << pelvaro::submit::resultLine(QStringLiteral("Eins"), QStringLiteral("OK"), 200, 1,
                                           QStringLiteral("http://eins.example/?a=1"))
            << pelvaro::submit::resultLine(QStringLiteral("Weg"), QStringLiteral("OK"), 200, 77,
                                           QStringLiteral("http://weg.example/"))
            << QStringLiteral("Kaputt\tOK\t200\rkeine Zahl\thttp://x.example/");
    failure << pelvaro::submit::resultLine(QStringLiteral("Zwei"), QStringLiteral("Not Found"), 404,
                                           2, QStringLiteral("http://zwei.example/add?url=x&t=y"));
    // Counts how often the run reads the date, so one reading for the whole bookkeeping can be
    // checked.
    int clockReadings = 0;
    SubmissionRun run(ui, *module, success, failure, [&clockReadings] {
        ++clockReadings;
        return QDate(2026, 12, 10);
    });
    // Books the results: dates the successful services and builds the rows for the views.
    run.ErgebnisseUebernehmen();
    EXPECT_EQ(clockReadings, 1) << "one date for the whole run";

    // The date is stored as a day count, a double, from the base day this expectation counts from.
    EXPECT_EQ(dateOf(0).toDouble(), double(QDate(1899, 12, 30).daysTo(QDate(2026, 12, 10))));
    EXPECT_EQ(dateOf(1).toDouble(), 30000.0) << "failures change nothing";
    EXPECT_EQ(dateOf(2).toDouble(), 30000.0) << "a manual service keeps its date";
    // Only service 77 is reported, because no service has that number. Kaputt's unparsable number
    // is skipped without a box.
    EXPECT_EQ(ui.messageTexts(),
              QStringList{QStringLiteral("Unkritischer Fehler. Fehler-Nr. 399501")})
        << "only the number that is gone; a number that does not parse is skipped";
    // Every success line gives a row, including the unknown and the broken one.
    ASSERT_EQ(run.successRows().size(), 3u);
    // Rows hold service, code and status text. A success row keeps no address, while the failure
    // row below keeps its address without the query, so the address ends at "/add".
    EXPECT_EQ(run.successRows().front(), (ResultRow{QStringLiteral("Eins"), QStringLiteral("200"),
                                                    QStringLiteral("OK"), QString()}));
    ASSERT_EQ(run.failureRows().size(), 1u);
    EXPECT_EQ(run.failureRows().front(),
              (ResultRow{QStringLiteral("Zwei"), QStringLiteral("404"), QStringLiteral("Not Found"),
                         QStringLiteral("http://zwei.example/add")}));
    // After the bookkeeping, TableTMP has no index left and is read in store order again.
    EXPECT_TRUE(module->TableTMP().indexName().isEmpty()) << "back in store order";
    EXPECT_FALSE(ui.waitNoticeShown());
}

TEST_F(RunTest, NothingPreparedEndsTheRunAfterThePreparation)
{
    // Every selected service charges for entries: the preparation deselects them silently
    // and leaves nothing to send.
    const QString data = TestDirs::programDir() + QStringLiteral("/daten");
    // The open module is released before the catalogue is rewritten.
    module.reset();
    pelvaro::test::createCatalogue(
        data,
        {engine(1, QStringLiteral("Eins"),
                {{QStringLiteral("Ausgewaehlt"), true}, {QStringLiteral("KostetGeld"), true}}),
         engine(2, QStringLiteral("Zwei"),
                {{QStringLiteral("Ausgewaehlt"), true}, {QStringLiteral("KostetGeld"), true}}),
         engine(3, QStringLiteral("Drei"))});
    module = std::make_unique<TDataModule1>(ui);
    ASSERT_TRUE(module->open(data, QStringLiteral("x")));
    // A line from the last run, which the preparation must clear.
    failure << QStringLiteral("Alt\tx\t0\r9\thttp://alt.example/");

    SubmissionRun run(ui, *module, success, failure);
    // Passing true skips the report question, so the start goes ahead despite the old line.
    ASSERT_EQ(run.checkStart([] { return -1; }, QStringLiteral("http://x.example/"), true),
              Start::Go);
    auto list = std::make_unique<pelvaro::submit::SendList>();
    // Both selected services charge for entries and the third is not selected, so nothing is
    // prepared.
    EXPECT_EQ(run.prepare(pelvaro::site::SiteRecord(), TestDirs::programDir(), *list), 0);

    EXPECT_TRUE(success.isEmpty());
    EXPECT_TRUE(failure.isEmpty()) << "the last run's lines went when this one started";
    // The counters after the preparation, which the other connection below must also read.
    EXPECT_EQ(module->counters(), (pelvaro::catalogue::SelectionCounters{3, 0, 0, 0}));
    EXPECT_TRUE(ui.messageTexts().isEmpty());
    EXPECT_FALSE(ui.waitNoticeShown());
    // Posted for good: another connection sees the deselection.
    TDataModule1 other(ui);
    ASSERT_TRUE(other.open(data, QStringLiteral("x")));
    EXPECT_EQ(other.counters(), (pelvaro::catalogue::SelectionCounters{3, 0, 0, 0}));
}

namespace {

// Two form services and two IndexNow endpoints, all selected for automatic submission.
class IndexNowRunTest : public RunTest
{
protected:
    // Replaces the base SetUp entirely: only Eins has a form field, number 2, which maps to the
    // site URL. The two endpoints use IndexNow with an empty method.
    void SetUp() override
    {
        const QString data = TestDirs::programDir() + QStringLiteral("/daten");
        const QVariantMap selected{{QStringLiteral("Ausgewaehlt"), true}};
        QVariantMap endpoint = selected;
        endpoint.insert(QStringLiteral("IndexNow"), true);
        endpoint.insert(QStringLiteral("Methode"), QString());
        QVariantMap bing = endpoint;
        bing.insert(QStringLiteral("Action"), QStringLiteral("https://www.bing.example/indexnow"));
        QVariantMap yep = endpoint;
        yep.insert(QStringLiteral("Action"),
                   QStringLiteral("https://indexnow.yep.example/indexnow"));
        pelvaro::test::createCatalogue(
            data,
            {engine(1, QStringLiteral("Eins"), selected), engine(2, QStringLiteral("Bing"), bing),
             engine(3, QStringLiteral("Yep"), yep)},
            {},
            {{{QStringLiteral("FelderID"), 1},
              {QStringLiteral("EngineID"), 1},
              {QStringLiteral("FeldNrInVindrel"), 2},
              {QStringLiteral("FeldNameInEngine"), QStringLiteral("url;")}}});
        module = std::make_unique<TDataModule1>(ui);
        ASSERT_TRUE(module->open(data, QStringLiteral("x")));
        record.Clear();
        record.URLEdit = QStringLiteral("https://www.meine-site.example/");
        record.indexNowKey = QStringLiteral("Schluessel-0123456789");
        // The site's own URL is followed by these extra addresses in the urlList sent to each
        // endpoint.
        record.indexNowUrls = {QStringLiteral("https://www.meine-site.example/neu.html")};
    }

    // Numbers of the services still selected, as stored, in whatever order the query returns.
    std::vector<qint64> selectedNumbers()
    {
        std::vector<qint64> numbers;
        for (const auto& row :
             module->readRowsMatching({QStringLiteral("Nr")}, QStringLiteral("Ausgewaehlt = 1")))
            numbers.push_back(row.values.at(0).toLongLong());
        return numbers;
    }

    pelvaro::site::SiteRecord record;
    // One send list per test, reused by every prepare call in it.
    std::unique_ptr<pelvaro::submit::SendList> list = std::make_unique<pelvaro::submit::SendList>();
};

} // namespace

TEST_F(IndexNowRunTest, EndpointsArePreparedAsJsonPostsUnlessTheyWaitOrTheSiteHasNoKey)
{
    SubmissionRun run(ui, *module, success, failure);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // A wait one hour ahead for endpoint 3, set in the run's journal before the preparation, holds
    // that endpoint back.
    run.journal().waits.wait(QStringLiteral("https://indexnow.yep.example/indexnow"),
                             now.addSecs(3600));
    // Eins and endpoint 2 are prepared; endpoint 3 waits.
    ASSERT_EQ(run.prepare(record, TestDirs::root(), *list), 2);
    // The entries are in service order, so index 1 is endpoint 2.
    const pelvaro::submit::TEineEngine& bing = list->entries[1];
    EXPECT_TRUE(bing.IndexNow);
    EXPECT_EQ(bing.URL, QStringLiteral("https://www.bing.example/indexnow"));
    EXPECT_TRUE(
        bing.PostDaten.contains(QStringLiteral("\"urlList\":[\"https://www.meine-site.example/\","
                                               "\"https://www.meine-site.example/neu.html\"]")));
    // The site's key goes onto the list, for the endpoints to send with.
    EXPECT_EQ(list->indexNowKey, record.indexNowKey);
    ASSERT_EQ(failure.size(), 1);
    // The waiting endpoint gets a failure line that starts with its name and the 429-style reason.
    EXPECT_TRUE(failure.first().startsWith(QStringLiteral("Yep\tzu viele Anfragen")));
    // Prepared services are deselected; the held-back one keeps its selection for a later run.
    EXPECT_EQ(selectedNumbers(), std::vector<qint64>{3}) << "the waiting one stays selected";

    // Without a key nothing of IndexNow is prepared; the endpoints stay selected and the
    // run says why, without a failure line.
    module->AllesAuswaehlen();
    // With the key cleared, the same record must produce no IndexNow work at all.
    record.indexNowKey.clear();
    SubmissionRun keyless(ui, *module, success, failure);
    ASSERT_EQ(keyless.prepare(record, TestDirs::root(), *list), 1);
    // The earlier failure line went when this run started, and a missing key adds none.
    EXPECT_TRUE(failure.isEmpty());
    EXPECT_EQ(selectedNumbers(), (std::vector<qint64>{2, 3}));
    EXPECT_TRUE(
        keyless.indexNowStopText().contains(QStringLiteral("noch keinen IndexNow-Schlüssel")));
}

TEST_F(IndexNowRunTest, AnswersGoIntoTheLedgerAndHeldBackEndpointsAreSelectedAgain)
{
    SubmissionRun run(ui, *module, success, failure, [] { return QDate(2026, 12, 10); });
    // All three are prepared, which deselects all three.
    ASSERT_EQ(run.prepare(record, TestDirs::root(), *list), 3);
    const QDateTime when = QDateTime::currentDateTimeUtc();
    auto& journal = run.journal();
    // Outcomes as the scheduler would record them: the service number, flags, HTTP code and text,
    // the time, and for the 429 answer a not-before time one minute later.
    journal.outcomes.push_back({1, false, true, false, 200, QStringLiteral("OK"), when, {}});
    journal.outcomes.push_back(
        {2, true, false, false, 429, QStringLiteral("zu viele Anfragen"), when, when.addSecs(60)});
    // Services 1 and 2 went out; service 3 was held back during the run.
    journal.sent << 1 << 2;
    journal.heldBack << 3;
    success << pelvaro::submit::resultLine(QStringLiteral("Eins"), QStringLiteral("OK"), 200, 1,
                                           QStringLiteral("http://eins.example/"));
    run.ErgebnisseUebernehmen();
    // The held-back service is selected again, while the sent ones stay deselected.
    EXPECT_EQ(selectedNumbers(), std::vector<qint64>{3});

    // Writes the journal's outcomes into the record's ledger.
    ASSERT_TRUE(run.recordInLedger(record));
    using Outcome = pelvaro::site::LedgerEntry::Outcome;
    const auto* form = record.ledger.entry(1);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->outcome, Outcome::Accepted);
    EXPECT_TRUE(form->addresses.isEmpty());
    // The form entry carries the site's fingerprint.
    EXPECT_EQ(form->fingerprint, pelvaro::site::SubmissionLedger::siteFingerprint(record));
    const auto* bing = record.ledger.entry(2);
    ASSERT_NE(bing, nullptr);
    EXPECT_EQ(bing->outcome, Outcome::TooManyRequests);
    EXPECT_EQ(bing->notBefore, when.addSecs(60));
    // An endpoint entry keeps the addresses it was sent: the site URL, then the extra one.
    EXPECT_EQ(bing->addresses,
              (QStringList{QStringLiteral("https://www.meine-site.example/"),
                           QStringLiteral("https://www.meine-site.example/neu.html")}));
    EXPECT_EQ(record.ledger.entry(3), nullptr) << "held back: nothing was sent";
    // The accepted form service needs nothing more, while endpoint 2, refused with 429, is due
    // again.
    EXPECT_FALSE(record.ledger.needsSubmission(1, false, record));
    EXPECT_TRUE(record.ledger.needsSubmission(2, true, record));
}

// A scheduler window closed without Start, or a run aborted before every request was handed
// out: what never went out is selected again, and with nothing sent at all the last run's
// report stays as it was.
TEST_F(IndexNowRunTest, ServicesThatWereNeverSentAreSelectedAgain)
{
    // A success line from an earlier run, which must survive a run that sends nothing.
    const QString previous = pelvaro::submit::resultLine(
        QStringLiteral("Alt"), QStringLiteral("OK"), 200, 1, QStringLiteral("http://alt.example/"));
    success << previous;
    // Eins's stored date before this run, for comparison.
    const QVariant noDate =
        module->readRowsMatching({QStringLiteral("ZuletztRegistriert")}, QStringLiteral("Nr = 1"))
            .front()
            .values.at(0);
    {
        SubmissionRun run(ui, *module, success, failure, [] { return QDate(2026, 12, 10); });
        // Preparing deselects all three.
        ASSERT_EQ(run.prepare(record, TestDirs::root(), *list), 3);
        EXPECT_TRUE(selectedNumbers().empty());
        // With nothing in the journal's sent list, the bookkeeping treats the run as never sent.
        run.ErgebnisseUebernehmen();
        EXPECT_FALSE(run.somethingSent());
        EXPECT_EQ(selectedNumbers(), (std::vector<qint64>{1, 2, 3}));
        EXPECT_EQ(success, QStringList{previous}) << "the last report stands";
        ASSERT_EQ(run.successRows().size(), 1u);
        EXPECT_EQ(run.successRows().front().Suchdienst, QStringLiteral("Alt"));
        // The old success line names service 1 but must not date it again.
        EXPECT_EQ(
            module
                ->readRowsMatching({QStringLiteral("ZuletztRegistriert")}, QStringLiteral("Nr = 1"))
                .front()
                .values.at(0),
            noDate)
            << "the last run's success is not dated again";
        // All three count as automatic again.
        EXPECT_EQ(module->counters().AnzAutomatisch, 3);
    }
    {
        // One request out, the run aborted before the others' turn.
        SubmissionRun run(ui, *module, success, failure, [] { return QDate(2026, 12, 10); });
        ASSERT_EQ(run.prepare(record, TestDirs::root(), *list), 3);
        // Only endpoint 2 went out before the abort.
        run.journal().sent << 2;
        failure << pelvaro::submit::resultLine(QStringLiteral("Bing"), QStringLiteral("Abbruch"), 0,
                                               2, QStringLiteral("https://www.bing.example/"));
        run.ErgebnisseUebernehmen();
        EXPECT_TRUE(run.somethingSent());
        // The sent service stays deselected, and the two that never went out are selected again.
        EXPECT_EQ(selectedNumbers(), (std::vector<qint64>{1, 3}));
        // Once anything was sent, this run's report replaces the old one; the old success line is
        // gone.
        EXPECT_TRUE(success.isEmpty()) << "this run's report replaces the last one";
        EXPECT_EQ(failure.size(), 1);
    }
}

// The settings a run goes out with: the stored ones, and over them what one command line
// call gives. A proxy given for the call names its own port or none; a CA file given for the
// call counts even when empty.
TEST(ConnectionSettingsTest, TheCallsOptionsGoOverTheStoredSettings)
{
    using pelvaro::submit::ConnectionSettings;
    // Starts from the defaults and sets every stored value the overrides can hide.
    pelvaro::base::Settings stored = pelvaro::base::Settings::defaults();
    stored.proxyHost = QStringLiteral("cache.firma.example");
    stored.proxyPort = QStringLiteral("3128");
    stored.idleTimeLimit = 45;
    stored.caFile = QStringLiteral("/etc/firma-ca.pem");
    struct Case
    {
        ConnectionSettings::Overrides overrides;
        QString host;
        QString port;
        QString caFile;
    };
    // The first member of an override is the proxy: host and port in one string, or a host alone,
    // and either way no separate port. The second is the CA file: {} keeps the stored file, while
    // an empty string clears it.
    const Case cases[] = {
        {{}, stored.proxyHost, stored.proxyPort, stored.caFile},
        {{QStringLiteral("127.0.0.1:8080"), {}},
         QStringLiteral("127.0.0.1:8080"),
         QString(),
         stored.caFile},
        {{QStringLiteral("anderer.example"), {}},
         QStringLiteral("anderer.example"),
         QString(),
         stored.caFile},
        {{{}, QStringLiteral("/tmp/test-ca.pem")},
         stored.proxyHost,
         stored.proxyPort,
         QStringLiteral("/tmp/test-ca.pem")},
        {{{}, QString()}, stored.proxyHost, stored.proxyPort, QString()},
    };
    for (const Case& c : cases) {
        // Merges the stored settings with this call's options.
        const ConnectionSettings connection = ConnectionSettings::from(stored, c.overrides);
        EXPECT_EQ(connection.proxyHost, c.host);
        EXPECT_EQ(connection.proxyPort, c.port);
        EXPECT_EQ(connection.caFile, c.caFile);
        // No override touches the idle limit, so it always comes from the stored settings.
        EXPECT_EQ(connection.idleTimeLimit, 45);
        // What every exchange then sends with.
        pelvaro::submit::ExchangeRequest request;
        request.url = QStringLiteral("https://www.ziel.example/");
        // applyTo copies the connection fields into the request and leaves its URL alone.
        connection.applyTo(request);
        EXPECT_EQ(request.proxyHost, c.host);
        EXPECT_EQ(request.proxyPort, c.port);
        EXPECT_EQ(request.caFile, c.caFile);
        EXPECT_EQ(request.idleTimeLimit, 45);
        EXPECT_EQ(request.url, QStringLiteral("https://www.ziel.example/"));
    }
}

// The session the window and the command line share: the stored waits hold a service back,
// the call's options set the workers and the proxy, and the waits of this run are stored;
// settings that cannot be written are told, and the outcome is filed all the same.
TEST_F(IndexNowRunTest, ASessionRunsWithTheStoredSettingsAndKeepsItsWaits)
{
    using pelvaro::base::SettingsStore;
    using pelvaro::submit::ServiceWaits;
    using pelvaro::submit::SubmissionSession;
    const QString bing = QStringLiteral("https://www.bing.example/indexnow");
    const QString yep = QStringLiteral("https://indexnow.yep.example/indexnow");
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The settings file is written under the test root and replaced by a folder in the second
    // pass.
    const QString file = TestDirs::root() + QStringLiteral("/session-settings.ini");
    SettingsStore store(file);
    store.settings() = pelvaro::base::Settings::defaults();
    // The stored thread count and proxy differ from the call's, so it is clear which one wins.
    store.settings().threadCount = 7;
    store.settings().proxyHost = QStringLiteral("cache.firma.example");
    store.settings().proxyPort = QStringLiteral("3128");
    ServiceWaits waits;
    waits.wait(yep, now.addSecs(3600));
    // Endpoint 3's one-hour wait is stored as text relative to now.
    store.settings().serviceWaits = waits.toText(now);
    ASSERT_TRUE(store.SaveSettings());

    for (const bool writable : {true, false}) {
        SCOPED_TRACE(writable ? "writable settings" : "settings that cannot be written");
        // Each pass starts with every service selected.
        module->AllesAuswaehlen();
        // The call's options: three workers and a proxy given as host with port, with no CA file
        // override.
        SubmissionSession session(ui, *module, success, failure, &store,
                                  {3, {QStringLiteral("127.0.0.1:8080"), std::nullopt}});
        const pelvaro::submit::SubmissionScheduler::Settings scheduler =
            session.schedulerSettings();
        EXPECT_EQ(scheduler.threadCount, 3);
        EXPECT_EQ(scheduler.connection.proxyHost, QStringLiteral("127.0.0.1:8080"));
        EXPECT_TRUE(scheduler.connection.proxyPort.isEmpty());
        // The scheduler records into the session's own journal, which is what the bookkeeping
        // later reads.
        EXPECT_EQ(scheduler.journal, &session.run().journal());

        // Pass one holds back endpoint 3 from the stored wait and prepares 2. Pass two also loads
        // the wait for endpoint 2 that pass one stored, so only Eins is prepared.
        ASSERT_EQ(session.prepare(record, TestDirs::root()), writable ? 2 : 1)
            << "the stored waits hold services back";
        // A service answered 429 in this run.
        session.run().journal().waits.wait(writable ? bing : QStringLiteral("https://neu.example/"),
                                           now.addSecs(7200));
        if (!writable) {
            // Replacing the file with a folder makes saving the settings fail.
            QFile::remove(file);
            ASSERT_TRUE(QDir().mkpath(file)) << "a folder where the file should be";
        }
        const qsizetype messagesBefore = ui.messageTexts().size();
        const SubmissionSession::Filed filed = session.fileOutcome(record);
        // The results are filed even when the waits cannot be kept.
        EXPECT_TRUE(filed.resultsFiled);
        EXPECT_EQ(filed.waitsKept, writable);
        // A failed save shows exactly one message; a successful one shows none.
        EXPECT_EQ(ui.messageTexts().size() - messagesBefore, writable ? 0 : 1);
        // The journal lists nothing as sent, so all three are selected again.
        EXPECT_EQ(selectedNumbers(), (std::vector<qint64>{1, 2, 3})) << "nothing was sent";
        if (writable) {
            SettingsStore written(file);
            ASSERT_TRUE(written.LoadSettings());
            const ServiceWaits stored = ServiceWaits::fromText(written.settings().serviceWaits);
            // Both the stored wait and this run's new wait are in the file.
            EXPECT_TRUE(stored.blockedUntil(bing, now).has_value());
            EXPECT_TRUE(stored.blockedUntil(yep, now).has_value());
            // The call's thread count and proxy are used for the run only and never written.
            EXPECT_EQ(written.settings().threadCount, 7) << "the call's options are not stored";
            EXPECT_EQ(written.settings().proxyHost, QStringLiteral("cache.firma.example"));
        }
    }
    // Removes the folder left by the second pass, so the path is free for later tests.
    QDir(file).removeRecursively();
}
