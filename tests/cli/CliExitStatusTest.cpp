// The exit statuses scripts act on, through pelvaro-cli as a process: every status of
// submit, prepare, indexnow check and update check, and a run stopped with Ctrl+C that
// files what it had done.
#include "base/SettingsStore.h"
#include "cli/DemoServer.h"
#include "site/SiteFile.h"
#include "submit/ServiceWaits.h"

#include "CatalogueFixture.h"
#include "CliRun.h"
#include "ProcessRunner.h"
#include "TestDirs.h"
#include "TestHttpServer.h"
#include "TestWaits.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

using pelvaro::base::SettingsStore;
using pelvaro::test::cli;
using pelvaro::test::cliProcess;
using pelvaro::test::completeSite;
using pelvaro::test::Output;
using pelvaro::test::ScriptedAnswer;
using pelvaro::test::TestDirs;
using pelvaro::test::TestHttpServer;

namespace {

// Key written into the key sites and used as the key file name on the test's own server.
const QString indexNowKey = QStringLiteral("Status-Schluessel-2031");

// Everything a case may need: the sample catalogue, a complete site, the demo farm and a
// server of the test's own for key files and update pages.
class StatusWorld
{
public:
    // Each case gets a freshly imported sample catalogue and site file; the farm listens on a free
    // port picked at run time. Failures are EXPECTs, so construction carries on and the case
    // reports its own outcome.
    StatusWorld()
    {
        const Output imported = cli({QStringLiteral("catalogue"), QStringLiteral("import"),
                                     pelvaro::test::sampleCatalogueSource()});
        EXPECT_EQ(imported.code, 0) << imported.err.toStdString();
        const Output made =
            cli({QStringLiteral("site"), QStringLiteral("new"), site}, completeSite);
        EXPECT_EQ(made.code, 0) << made.err.toStdString();
        QString error;
        EXPECT_TRUE(farm.listen(0, 0, &error)) << error.toStdString();
    }

    void select(const char* numbers)
    {
        // Selects catalogue entries by a comma-separated list such as "1,6"; the command's result
        // is not checked.
        cli({QStringLiteral("catalogue"), QStringLiteral("select"), QStringLiteral("--nr"),
             QLatin1String(numbers)});
    }
    // The farm's address in host:port form for --proxy.
    QString farmProxy() const { return QStringLiteral("127.0.0.1:%1").arg(farm.port()); }

    // A site with only what the key file check needs, at `address`.
    QString keySite(const QString& address, const QString& key = indexNowKey)
    {
        // A cleared record with only the address and the key; an empty `key` gives the site
        // without a key that the check refuses. SiteFile::write returns an empty string on
        // success.
        pelvaro::site::SiteRecord record;
        record.Clear();
        record.URLEdit = address;
        record.indexNowKey = key;
        const QString path = TestDirs::root() + QStringLiteral("/schluessel.sit");
        EXPECT_EQ(pelvaro::site::SiteFile::write(path, record), QString());
        return path;
    }

    // The service `nr` still waits after a 429, as an earlier run noted in the settings the
    // process reads.
    void waitAfter429(int nr)
    {
        QString address;
        for (const QString& line :
             cli({QStringLiteral("prepare"), site}).out.split(QLatin1Char('\n')))
            if (line.section(u'\t', 0, 1) == QStringLiteral("SEND\t%1").arg(nr))
                address = line.section(u'\t', 3, 3).section(u'?', 0, 0);
        ASSERT_FALSE(address.isEmpty()) << nr << " is not sent";
        // The wait ends one day from now and is stored as text in the settings file at its default
        // path, which the child process reads on its next run. An ASSERT here returns only from
        // this helper, not from the test.
        pelvaro::submit::ServiceWaits waits;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        waits.wait(address, now.addDays(1));
        SettingsStore store(SettingsStore::defaultFilePath());
        ASSERT_TRUE(store.LoadSettings());
        store.settings().serviceWaits = waits.toText(now);
        ASSERT_TRUE(store.SaveSettings());
    }

