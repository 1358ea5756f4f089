// Kills pelvaro-cli with SIGKILL at random moments while it writes a site file, a selection
// file, a report or the dates of a run, and checks that every file it leaves behind is whole:
// the old bytes or the new ones, and a catalogue that opens with either none or all of the
// run's dates.

#include "base/DayNumber.h"
#include "base/ProgramPaths.h"
#include "catalogue/store/CatalogueDatabase.h"
#include "catalogue/store/Database.h"
#include "cli/DemoServer.h"

#include "CatalogueFixture.h"
#include "CliRun.h"
#include "ProcessRunner.h"
#include "TestDirs.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <iostream>
#include <random>
#include <set>

using pelvaro::catalogue::store::CatalogueDatabase;
using pelvaro::catalogue::store::Database;
using pelvaro::catalogue::store::Statement;
using pelvaro::test::cli;
using pelvaro::test::completeSite;
using pelvaro::test::Output;
using pelvaro::test::TestDirs;

namespace {

constexpr int KillsPerKind = 40;

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void putContent(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

struct ChildEnd
{
    bool killed = false;   // our SIGKILL ended it
    bool finished = false; // it ran to its end on its own
    int exitCode = -1;
    QByteArray err;
};

// Runs pelvaro-cli with the test's program folder and kills it after killAfterMs (none when
// negative); a run that ends by itself must end with `status`. The wait is an event loop, not a
// blocking wait, because the demo farm that answers a run lives in this process; the loop ends on
// the child's finished signal, which QProcess emits once it has reaped the child.
ChildEnd runChild(const QStringList& arguments, int killAfterMs, int status = 0)
{
    QProcess process;
    ChildEnd end;
    QEventLoop loop;
    bool done = false;
    QObject::connect(&process, &QProcess::finished, &loop, [&] {
        done = true;
        loop.quit();
    });
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            done = true;
            loop.quit();
        }
    });
    QTimer killer;
    killer.setSingleShot(true);
    QObject::connect(&killer, &QTimer::timeout, &process, [&] {
        if (process.state() != QProcess::NotRunning) {
            end.killed = true;
            process.kill();
        }
    });
    // A child that hangs would hold the test for ever: it is killed and reported.
    QTimer guard;
    guard.setSingleShot(true);
    bool hung = false;
    QObject::connect(&guard, &QTimer::timeout, &process, [&] {
        hung = true;
        process.kill();
    });
    pelvaro::test::startCli(process, QStringList{QStringLiteral("--home"), TestDirs::programDir()} +
                                         arguments);
    if (killAfterMs >= 0)
        killer.start(killAfterMs);
    guard.start(60000);
    if (!done)
        loop.exec();
    EXPECT_FALSE(hung) << arguments.join(u' ').toStdString();
    end.err = process.readAllStandardError();
    end.finished = !end.killed && process.exitStatus() == QProcess::NormalExit;
    end.exitCode = process.exitCode();
    if (end.finished) {
        EXPECT_EQ(end.exitCode, status) << end.err.toStdString();
    }
    return end;
}

// How often each kill left the old or the new state.
struct Tally
{
    int kills = 0;
    int old = 0;
    int fresh = 0;
    int finishedFirst = 0;
    int strayCopies = 0;
};

std::ostream& operator<<(std::ostream& out, const Tally& t)
{
    return out << t.kills << " Abbrüche: " << t.old << " alt, " << t.fresh << " neu, "
               << t.finishedFirst << " vor dem Abbruch fertig, " << t.strayCopies
               << " liegengebliebene Kopien";
}

