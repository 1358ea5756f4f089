// The scheduler's rules against a real local server: slots, counters, the brake, both abort
// paths, the closing rules and the result lines.
#include "submit/SubmissionScheduler.h"

#include "DescriptorLimit.h"
#include "ScriptedUiServices.h"
#include "TestDirs.h"
#include "TestHttpServer.h"
#include "TestTlsServer.h"
#include "TestWaits.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;
using pelvaro::base::MessageAnswer;
using pelvaro::submit::SendList;
using pelvaro::submit::SubmissionScheduler;
using pelvaro::test::ScriptedAnswer;
using pelvaro::test::ScriptedUiServices;
using pelvaro::test::TestDirs;
using pelvaro::test::TestHttpServer;
using pelvaro::test::TestTlsServer;
using State = SubmissionScheduler::SlotState;

namespace {

// Counts this process's open descriptors by listing /proc/self/fd. The count is only ever compared
// with an earlier count taken the same way, so the listing's own directory handle shows up in
// both.
int openDescriptors()
{
    // Entries for sockets and pipes point at no real file, and the System filter is what brings
    // such entries into the list.
    return int(QDir(QStringLiteral("/proc/self/fd"))
                   .entryList(QDir::NoDotAndDotDot | QDir::System)
                   .size());
}

// Each test gets a fresh local server with four scripted paths, an empty send list that fill()
// loads, and the two result lists that the scheduler appends its lines to.
class SchedulerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server.script("/ok", ScriptedAnswer::ok("a\r\nb\nc"));
        // A plain 404 with no headers. The failure line then reads "Not Found" and 404.
        server.script("/fail", ScriptedAnswer::status("HTTP/1.0 404 Not Found", {}));
        // Accepts the connection and never replies. This drives the idle-limit test and both abort
        // paths.
        server.script("/never", ScriptedAnswer::neverAnswer());
        // The 300 ms delay keeps these exchanges running while a test inspects slot states right
        // after Start. It also lets a quick /fail entry be filed first.
        server.script("/slow", [] {
            ScriptedAnswer a = ScriptedAnswer::ok("langsam");
            a.delay = 300ms;
            return a;
        }());
        // The answer pages land in this HTML directory. One test lists its files to prove that
        // nothing else was written.
        QDir().mkpath(answers());
    }

    static QString answers() { return TestDirs::programDir() + QStringLiteral("/HTML"); }

    // Entries named "Dienst <i>" (or the given names) going to the given paths.
    void fill(const QStringList& paths, const QStringList& names = {})
    {
        // The list is cleared before refilling, because a test may call fill() more than once on
        // the same list.
        list.clear();
        for (int i = 0; i < paths.size(); ++i) {
            auto& e = list.entries[size_t(i)];
            e.Name = names.value(i, QStringLiteral("Dienst %1").arg(i + 1));
            // Nr shows up after the "\r" in each result line. For example, the third entry gives
            // "Dienst 3\tNot Found\t404\r102\t<url>".
            e.Nr = 100 + i;
            e.URL = server.url(paths.at(i));
            e.PostDaten = QStringLiteral("XXX");
            // The page path is built straight from the entry name, so a name like "../böse" would
            // point outside HTML. A later test checks that the scheduler refuses such a name.
            e.AntwortDatei = answers() + QLatin1Char('/') + e.Name + QStringLiteral(".html");
        }
        list.count = int(paths.size());
    }

    // The idle limit is in seconds, and its default of 120 keeps healthy services clear of it.
    // Every scheduler is activated as the form would be, so tests can read panels at once.
    std::unique_ptr<SubmissionScheduler> make(int threads, int idleTimeLimit = 120)
    {
        SubmissionScheduler::Settings settings;
        settings.threadCount = threads;
        settings.connection.idleTimeLimit = idleTimeLimit;
        auto scheduler =
            std::make_unique<SubmissionScheduler>(ui, list, success, failure, settings);
        scheduler->FormActivate();
        return scheduler;
    }

    static QString runToEnd(SubmissionScheduler& scheduler)
    {
        // The spy must exist before the click, because a run can end inside the click itself, for
        // example on an empty list or an unusable CA file.
        QSignalSpy ended(&scheduler, &SubmissionScheduler::runEnded);
        scheduler.StartenButtonClick();
        // Waiting only when nothing has arrived yet means a run that ended synchronously is not
        // reported as a timeout.
        if (ended.isEmpty()) {
            EXPECT_TRUE(ended.wait(pelvaro::test::HealthyWaitMs));
        }
        // Gives the message that runEnded carried, or an empty string if the run did not end in
        // time.
        return ended.isEmpty() ? QString() : ended.first().first().toString();
    }

    TestHttpServer server;
    ScriptedUiServices ui;
    SendList list;
    // The scheduler holds these two lists by reference and appends one line per filed exchange.
    // Successes go to success and failures go to failure.
    QStringList success;
    QStringList failure;
};

} // namespace