    const QString site = TestDirs::root() + QStringLiteral("/site.sit");
    pelvaro::cli::DemoServer farm;
    TestHttpServer web;
};

QByteArray updatePage(const QByteArray& version)
{
    // An update page that carries product, version and download meta tags; the version is the only
    // part that varies.
    return "<html><head>\n<META HTTP-EQUIV=\"produkt\" CONTENT=\"Pelvaro!\">\n"
           "<META HTTP-EQUIV=\"version\" CONTENT=\"" +
           version + "\">\n<META HTTP-EQUIV=\"url\" CONTENT=\"http://h/p.deb\">\n</head></html>\n";
}

struct StatusCase
{
    // Used as the test name and by PrintTo.
    const char* name;
    // Prepares the world and returns the command's arguments.
    std::function<QStringList(StatusWorld&)> arrange;
    // Expected exit status: 0 all done, 1 refused, 2 partly done, 3 nothing done, as the cases
    // below use it.
    int status;
    QString outPart; // standard output holds it
    QString errPart; // standard error holds it; a refusal's starts with it
};

void PrintTo(const StatusCase& c, std::ostream* out)
{
    *out << c.name;
}

class CliExitStatus : public ::testing::TestWithParam<StatusCase>
{
};

TEST_P(CliExitStatus, IsTheOneTheTableGives)
{
    // Every parameter builds its own world, then runs the command as a separate process and checks
    // its exit status and output.
    StatusWorld world;
    const QStringList arguments = GetParam().arrange(world);
    const Output run = cliProcess(arguments);
    EXPECT_EQ(run.code, GetParam().status) << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(GetParam().outPart)) << run.out.toStdString();
    // For a refusal, the error text must begin with the expected part; in all other cases it only
    // has to contain it.
    if (GetParam().status == 1)
        EXPECT_TRUE(run.err.startsWith(GetParam().errPart)) << run.err.toStdString();
    else
        EXPECT_TRUE(run.err.contains(GetParam().errPart)) << run.err.toStdString();
}

QStringList submitThroughFarm(StatusWorld& world, const char* numbers)
{
    // Selects the services and sends the submit through the demo farm acting as proxy.
    world.select(numbers);
    return {QStringLiteral("submit"), world.site, QStringLiteral("--proxy"), world.farmProxy()};
}