class CrashSafety : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const Output imported = cli({QStringLiteral("catalogue"), QStringLiteral("import"),
                                     pelvaro::test::sampleCatalogueSource()});
        ASSERT_EQ(imported.code, 0) << imported.err.toStdString();
        m_catalogue = CatalogueDatabase::filePath(
            pelvaro::base::ProgramPaths::fromEnvironment(TestDirs::programDir()).dataDirectory());
        ASSERT_TRUE(QFileInfo(m_catalogue).isFile());

        const char* fixed = std::getenv("PELVARO_CRASH_SEED");
        m_seed = fixed ? std::uint32_t(std::strtoul(fixed, nullptr, 10)) : std::random_device{}();
        std::cout << "[ CrashSafety ] seed " << m_seed << " (PELVARO_CRASH_SEED repeats it)\n";
        RecordProperty("seed", std::to_string(m_seed));
        m_random.seed(m_seed);
    }

    // A delay spread over the child's whole run.
    int delayWithin(qint64 runMs)
    {
        return std::uniform_int_distribution<int>(0, int(runMs))(m_random);
    }

    static qint64 timedRun(const QStringList& arguments, int status = 0)
    {
        QElapsedTimer clock;
        clock.start();
        const ChildEnd end = runChild(arguments, -1, status);
        EXPECT_TRUE(end.finished);
        return clock.elapsed();
    }

    // The catalogue as it stands, to be put back before every run. The connections of the
    // commands before have closed, so the whole database is in its main file.
    void keepCatalogue()
    {
        ASSERT_FALSE(QFileInfo::exists(m_catalogue + QStringLiteral("-wal")));
        m_pristine = contentOf(m_catalogue);
        ASSERT_FALSE(m_pristine.isEmpty());
    }

    void restoreCatalogue()
    {
        for (const char* suffix : {"-wal", "-shm", "-journal"})
            QFile::remove(m_catalogue + QLatin1String(suffix));
        putContent(m_catalogue, m_pristine);
    }

    // Opens the catalogue after a kill as the next start would, checks it whole and returns the
    // numbers of the services dated on day.
    std::set<int> checkedCatalogue(const QDate& day)
    {
        Database db;
        db.open(m_catalogue, Database::Mode::OpenExisting);
        Statement integrity = db.prepare(QStringLiteral("PRAGMA integrity_check"));
        EXPECT_TRUE(integrity.step());
        EXPECT_EQ(integrity.column(0).toString(), QStringLiteral("ok"));
        Statement mode = db.prepare(QStringLiteral("PRAGMA journal_mode"));
        EXPECT_TRUE(mode.step());
        EXPECT_EQ(mode.column(0).toString(), QStringLiteral("wal"));
        Statement dated =
            db.prepare(QStringLiteral("SELECT Nr FROM dba WHERE ZuletztRegistriert = ?"));
        dated.bind(1, pelvaro::base::DayNumber::fromDate(day));
        std::set<int> numbers;
        while (dated.step())
            numbers.insert(dated.column(0).toInt());
        return numbers;
    }

    // Other than the target, its folder may only hold a copy under
    // the name the rename into place starts from ("<name>.XXXXXX"). Such a copy is left when
    // the kill falls between linking the finished, synced temporary file under that name and
    // renaming it over the target; it is always the complete new content, and no reader ever
    // opens it. Nothing cleans it later, so it is removed here and counted.
    static void checkFolder(const QString& target,
                            const std::function<bool(const QByteArray&)>& isNew, Tally& tally)
    {
        const QFileInfo info(target);
        const QRegularExpression copyName(QStringLiteral("^%1\\.[A-Za-z0-9]{6}$")
                                              .arg(QRegularExpression::escape(info.fileName())));
        const QStringList present =
            info.dir().entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        for (const QString& name : present) {
            if (name == info.fileName())
                continue;
            const QString path = info.dir().filePath(name);
            if (copyName.match(name).hasMatch()) {
                EXPECT_TRUE(isNew(contentOf(path))) << "torn copy " << name.toStdString();
                ++tally.strayCopies;
                QFile::remove(path);
                continue;
            }
            ADD_FAILURE() << "stray file " << name.toStdString() << " beside "
                          << target.toStdString();
        }
    }

    // Kills the command at random moments while it writes target over oldBytes; after every
    // kill the target holds exactly one of the two.
    Tally killWhileWriting(const QStringList& arguments, const QString& target,
                           const QByteArray& oldBytes, const QByteArray& newBytes, qint64 runMs)
    {
        Tally tally;
        for (int i = 0; i < KillsPerKind; ++i) {
            putContent(target, oldBytes);
            const ChildEnd end = runChild(arguments, delayWithin(runMs));
            ++tally.kills;
            tally.finishedFirst += end.finished ? 1 : 0;
            const QByteArray now = contentOf(target);
            if (now == oldBytes) {
                ++tally.old;
                EXPECT_FALSE(end.finished) << "a finished run wrote nothing";
            } else if (now == newBytes) {
                ++tally.fresh;
            } else {
                ADD_FAILURE() << "torn " << target.toStdString() << " after kill " << i << ": "
                              << now.size() << " bytes, old " << oldBytes.size() << ", new "
                              << newBytes.size();
            }
            checkFolder(
                target, [&](const QByteArray& b) { return b == newBytes; }, tally);
        }
        return tally;
    }

    QString m_catalogue;
    QByteArray m_pristine;
    std::uint32_t m_seed = 0;
    std::mt19937 m_random;
};

QByteArray siteJson(const QString& company)
{
    QJsonObject site = QJsonDocument::fromJson(completeSite).object();
    site.insert(QStringLiteral("CompanyEdit"), company);
    return QJsonDocument(site).toJson();
}