TEST_F(SchedulerTest, HandsOutInListOrderToTheLowestFreeSlots)
{
    // Three entries on five threads: slots 0–2 are taken, slots 3–4 stay ready, and slots 5 and
    // beyond are deactivated.
    fill({QStringLiteral("/slow"), QStringLiteral("/slow"), QStringLiteral("/fail")});
    auto scheduler = make(5);
    // panel(0) shows the thread count and panel(2) shows how many entries remain to be sent.
    EXPECT_EQ(scheduler->panel(0), QStringLiteral("Aktivierte Threads: 5"));
    EXPECT_EQ(scheduler->panel(2), QStringLiteral("Zu übertragen: Einträge 3"));
    EXPECT_EQ(scheduler->startButtonCaption(), QStringLiteral("Start"));

    QSignalSpy ended(scheduler.get(), &SubmissionScheduler::runEnded);
    scheduler->StartenButtonClick();
    EXPECT_EQ(scheduler->startButtonCaption(), QStringLiteral("Abbrechen"));
    // Slot indices start at 0, but captions count from 1, so slot(3) reads "Thread 4".
    EXPECT_EQ(scheduler->slot(0).caption, QStringLiteral("Thread 1 belegt"));
    EXPECT_EQ(scheduler->slot(2).state, State::Belegt);
    EXPECT_EQ(scheduler->slot(3).caption, QStringLiteral("Thread 4 bereit"));
    EXPECT_EQ(scheduler->slot(4).state, State::Bereit);
    EXPECT_EQ(scheduler->slot(5).caption, QStringLiteral("Thread 6 deaktiviert"));
    EXPECT_EQ(scheduler->LaufendeThreads(), 3);
    EXPECT_EQ(scheduler->ImLauf(), 3);

    ASSERT_TRUE(ended.wait(pelvaro::test::HealthyWaitMs));
    EXPECT_EQ(ended.first().first().toString(),
              QStringLiteral("Die Übertragung ist abgeschlossen!"));
    EXPECT_EQ(ui.messageTexts().last(), QStringLiteral("Die Übertragung ist abgeschlossen!"));
    // Results are filed in the order the exchanges end: the quick failure first.
    ASSERT_EQ(failure.size(), 1);
    EXPECT_EQ(failure.first(), QStringLiteral("Dienst 3\tNot Found\t404\r102\t") +
                                   server.url(QStringLiteral("/fail")));
    ASSERT_EQ(success.size(), 2);
    // The two slow exchanges can finish in either order, so their lines are sorted before
    // comparing.
    QStringList sorted = success;
    sorted.sort();
    EXPECT_EQ(sorted.first(),
              QStringLiteral("Dienst 1\tOK\t200\r100\t") + server.url(QStringLiteral("/slow")));
    EXPECT_EQ(scheduler->labelErfolg(), QStringLiteral("Erfolgreiche Anmeldungen: 2"));
    EXPECT_EQ(scheduler->labelFehler(), QStringLiteral("Nicht gelungene Anmeldungen: 1"));
    // After a run, Start is disabled even though its caption is back to "Start". Closing is then
    // allowed.
    EXPECT_FALSE(scheduler->startButtonEnabled());
    EXPECT_EQ(scheduler->startButtonCaption(), QStringLiteral("Start"));
    EXPECT_TRUE(scheduler->SchliessenButtonClick());
}