INSTANTIATE_TEST_SUITE_P(
    Submit, CliExitStatus,
    ::testing::Values(
        StatusCase{"AllAccepted", [](StatusWorld& w) { return submitThroughFarm(w, "1,6"); }, 0,
                   QStringLiteral("+\tProbeDeck\t"), QString()},
        StatusCase{"NoSuchSiteFile",
                   [](StatusWorld& w) {
                       w.select("1");
                       return QStringList{QStringLiteral("submit"),
                                          TestDirs::root() + QStringLiteral("/fehlt.sit")};
                   },
                   1, QString(), QStringLiteral("Fehler: Datei nicht gefunden!\n")},
        StatusCase{"NothingSelected",
                   [](StatusWorld& w) {
                       // No select call here, so the freshly imported catalogue is expected to
                       // have nothing selected.
                       return QStringList{QStringLiteral("submit"), w.site};
                   },
                   1, QString(), QStringLiteral("Fehler: ")},
        // 81 has incomplete data and fails in the preparation.
        StatusCase{"OneFailed", [](StatusWorld& w) { return submitThroughFarm(w, "1,81"); }, 2,
                   QStringLiteral("-\t"), QString()},
        StatusCase{"OneHeldBackBy429",
                   [](StatusWorld& w) {
                       // Selects first, because waitAfter429 runs prepare and needs service 6 to
                       // appear in it.
                       const QStringList arguments = submitThroughFarm(w, "1,6");
                       w.waitAfter429(6);
                       return arguments;
                   },
                   2, QStringLiteral("\t429\t6\t"), QString()},
        // Nobody listens where the proxy should be: every request fails.
        StatusCase{"AllFailed",
                   [](StatusWorld& w) {
                       w.select("1,6");
                       // Port 1 on localhost has no listener, so every request fails and the run
                       // ends with status 3.
                       return QStringList{QStringLiteral("submit"), w.site,
                                          QStringLiteral("--proxy"), QStringLiteral("127.0.0.1:1")};
                   },
                   3, QStringLiteral("Can't connect: "), QString()}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Prepare, CliExitStatus,
    ::testing::Values(StatusCase{"AllWouldGo",
                                 [](StatusWorld& w) {
                                     w.select("1,6");
                                     return QStringList{QStringLiteral("prepare"), w.site};
                                 },
                                 0, QStringLiteral("SEND\t6\t"), QString()},
                      StatusCase{
                          "AddressWithoutScheme",
                          [](StatusWorld& w) {
                              w.select("1");
                              // The key site's address has no scheme, so the preparation is
                              // refused before anything is sent.
                              return QStringList{QStringLiteral("prepare"),
                                                 w.keySite(QStringLiteral("www.example.org"))};
                          },
                          1, QString(),
                          QStringLiteral("Fehler: Die Anmeldung kann nicht gestartet werden: ")},
                      StatusCase{"OneWouldFail",
                                 [](StatusWorld& w) {
                                     w.select("1,81");
                                     return QStringList{QStringLiteral("prepare"), w.site};
                                 },
                                 2, QStringLiteral("SEND\t1\t"), QString()},
                      StatusCase{"OneWouldBeHeldBack",
                                 [](StatusWorld& w) {
                                     w.select("1,6");
                                     // Service 6 is still waiting after an earlier 429, so only
                                     // service 1 would go out and the status is 2.
                                     w.waitAfter429(6);
                                     return QStringList{QStringLiteral("prepare"), w.site};
                                 },
                                 2, QStringLiteral("\t429\t6\t"), QString()},
                      // 68 has no form fields: nothing would be sent.
                      StatusCase{"NoneWouldGo",
                                 [](StatusWorld& w) {
                                     w.select("68");
                                     return QStringList{QStringLiteral("prepare"), w.site};
                                 },
                                 3, QStringLiteral("-\tDixie Links\t"), QString()}),
    [](const auto& info) { return std::string(info.param.name); });

QStringList keyCheck(StatusWorld& w, const ScriptedAnswer& answer)
{
    // The key file path on the test's own server gives the scripted answer; the check runs against
    // a key site pointing at that server's root.
    w.web.script("/" + indexNowKey.toUtf8() + ".txt", answer);
    return {QStringLiteral("indexnow"), QStringLiteral("check"),
            w.keySite(w.web.url(QStringLiteral("/")))};
}

INSTANTIATE_TEST_SUITE_P(
    IndexNowCheck, CliExitStatus,
    ::testing::Values(
        StatusCase{
            "KeyFileInOrder",
            [](StatusWorld& w) { return keyCheck(w, ScriptedAnswer::ok(indexNowKey.toUtf8())); }, 0,
            QStringLiteral("in Ordnung"), QString()},
        StatusCase{"NoKeyInTheSiteFile",
                   [](StatusWorld& w) {
                       // The site has no key, so the check is refused with status 1.
                       return QStringList{QStringLiteral("indexnow"), QStringLiteral("check"),
                                          w.keySite(w.web.url(QStringLiteral("/")), QString())};
                   },
                   1, QString(), QStringLiteral("Fehler: Die Datei ")},
        StatusCase{"KeyFileMissing",
                   [](StatusWorld& w) {
                       return keyCheck(w, ScriptedAnswer::status("HTTP/1.0 404 Not Found", {}));
                   },
                   2, QStringLiteral("nicht gefunden (HTTP 404"), QString()},
        StatusCase{"ServerUnreachable",
                   [](StatusWorld& w) {
                       return QStringList{QStringLiteral("indexnow"), QStringLiteral("check"),
                                          w.keySite(QStringLiteral("http://127.0.0.1:1/"))};
                   },
                   3, QStringLiteral("konnte nicht abgerufen werden"), QString()}),
    [](const auto& info) { return std::string(info.param.name); });

QStringList updateCheck(StatusWorld& w, const QString& server)
{
    // The update page always offers 1.6.1; the NothingNewer case expects this to count as up to
    // date.
    w.web.script("/kelmora/pv.html", ScriptedAnswer::ok(updatePage("1.6.1")));
    return {QStringLiteral("update"), QStringLiteral("check"), QStringLiteral("program"),
            QStringLiteral("--server"), server};
}

// Update check has no partial outcome, so no status 2.
INSTANTIATE_TEST_SUITE_P(
    UpdateCheck, CliExitStatus,
    ::testing::Values(
        StatusCase{"NothingNewer",
                   [](StatusWorld& w) { return updateCheck(w, w.web.url(QString())); }, 0,
                   QStringLiteral("Ihre Software ist auf dem neuesten Stand."), QString()},
        StatusCase{"FolderMissing",
                   [](StatusWorld& w) {
                       // --to names a folder that does not exist, so the check is refused with
                       // status 1.
                       return updateCheck(w, w.web.url(QString()))
                              << QStringLiteral("--to")
                              << TestDirs::root() + QStringLiteral("/weg");
                   },
                   1, QString(), QStringLiteral("Fehler: Das Verzeichnis ")},
        StatusCase{
            "ServerUnreachable",
            [](StatusWorld& w) { return updateCheck(w, QStringLiteral("http://127.0.0.1:1")); }, 3,
            QString(), QStringLiteral("Fehler: Informationen konnten nicht abgerufen werden.")}),
    [](const auto& info) { return std::string(info.param.name); });

// A child pelvaro-cli whose output the test reads while it runs.
class RunningCli
{
public:
    explicit RunningCli(const QStringList& arguments)
    {
        // The child is started in the constructor, and the destructor kills it if it is still
        // running, so a failed ASSERT does not leave it behind.
        pelvaro::test::startCli(m_process, arguments);
    }
    ~RunningCli()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    // Waits until the channel has shown `text`; false when the program ended or went
    // silent for as long as a healthy one never would.
    bool waitFor(QProcess::ProcessChannel channel, const QByteArray& text)
    {
        // Sets which channel waitForReadyRead waits on; collect() still drains both channels each
        // round, so output on the other channel is kept.
        m_process.setReadChannel(channel);
        for (;;) {
            collect();
            if (shown(channel).contains(text))
                return true;
            // Returns false after the healthy wait passes with no new data, which also happens
            // when the process has ended.
            if (!m_process.waitForReadyRead(pelvaro::test::HealthyWaitMs))
                return false;
        }
    }
    void interrupt() { ::kill(pid_t(m_process.processId()), SIGINT); }
    // Returns -2 if the process does not end within the healthy wait and -1 if it crashed;
    // otherwise it returns the exit code, after collecting the last output.
    int exitStatus()
    {
        if (!m_process.waitForFinished(pelvaro::test::HealthyWaitMs))
            return -2;
        collect();
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    QString out() const { return QString::fromUtf8(m_out); }
    QString err() const { return QString::fromUtf8(m_err); }

private:
    void collect()
    {
        m_out += m_process.readAllStandardOutput();
        m_err += m_process.readAllStandardError();
    }
    const QByteArray& shown(QProcess::ProcessChannel channel) const
    {
        return channel == QProcess::StandardOutput ? m_out : m_err;
    }

    QProcess m_process;
    QByteArray m_out;
    QByteArray m_err;
};

struct InterruptCase
{
    const char* name;
    // With 2, a second SIGINT is sent after the abort request has been acknowledged.
    int interrupts; // 1: the abort request; 2: the run is dropped at once
    bool json;
};

class CliInterrupt : public ::testing::TestWithParam<InterruptCase>
{
};

// Three services, one at a time: the first is taken, the second never answers, the third
// waits its turn. Ctrl+C after the first result stops the run; what the first achieved is
// filed, the third stays selected for the next run, and the status says the run was cut
// short.
TEST_P(CliInterrupt, FilesThePartialRunAndEndsWith130)
{
    StatusWorld world;
    // Services 1, 6 and 7 are selected; prepare lists them in the order the run will send them.
    world.select("1,6,7");
    // In the order the run sends them.
    QList<int> services;
    QStringList paths;
    for (const QString& line :
         cli({QStringLiteral("prepare"), world.site}).out.split(QLatin1Char('\n'))) {
        if (!line.startsWith(QStringLiteral("SEND\t")))
            continue;
        services << line.section(u'\t', 1, 1).toInt();
        const QString url = line.section(u'\t', 3, 3).section(u'?', 0, 0);
        paths << url.mid(url.indexOf(u'/', 8));
    }
    ASSERT_EQ(paths.size(), 3);
    // Three distinct paths are needed, or one script would answer for two services.
    ASSERT_EQ(QSet<QString>(paths.begin(), paths.end()).size(), 3) << "one path per service";
    world.web.script(paths[0].toUtf8(), ScriptedAnswer::ok("<html>eingetragen</html>"));
    world.web.script(paths[1].toUtf8(), ScriptedAnswer::neverAnswer());
    world.web.script(paths[2].toUtf8(), ScriptedAnswer::ok("<html>eingetragen</html>"));

    // One thread makes the services go out strictly in order, and the fixed --today date makes the
    // filed date known.
    QStringList arguments{
        QStringLiteral("--home"),    TestDirs::programDir(),
        QStringLiteral("submit"),    world.site,
        QStringLiteral("--threads"), QStringLiteral("1"),
        QStringLiteral("--proxy"),   QStringLiteral("127.0.0.1:%1").arg(world.web.port()),
        QStringLiteral("--today"),   QStringLiteral("2031-05-17")};
    if (GetParam().json)
        arguments << QStringLiteral("--json");
    RunningCli run(arguments);
    // The first success is out, then the second request is confirmed as pending before Ctrl+C, so
    // the interrupt reliably hits the service that never answers.
    ASSERT_TRUE(run.waitFor(QProcess::StandardOutput,
                            GetParam().json ? QByteArray("\"success\":true") : QByteArray("+\t")))
        << run.out().toStdString() << run.err().toStdString();
    ASSERT_TRUE(world.web.waitForRequests(2, pelvaro::test::HealthyWait)) << "the second is out";
    run.interrupt();
    // The abort request is acknowledged on standard error before any second interrupt is sent.
    ASSERT_TRUE(run.waitFor(QProcess::StandardError, "Abbruch angefordert"))
        << run.err().toStdString();
    if (GetParam().interrupts == 2)
        run.interrupt();
    EXPECT_EQ(run.exitStatus(), 130) << run.err().toStdString();

    // Only the first service has a result; the abandoned one files none.
    const QStringList lines = run.out().split(u'\n', Qt::SkipEmptyParts);
    if (GetParam().json) {
        // One result line for the first service plus a summary that reports the interruption,
        // status 130 and one success; the hanging service produces no line.
        ASSERT_EQ(lines.size(), 2) << run.out().toStdString();
        const QJsonObject first = QJsonDocument::fromJson(lines[0].toUtf8()).object();
        EXPECT_EQ(first.value(QStringLiteral("number")).toInt(), services[0]);
        const QJsonObject summary = QJsonDocument::fromJson(lines[1].toUtf8()).object();
        EXPECT_EQ(summary.value(QStringLiteral("type")).toString(), QStringLiteral("summary"));
        EXPECT_TRUE(summary.value(QStringLiteral("interrupted")).toBool());
        EXPECT_EQ(summary.value(QStringLiteral("exitStatus")).toInt(), 130);
        EXPECT_EQ(summary.value(QStringLiteral("succeeded")).toInt(), 1);
    } else {
        // Text output has exactly one success and no failure line, because the abandoned service
        // is not reported as failed.
        EXPECT_EQ(run.out().count(QStringLiteral("+\t")), 1) << run.out().toStdString();
        EXPECT_EQ(run.out().count(QStringLiteral("-\t")), 0) << run.out().toStdString();
    }
    // Once the child is gone, the connection to the page that never answered must be closed.
    EXPECT_TRUE(world.web.waitForNoConnections(pelvaro::test::HealthyWait));

    // Filed: the first service's date in the site file and its answer in the ledger.
    const QJsonObject shown =
        QJsonDocument::fromJson(
            cli({QStringLiteral("site"), QStringLiteral("show"), world.site}).out.toUtf8())
            .object();
    // Only the first service is filed, with the --today date, and it has a single ledger entry.
    EXPECT_EQ(shown.value(QStringLiteral("dates")).toArray(),
              (QJsonArray{QJsonArray{services[0], QStringLiteral("2031-05-17")}}));
    const QJsonArray ledger = shown.value(QStringLiteral("ledger")).toArray();
    ASSERT_EQ(ledger.size(), 1);
    EXPECT_EQ(ledger[0].toObject().value(QStringLiteral("nr")).toInt(), services[0]);
    // The third never went out and is still selected; the second went out and is not.
    const QString selected =
        cli({QStringLiteral("catalogue"), QStringLiteral("list"), QStringLiteral("TableEngToSend")})
            .out;
    // Exactly one service is still selected, the third, which never went out.
    EXPECT_EQ(selected.count(u'\n'), 1) << selected.toStdString();
    EXPECT_TRUE(selected.startsWith(QStringLiteral("%1\t").arg(services[2])))
        << selected.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Runs, CliInterrupt,
                         ::testing::Values(InterruptCase{"AbortRequest", 1, false},
                                           InterruptCase{"SecondCtrlCAsJson", 2, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