// The dates of a site file by service number, as "site show" gives them; empty when the file
// does not read.
std::map<int, QString> datesOf(const QString& sit)
{
    const Output shown = cli({QStringLiteral("site"), QStringLiteral("show"), sit});
    EXPECT_EQ(shown.code, 0) << shown.err.toStdString();
    std::map<int, QString> dates;
    const QJsonArray entries = QJsonDocument::fromJson(shown.out.toUtf8())
                                   .object()
                                   .value(QStringLiteral("dates"))
                                   .toArray();
    for (const QJsonValue& entry : entries)
        if (!entry.toArray().at(1).toString().isEmpty())
            dates[entry.toArray().at(0).toInt()] = entry.toArray().at(1).toString();
    return dates;
}

} // namespace

TEST_F(CrashSafety, SiteAndSelectionFilesAreOldOrNew)
{
    const QString folder = TestDirs::root() + QStringLiteral("/files");
    ASSERT_TRUE(QDir().mkpath(folder));

    // Site file: "site new" writes a site from a JSON file over one of another company.
    const QString json = TestDirs::root() + QStringLiteral("/site.json");
    const QString sit = folder + QStringLiteral("/site.sit");
    putContent(json, siteJson(QStringLiteral("Alte Firma GmbH")));
    const QStringList writeSite{QStringLiteral("site"), QStringLiteral("new"), sit,
                                QStringLiteral("--from"), json};
    timedRun(writeSite);
    const QByteArray oldSite = contentOf(sit);
    putContent(json, siteJson(QStringLiteral("Neue Firma & Söhne KG")));
    const qint64 siteMs = timedRun(writeSite);
    const QByteArray newSite = contentOf(sit);
    timedRun(writeSite);
    ASSERT_EQ(contentOf(sit), newSite) << "the same site is written to the same bytes";
    ASSERT_NE(oldSite, newSite);
    const Tally site = killWhileWriting(writeSite, sit, oldSite, newSite, siteMs);

    // Selection file: the selection of every service over one of a few.
    const QString selections = TestDirs::root() + QStringLiteral("/auswahlen");
    ASSERT_TRUE(QDir().mkpath(selections));
    const QString suc = selections + QStringLiteral("/auswahl.suc");
    const QStringList saveSelection{QStringLiteral("selection"), QStringLiteral("save"), suc};
    cli({QStringLiteral("catalogue"), QStringLiteral("select"), QStringLiteral("--nr"),
         QStringLiteral("1,6,7")});
    timedRun(saveSelection);
    const QByteArray oldSelection = contentOf(suc);
    cli({QStringLiteral("catalogue"), QStringLiteral("select"), QStringLiteral("--all")});
    const qint64 selectionMs = timedRun(saveSelection);
    const QByteArray newSelection = contentOf(suc);
    ASSERT_NE(oldSelection, newSelection);
    const Tally selection =
        killWhileWriting(saveSelection, suc, oldSelection, newSelection, selectionMs);

    std::cout << "[ CrashSafety ] site file (" << siteMs << " ms a run): " << site << "\n"
              << "[ CrashSafety ] selection file (" << selectionMs << " ms a run): " << selection
              << "\n";
    EXPECT_EQ(site.old + site.fresh, KillsPerKind);
    EXPECT_EQ(selection.old + selection.fresh, KillsPerKind);
}

TEST_F(CrashSafety, ReportIsOldOrNew)
{
    // A run with nothing to send still writes its report; the charging service 47 leaves the
    // selection on the way, so the catalogue is put back before every run.
    cli({QStringLiteral("catalogue"), QStringLiteral("select"), QStringLiteral("--nr"),
         QStringLiteral("47,68")});
    keepCatalogue();
    const QString sit = TestDirs::root() + QStringLiteral("/site.sit");
    ASSERT_EQ(cli({QStringLiteral("site"), QStringLiteral("new"), sit}, completeSite).code, 0);
    const QString folder = TestDirs::root() + QStringLiteral("/berichte");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString rtf = folder + QStringLiteral("/bericht.rtf");
    const auto runOn = [&](const QString& day) {
        return QStringList{QStringLiteral("submit"),   sit, QStringLiteral("--today"), day,
                           QStringLiteral("--report"), rtf};
    };
    const QStringList writeReport = runOn(QStringLiteral("2031-05-17"));
    // The one service dealt with, 68, fails: status 3.
    constexpr int AllFailed = 3;
    timedRun(runOn(QStringLiteral("2030-01-02")), AllFailed);
    const QByteArray oldReport = contentOf(rtf);
    restoreCatalogue();
    const qint64 reportMs = timedRun(writeReport, AllFailed);
    const QByteArray newReport = contentOf(rtf);
    ASSERT_FALSE(oldReport.isEmpty());
    ASSERT_NE(oldReport, newReport);

    Tally report;
    for (int i = 0; i < KillsPerKind; ++i) {
        restoreCatalogue();
        putContent(rtf, oldReport);
        const ChildEnd end = runChild(writeReport, delayWithin(reportMs), AllFailed);
        ++report.kills;
        report.finishedFirst += end.finished ? 1 : 0;
        const QByteArray now = contentOf(rtf);
        if (now == oldReport)
            ++report.old;
        else if (now == newReport)
            ++report.fresh;
        else
            ADD_FAILURE() << "torn report after kill " << i << ": " << now.size() << " bytes";
        checkFolder(
            rtf, [&](const QByteArray& b) { return b == newReport; }, report);
        checkedCatalogue(QDate(2031, 5, 17));
    }
    std::cout << "[ CrashSafety ] report (" << reportMs << " ms a run): " << report << "\n";
    EXPECT_EQ(report.old + report.fresh, KillsPerKind);
}