TEST_F(SchedulerTest, AnswerPagesAreSavedOnlyUnderSafeNames)
{
    // The names cover three cases: one usable file name, one that climbs out of the directory, and
    // one whose service fails.
    fill({QStringLiteral("/ok"), QStringLiteral("/ok"), QStringLiteral("/fail")},
         {QStringLiteral("Gut"), QStringLiteral("../böse"), QStringLiteral("Fehler")});
    auto scheduler = make(2);
    EXPECT_EQ(runToEnd(*scheduler), QStringLiteral("Die Übertragung ist abgeschlossen!"));
    QFile page(answers() + QStringLiteral("/Gut.html"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    // The bare LF has become CRLF and a closing CRLF has been added, while the existing CRLF was
    // not doubled.
    EXPECT_EQ(page.readAll(), QByteArray("a\r\nb\nc\r\n"));
    EXPECT_EQ(success.size(), 2) << "a name that is no file name still counts as a success";
    // Only Gut.html exists: the failed service left no page and the unsafe name wrote none.
    EXPECT_EQ(QDir(answers()).entryList(QDir::Files), QStringList{QStringLiteral("Gut.html")});
    // This also checks that nothing landed one level up, where "../böse" would have pointed.
    EXPECT_FALSE(QFile::exists(TestDirs::programDir() + QStringLiteral("/böse.html")));
}

// Two services of one name share an answer page. Their workers write at the same time, yet
// the page holds one whole answer: the one whose result was filed last.
TEST_F(SchedulerTest, OneNameTwoAnswersLeavesTheLastFiledPage)
{
    // Hundreds of kilobytes per answer (20000 × 13 and 30000 × 8 bytes) make the two workers'
    // writes overlap in time.
    const QByteArray first = QByteArray("erste Seite\r\n").repeated(20000);
    const QByteArray second = QByteArray("zweite\r\n").repeated(30000);
    server.script("/erste", ScriptedAnswer::ok(first));
    server.script("/zweite", ScriptedAnswer::ok(second));
    fill({QStringLiteral("/erste"), QStringLiteral("/zweite")},
         {QStringLiteral("Doppelt"), QStringLiteral("Doppelt")});
    auto scheduler = make(2);

    EXPECT_EQ(runToEnd(*scheduler), QStringLiteral("Die Übertragung ist abgeschlossen!"));

    ASSERT_EQ(success.size(), 2);
    // The last line in success tells which exchange was filed last.
    const bool secondFiledLast = success.last().endsWith(server.url(QStringLiteral("/zweite")));
    QFile page(answers() + QStringLiteral("/Doppelt.html"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    // The page must equal one answer byte for byte, never a mix of the two.
    EXPECT_TRUE(page.readAll() == (secondFiledLast ? second : first));
}

// A service that accepts the connection and then says nothing no longer keeps the run from
// ending: after the idle time limit its exchange is filed as a failure.
// The short limit is the hung service's only: a healthy service beside it would be held to
// it too, and on a busy machine may not answer within a second.
TEST_F(SchedulerTest, TheIdleLimitEndsAHungService)
{
    fill({QStringLiteral("/never")});
    // The idle limit is one second, which also appears in the failure text.
    auto scheduler = make(2, 1);

    EXPECT_EQ(runToEnd(*scheduler), QStringLiteral("Die Übertragung ist abgeschlossen!"));

    EXPECT_TRUE(success.isEmpty());
    ASSERT_EQ(failure.size(), 1);
    EXPECT_EQ(failure.first(),
              QStringLiteral("Dienst 1\tZeitüberschreitung: 1 Sekunde lang keine Daten "
                             "empfangen\t404\r100\t") +
                  server.url(QStringLiteral("/never")));
    // The hung worker is counted out once its exchange is filed.
    EXPECT_EQ(scheduler->LaufendeThreads(), 0);
}

// Without an eventfd for the inbox the workers' reports still reach the main thread.
TEST_F(SchedulerTest, RunsWithoutAWakeEvent)
{
    fill({QStringLiteral("/ok"), QStringLiteral("/fail"), QStringLiteral("/ok")});
    std::unique_ptr<SubmissionScheduler> scheduler;
    {
        // The descriptor limit lasts only while the scheduler is built, so it cannot get a wake
        // event. The limit is lifted before the run, so the run can still open sockets.
        pelvaro::test::DescriptorLimit limit;
        // If the limit did not take hold, the test would prove nothing, so it stops here.
        ASSERT_TRUE(limit.active());
        scheduler = make(2);
    }

    EXPECT_EQ(runToEnd(*scheduler), QStringLiteral("Die Übertragung ist abgeschlossen!"));
    EXPECT_EQ(success.size(), 2);
    EXPECT_EQ(failure.size(), 1);
}

TEST_F(SchedulerTest, TheErrorRateBrakeStopsHandingOut)
{
    const auto failing = [](int n) {
        QStringList paths;
        for (int i = 0; i < n; ++i)
            paths << QStringLiteral("/fail");
        return paths;
    };
    // 30 failures alone do not brake.
    fill(failing(30));
    // One thread means exchanges are filed one at a time, so the count of filed failures is exact
    // when the brake engages.
    auto thirty = make(1);
    EXPECT_EQ(runToEnd(*thirty), QStringLiteral("Die Übertragung ist abgeschlossen!"));
    EXPECT_EQ(failure.size(), 30);

    // The 31st does: no new entry is handed out, and the box gives the rate.
    failure.clear();
    fill(failing(40));
    auto forty = make(1);
    const QString message = runToEnd(*forty);
    EXPECT_EQ(failure.size(), 31);
    EXPECT_TRUE(message.startsWith(QStringLiteral(
        "Die Übertragung wurde wegen zu hoher Fehlerquote (100%) abgebrochen! \n\n")))
        << message.toStdString();
    // The first argument is failures and the second is successes, and the percentage is rounded
    // down. For example, 2 failures against 1 success is 66, not 67.
    EXPECT_EQ(SubmissionScheduler::Fehlerquote(20, 20), 50);
    // With nothing filed yet the rate is 0, not a division by zero.
    EXPECT_EQ(SubmissionScheduler::Fehlerquote(0, 0), 0);
    EXPECT_EQ(SubmissionScheduler::Fehlerquote(2, 1), 66);
}

TEST_F(SchedulerTest, AnAbortRequestLetsTheRunningOnesFinish)
{
    fill({QStringLiteral("/ok"), QStringLiteral("/fail"), QStringLiteral("/ok"),
          QStringLiteral("/ok")});
    // Two threads on four entries: the first click hands out /ok and /fail, and the other two
    // wait.
    auto scheduler = make(2);
    QSignalSpy ended(scheduler.get(), &SubmissionScheduler::runEnded);
    scheduler->StartenButtonClick();
    // This scripts the Yes that the confirmation box of the second click asks for.
    ui.answer(MessageAnswer::Yes);
    scheduler->StartenButtonClick();
    EXPECT_TRUE(scheduler->AbbruchAngefordert());
    EXPECT_EQ(scheduler->panel(2), QStringLiteral("Abbruchanforderung wird bearbeitet."));
    EXPECT_TRUE(scheduler->abortTimerActive());
    ASSERT_TRUE(ended.wait(pelvaro::test::HealthyWaitMs));
    // One success and one failure: rate 50, so the plain message.
    EXPECT_EQ(ended.first().first().toString(),
              QStringLiteral("Die Übertragung wurde abgebrochen!"));
    // Only the two exchanges already running are filed. The waiting entries are never handed out.
    EXPECT_EQ(success.size() + failure.size(), 2);
    EXPECT_FALSE(scheduler->abortTimerActive());
}

TEST_F(SchedulerTest, SecondAbortDiscardsHangingWorkersAtOnce)
{
    QStringList paths;
    for (int i = 0; i < 30; ++i)
        paths << QStringLiteral("/never");
    fill(paths);
    // The count is taken before the scheduler exists, and the scheduler lives in the inner block.
    // The final count therefore covers everything it opened and released.
    const int descriptorsBefore = openDescriptors();
    {
        auto scheduler = make(24);
        scheduler->StartenButtonClick();
        // All 24 workers have sent their requests, while 6 entries are still waiting for a slot.
        ASSERT_TRUE(server.waitForRequests(24, pelvaro::test::HealthyWait));
        EXPECT_EQ(scheduler->LaufendeThreads(), 24);
        // A hanging worker shows its service and that its request has gone out.
        EXPECT_TRUE(QTest::qWaitFor([&] { return scheduler->slot(23).progress == 40; }, 10000));
        EXPECT_EQ(scheduler->slot(23).label, QStringLiteral("Dienst 24"));
        EXPECT_EQ(scheduler->slot(23).caption, QStringLiteral("Thread 24 belegt"));

        // Closing is refused while exchanges run.
        EXPECT_FALSE(scheduler->FormCloseQuery());
        EXPECT_EQ(ui.messageTexts().last(),
                  QStringLiteral("Bitte warten Sie, bis alle 24 laufenden Threads beendet sind, "
                                 "oder klicken Sie auf \"Abbrechen\"!"));
        EXPECT_FALSE(scheduler->SchliessenButtonClick());
        EXPECT_TRUE(ui.messageTexts().last().startsWith(
            QStringLiteral("Bitte warten Sie, bis alle 24 laufenden Threads")));

        ui.answer(MessageAnswer::Yes);
        scheduler->StartenButtonClick();
        // The spy is made after the first click, so it sees only what the second click does.
        QSignalSpy ended(scheduler.get(), &SubmissionScheduler::runEnded);
        scheduler->StartenButtonClick();
        // The size is checked without waiting, so the run must end inside the second click.
        ASSERT_EQ(ended.size(), 1) << "the second click ends the run at once";
        EXPECT_EQ(ui.messageTexts().last(),
                  QStringLiteral("Ihre Abbruchanforderung wurde durchgeführt!"));
        EXPECT_EQ(scheduler->LaufendeThreads(), 0);
        EXPECT_EQ(scheduler->slot(0).state, State::Deaktiviert);
        EXPECT_FALSE(scheduler->startButtonEnabled());
        // Discarded exchanges file no line and count neither as success nor as failure.
        EXPECT_TRUE(success.isEmpty() && failure.isEmpty()) << "abandoned exchanges file no line";
        EXPECT_TRUE(scheduler->FormCloseQuery());
    }
    // After the scheduler is destroyed, the server must see every hung connection closed within
    // five seconds.
    EXPECT_TRUE(server.waitForNoConnections(5s));
    EXPECT_EQ(openDescriptors(), descriptorsBefore) << "no socket or event left behind";
}

TEST_F(SchedulerTest, TheAbortTimerDiscardsSilently)
{
    // With two threads, the /ok entry is never handed out, and both slots hang.
    fill({QStringLiteral("/never"), QStringLiteral("/never"), QStringLiteral("/ok")});
    auto scheduler = make(2);
    scheduler->StartenButtonClick();
    ui.answer(MessageAnswer::Yes);
    scheduler->StartenButtonClick();
    // The message count is taken after the confirmation, so only messages shown by the timer would
    // change it.
    const auto messages = ui.messageTexts().size();
    QSignalSpy ended(scheduler.get(), &SubmissionScheduler::runEnded);
    // The test calls the timer handler directly rather than waiting for it to fire.
    scheduler->TimerAbbruchanforderungTimer();
    EXPECT_EQ(ended.size(), 1);
    EXPECT_EQ(ui.messageTexts().size(), messages) << "no message";
    EXPECT_FALSE(scheduler->startButtonEnabled());
    EXPECT_EQ(scheduler->LaufendeThreads(), 0);
}

TEST_F(SchedulerTest, NothingToSend)
{
    fill({});
    auto scheduler = make(5);
    scheduler->StartenButtonClick();
    EXPECT_EQ(ui.messageTexts().last(),
              QStringLiteral("Die Übertragung kann nicht an 0 Suchdienste durchgeführt werden! "
                             "Vorgang wird abgebrochen!"));
}

// The workers take the extra certificates along to every https service; a file that cannot
// be used stops the run before the first service with one message.
TEST_F(SchedulerTest, HttpsServicesTrustTheCaFileAndAnUnusableOneStopsTheRun)
{
    TestTlsServer tls;
    const QString caPath = TestDirs::programDir() + QStringLiteral("/test-ca.pem");
    QFile caFile(caPath);
    ASSERT_TRUE(caFile.open(QIODevice::WriteOnly));
    // The test server's CA is written to a file in the program directory, and the second scheduler
    // points at it.
    caFile.write(TestTlsServer::caPem());
    caFile.close();
    // Builds a scheduler like make(), but with the given certificate file and the default idle
    // limit.
    const auto makeWith = [&](const QString& certificates) {
        SubmissionScheduler::Settings settings;
        settings.threadCount = 2;
        settings.connection.caFile = certificates;
        auto scheduler =
            std::make_unique<SubmissionScheduler>(ui, list, success, failure, settings);
        scheduler->FormActivate();
        return scheduler;
    };
    fill({QStringLiteral("/ok"), QStringLiteral("/ok"), QStringLiteral("/ok")});
    for (int i = 0; i < list.count; ++i)
        list.entries[size_t(i)].URL = tls.url(QStringLiteral("/add%1").arg(i));

    const QString missing = TestDirs::programDir() + QStringLiteral("/fehlt.pem");
    auto refused = makeWith(missing);
    // The expected text is asked of the same check the run uses, so the test does not depend on
    // its wording.
    const QString problem = pelvaro::submit::HttpExchange::checkCaFile(missing);
    ASSERT_FALSE(problem.isEmpty());
    EXPECT_EQ(runToEnd(*refused), problem);
    EXPECT_EQ(ui.messageTexts().last(), problem);
    EXPECT_TRUE(refused->finished());
    EXPECT_TRUE(success.isEmpty());
    EXPECT_TRUE(failure.isEmpty());
    // No connection was made: the run stopped before the first service.
    EXPECT_EQ(tls.connections(), 0);
    // The refused scheduler is destroyed before a second one is built on the same list and result
    // lists.
    refused.reset();

    auto scheduler = makeWith(caPath);
    EXPECT_EQ(runToEnd(*scheduler), QStringLiteral("Die Übertragung ist abgeschlossen!"));
    EXPECT_EQ(success.size(), 3);
    EXPECT_TRUE(failure.isEmpty()) << failure.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(tls.requests().size(), 3);
}

namespace {

struct KeyGateCase
{
    // This name becomes the test name suffix in the instantiation below.
    const char* name;
    // The scripted answer served for the key file.
    pelvaro::test::ScriptedAnswer keyFile;
    // Whether the key file lets the IndexNow endpoints be asked.
    bool passes;
};

class IndexNowGate : public SchedulerTest, public ::testing::WithParamInterface<KeyGateCase>
{
};

} // namespace

// The key file is fetched once, before the first IndexNow post; the form services go on
// meanwhile. A bad key file keeps every endpoint from being asked and is nobody's failure.
TEST_P(IndexNowGate, TheKeyFileDecidesWhetherEndpointsAreAsked)
{
    const KeyGateCase c = GetParam();
    const QString key = QStringLiteral("Schluessel-0123456789");
    // The key file is served at "/<key>.txt" on the same server that indexNowSite names.
    server.script("/" + key.toLatin1() + ".txt", c.keyFile);
    server.script("/indexnow", ScriptedAnswer::status("HTTP/1.0 202 Accepted", {}));
    // The 429 asks the endpoint's callers to wait 600 seconds before the next request.
    server.script("/bremse/indexnow",
                  ScriptedAnswer::status("HTTP/1.0 429 Too Many Requests", {"Retry-After: 600"}));
    fill({QStringLiteral("/indexnow"), QStringLiteral("/ok"), QStringLiteral("/bremse/indexnow"),
          QStringLiteral("/indexnow")});
    // Entries 0, 2 and 3 are IndexNow posts with a JSON body. Entry 1 stays a form service on /ok.
    for (const int i : {0, 2, 3}) {
        list.entries[size_t(i)].IndexNow = true;
        list.entries[size_t(i)].PostDaten = QStringLiteral("{\"host\":\"127.0.0.1\"}");
    }
    list.indexNowSite = server.url(QStringLiteral("/"));
    list.indexNowKey = key;

    pelvaro::submit::RunJournal journal;
    SubmissionScheduler::Settings settings;
    settings.threadCount = 4;
    settings.journal = &journal;
    SubmissionScheduler scheduler(ui, list, success, failure, settings);
    scheduler.FormActivate();
    const QDateTime before = QDateTime::currentDateTimeUtc();
    EXPECT_EQ(runToEnd(scheduler), QStringLiteral("Die Übertragung ist abgeschlossen!"));

    int keyFetches = 0;
    int posts = 0;
    // The trailing space keeps a longer path that starts with the key file name from counting as a
    // fetch.
    const QByteArray keyFetch = "GET /" + key.toLatin1() + ".txt ";
    for (const QByteArray& request : server.requests()) {
        keyFetches += request.startsWith(keyFetch);
        // This matches both /indexnow and /bremse/indexnow.
        posts += request.contains("/indexnow HTTP/1.0");
    }
    EXPECT_EQ(keyFetches, 1);
    if (c.passes) {
        EXPECT_EQ(posts, 3);
        EXPECT_TRUE(journal.indexNowStop.isEmpty());
        EXPECT_TRUE(journal.heldBack.isEmpty());
        ASSERT_EQ(success.size(), 3); // the form service and both 202s
        ASSERT_EQ(failure.size(), 1);
        EXPECT_TRUE(failure.first().startsWith(QStringLiteral("Dienst 3\tzu viele Anfragen")));
        EXPECT_TRUE(success.filter(QStringLiteral("Schlüssel wird noch geprüft\t202")).size() == 2);
        ASSERT_EQ(journal.outcomes.size(), 4u);
        for (const auto& outcome : journal.outcomes) {
            EXPECT_EQ(outcome.indexNow, outcome.nr != 101) << outcome.nr;
            // Only the two 202 answers leave the key still pending. The 429 and the form service
            // do not.
            EXPECT_EQ(outcome.keyPending, outcome.nr == 100 || outcome.nr == 103) << outcome.nr;
            // Only the 429 entry carries a time before which it may not be retried.
            EXPECT_EQ(outcome.notBefore.isValid(), outcome.nr == 102) << outcome.nr;
        }
        // The endpoint that asked for ten minutes gets them, in this run's journal and beyond.
        const auto until = journal.waits.blockedUntil(
            server.url(QStringLiteral("/bremse/indexnow")), before.addSecs(590));
        ASSERT_TRUE(until);
        EXPECT_GE(*until, before.addSecs(600));
    } else {
        EXPECT_EQ(posts, 0);
        EXPECT_FALSE(journal.indexNowStop.isEmpty());
        QList<qint32> held = journal.heldBack;
        // Held-back entries may be recorded in any order, so they are sorted before comparing.
        std::sort(held.begin(), held.end());
        EXPECT_EQ(held, (QList<qint32>{100, 102, 103}));
        EXPECT_EQ(success.size(), 1) << "the form service is sent all the same";
        EXPECT_TRUE(failure.isEmpty()) << "a missing key file is no service's failure";
        // The error counter stays at zero, so the held-back posts cannot feed the error-rate
        // brake.
        EXPECT_EQ(scheduler.FehlerZaehler(), 0);
        ASSERT_EQ(journal.outcomes.size(), 1u);
        EXPECT_EQ(journal.outcomes.front().nr, 101);
    }
}

INSTANTIATE_TEST_SUITE_P(
    KeyFile, IndexNowGate,
    ::testing::Values(
        KeyGateCase{"holds_the_key", ScriptedAnswer::ok("Schluessel-0123456789\n"), true},
        KeyGateCase{"missing", ScriptedAnswer::status("HTTP/1.0 404 Not Found", {}), false},
        KeyGateCase{"another_key", ScriptedAnswer::ok("ein-anderer-Schluessel"), false}),
    [](const auto& info) { return std::string(info.param.name); });