TEST_F(CrashSafety, RunDatesAllServicesOrNone)
{
    pelvaro::cli::DemoServer farm;
    QString error;
    ASSERT_TRUE(farm.listen(0, 0, &error)) << error.toStdString();
    // 1, 6, 7 and 8 are sent and dated; 81 fails in the preparation.
    cli({QStringLiteral("catalogue"), QStringLiteral("select"), QStringLiteral("--nr"),
         QStringLiteral("1,6,7,8,81")});
    keepCatalogue();
    const QString folder = TestDirs::root() + QStringLiteral("/lauf");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString sit = folder + QStringLiteral("/site.sit");
    ASSERT_EQ(cli({QStringLiteral("site"), QStringLiteral("new"), sit}, completeSite).code, 0);
    const QByteArray oldSite = contentOf(sit);
    const QDate day(2031, 5, 17);
    const QStringList run{
        QStringLiteral("submit"),    sit,
        QStringLiteral("--threads"), QStringLiteral("3"),
        QStringLiteral("--proxy"),   QStringLiteral("127.0.0.1:%1").arg(farm.port()),
        QStringLiteral("--today"),   day.toString(Qt::ISODate)};
    const std::set<int> all{1, 6, 7, 8};
    // 81 fails: done, with status 2.
    constexpr int PartlyFailed = 2;
    const qint64 runMs = timedRun(run, PartlyFailed);
    ASSERT_EQ(checkedCatalogue(day), all);
    std::map<int, QString> siteDates;
    for (const int nr : all)
        siteDates[nr] = day.toString(Qt::ISODate);
    ASSERT_EQ(datesOf(sit), siteDates);

    Tally dates;
    Tally siteFile;
    for (int i = 0; i < KillsPerKind; ++i) {
        restoreCatalogue();
        putContent(sit, oldSite);
        const ChildEnd end = runChild(run, delayWithin(runMs), PartlyFailed);
        ++dates.kills;
        ++siteFile.kills;
        dates.finishedFirst += end.finished ? 1 : 0;
        siteFile.finishedFirst += end.finished ? 1 : 0;
        const std::set<int> dated = checkedCatalogue(day);
        if (dated.empty())
            ++dates.old;
        else if (dated == all)
            ++dates.fresh;
        else
            ADD_FAILURE() << "kill " << i << " left " << dated.size() << " of 4 services dated";
        // The site file is written after the catalogue's commit, with the run's answers in its
        // ledger (times of day, so not byte for byte predictable): the old bytes, or a whole
        // file with the run's dates, and only once the catalogue has them.
        const QByteArray now = contentOf(sit);
        if (now == oldSite) {
            ++siteFile.old;
        } else {
            ++siteFile.fresh;
            EXPECT_EQ(datesOf(sit), siteDates) << "site file after kill " << i;
            EXPECT_EQ(dated, all) << "the site file has dates the catalogue lost";
        }
        checkFolder(
            sit,
            [&](const QByteArray& b) {
                const QString copy = folder + QStringLiteral("/kopie.sit");
                putContent(copy, b);
                const bool whole = datesOf(copy) == siteDates;
                QFile::remove(copy);
                return whole;
            },
            siteFile);
    }
    std::cout << "[ CrashSafety ] run dates (" << runMs << " ms a run): " << dates << "\n"
              << "[ CrashSafety ] the run's site file: " << siteFile << "\n";
    EXPECT_EQ(dates.old + dates.fresh, KillsPerKind);
}
