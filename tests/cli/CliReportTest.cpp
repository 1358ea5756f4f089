/*
 * Checks the "report text" and other pelvaro-cli commands against two modules loaded from beside
 * the program: RTF turned into UTF-8 text, German errors with exit code 1, the refusal when a
 * module is missing, and which libraries each command loads. Commands run either in this process
 * through the dispatcher (cliAsTyped) or as the built program in a process of its own (cliProcess,
 * QProcess). The module folder is set once by a namespace-scope initializer, so it is in place
 * before any test runs.
 */
#include "cli/ReportModule.h"
#include "reports/rtf/RtfCodec.h"

#include "CliRun.h"
#include "TestDirs.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <vector>

#include <gtest/gtest.h>

using pelvaro::test::cliAsTyped;
using pelvaro::test::cliProcess;
using pelvaro::test::Output;
using pelvaro::test::TestDirs;

namespace {

// The commands run in this program, in tests/, away from the modules beside pelvaro-cli (the
// reports, and the archives that the demo server and the update commands here use); set
// before any test starts.
const bool reportModuleFound =
    (pelvaro::cli::ReportModule::setFolder(QStringLiteral(PELVARO_BINARY_DIR)), true);

// Writes `bytes` to `name` under the test root and returns the path; the same name overwrites, and
// the QFile closes and flushes when it leaves scope, before the caller reads the file.
QString writeFile(const QString& name, const QByteArray& bytes)
{
    const QString path = TestDirs::root() + QLatin1Char('/') + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

} // namespace

TEST(CliReport, PrintsTheParagraphsOfAnRtfFileAsUtf8)
{
    const QString path = writeFile(
        QStringLiteral("bericht.rtf"),
        "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Arial;}}\\pard\\qc\\b Anmeldungsprotokoll\\par"
        "\\pard\\par{\\*\\pn\\pnlvlblt}Gr\\'fc\\'dfe\\tab OK\\tab 200\\par\\pard \\u937?\\line "
        "Ende\\par}");
    // Runs the built program, not the in-process dispatcher, so what reaches standard output is
    // the real UTF-8 bytes.
    const Output run = cliProcess({QStringLiteral("report"), QStringLiteral("text"), path});
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_EQ(run.out.toStdString(), "Anmeldungsprotokoll\n\nGrüße\tOK\t200\nΩ\nEnde\n");
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
}

TEST(CliReport, ErrorsAreGermanOnStandardErrorWithExitCodeOne)
{
    struct Case
    {
        QStringList arguments;
        const char* message;
    };
    const QString missing = TestDirs::root() + QStringLiteral("/fehlt.rtf");
    // A folder given as the file gets the same message as a missing file; only the start of
    // standard error is compared, so text after the message is allowed.
    const Case cases[] = {
        {{QStringLiteral("report"), QStringLiteral("text"), missing},
         "Fehler: Datei nicht gefunden!"},
        {{QStringLiteral("report"), QStringLiteral("text"), TestDirs::root()},
         "Fehler: Datei nicht gefunden!"},
        {{QStringLiteral("report"), QStringLiteral("text")},
         "Fehler: Es fehlen Angaben.\nAufruf: pelvaro-cli report text DATEI.rtf\n"},
        {{QStringLiteral("report"), QStringLiteral("zeige"), missing},
         "Fehler: Unbekannter Befehl \"report zeige\"."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        // Without --home, so the errors come from argument handling alone and need no program
        // folder.
        const Output run = cliAsTyped(c.arguments);
        EXPECT_EQ(run.code, 1);
        EXPECT_TRUE(run.err.startsWith(QString::fromUtf8(c.message))) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
}

TEST(CliReport, WithoutItsModuleACommandRefusesInGerman)
{
    // Always true; naming it here keeps the initializer that sets the module folder from being
    // dropped as unused.
    ASSERT_TRUE(reportModuleFound);
    // A copy of the program in a folder of its own, with no module beside it or under
    // ../lib: as if the modules had not been installed.
    const QString folder = TestDirs::root() + QStringLiteral("/ohne-modul/bin");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString program = folder + QStringLiteral("/pelvaro-cli");
    // Only the program is copied, so neither the folder itself nor its ../lib holds a module.
    ASSERT_TRUE(QFile::copy(pelvaro::test::binaryDir() + QStringLiteral("/pelvaro-cli"), program));
    const QString rtf = writeFile(QStringLiteral("bericht.rtf"), "{\\rtf1\\ansi Hallo\\par}");
    const QString report = TestDirs::root() + QStringLiteral("/protokoll.rtf");
    // The second folder is the installation's <libdir>/pelvaro seen from the program's.
    const auto start = [&](const char* module) {
        return QStringLiteral("%1 fehlt (gesucht in: %2, %3/lib")
            .arg(QString::fromUtf8(module), folder,
                 TestDirs::root() + QStringLiteral("/ohne-modul"));
    };
    const auto end = [](const char* without) {
        return QStringLiteral("/pelvaro). %1 So beheben Sie den Fehler: Installieren Sie "
                              "Pelvaro! erneut.\n")
            .arg(QString::fromUtf8(without));
    };
    const char* reports = "Fehler: Das Berichtsmodul pelvaro-cli-reports.so";
    const char* noReports = "Ohne es schreibt und liest pelvaro-cli keine Berichte.";
    const char* archives = "Das Archivmodul pelvaro-cli-archive.so";
    const char* noArchives = "Ohne es liest und schreibt pelvaro-cli keine Katalog-Archive.";
    struct Case
    {
        QStringList arguments;
        QString start;
        QString end;
    };
    // The archive cases add "Fehler: " themselves, and demo-server puts its own listen message
    // before it; the submit cases name a site file that does not exist, so the module check must
    // come first.
    const Case cases[] = {
        {{QStringLiteral("report"), QStringLiteral("text"), rtf}, start(reports), end(noReports)},
        {{QStringLiteral("submit"), TestDirs::root() + QStringLiteral("/site.sit"),
          QStringLiteral("--report"), report},
         start(reports),
         end(noReports)},
        {{QStringLiteral("submit"), TestDirs::root() + QStringLiteral("/site.sit"),
          QStringLiteral("--standard-report"), report},
         start(reports),
         end(noReports)},
        {{QStringLiteral("update"), QStringLiteral("check"), QStringLiteral("catalogue"),
          QStringLiteral("--to"), TestDirs::root()},
         QStringLiteral("Fehler: ") + start(archives),
         end(noArchives)},
        {{QStringLiteral("demo-server"), QStringLiteral("--port"), QStringLiteral("0")},
         QStringLiteral("Fehler: Die Demo-Suchdienste können nicht auf 127.0.0.1:0 lauschen: ") +
             start(archives),
         end(noArchives)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        QProcess process;
        process.setProcessEnvironment(pelvaro::test::testEnvironment());
        process.start(program, c.arguments);
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 1);
        const QString err = QString::fromUtf8(process.readAllStandardError());
        EXPECT_TRUE(err.startsWith(c.start) && err.endsWith(c.end)) << err.toStdString();
        EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
        // No case may create the report, not even an empty file.
        EXPECT_FALSE(QFile::exists(report));
    }
}

TEST(CliReport, OnlyTheCommandsThatNeedThemLoadTheGuiLibrariesAndLibarchive)
{
    // The dynamic loader lists every library it loads ("file=NAME"), the modules included.
    const auto loaded = [](const QStringList& arguments) {
        QProcess process;
        QProcessEnvironment environment = pelvaro::test::testEnvironment();
        // LD_DEBUG=files makes the glibc dynamic loader log each file it loads to standard error,
        // which is all this lambda returns.
        environment.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
        process.setProcessEnvironment(environment);
        process.start(pelvaro::test::binaryDir() + QStringLiteral("/pelvaro-cli"), arguments);
        EXPECT_TRUE(process.waitForFinished(60000));
        return QString::fromUtf8(process.readAllStandardError());
    };
    // Qt Gui and the reports module must be loaded together, and only for commands marked gui; the
    // same holds for libarchive with the archive module.
    const std::vector<const char*> reports{"file=libQt6Gui.so", "pelvaro-cli-reports.so"};
    const std::vector<const char*> widgets{"file=libQt6Widgets.so", "file=libQt6PrintSupport.so"};
    const std::vector<const char*> archive{"file=libarchive.so", "pelvaro-cli-archive.so"};
    struct Case
    {
        QStringList arguments;
        bool gui;
        bool archive;
    };
    const QString rtf = writeFile(QStringLiteral("bericht.rtf"), "{\\rtf1\\ansi Hallo\\par}");
    const Case cases[] = {
        {{QStringLiteral("report"), QStringLiteral("text"), rtf}, true, false},
        // The archive module is loaded before anything is fetched (nothing answers there).
        {{QStringLiteral("update"), QStringLiteral("check"), QStringLiteral("catalogue"),
          QStringLiteral("--server"), QStringLiteral("http://127.0.0.1:9"), QStringLiteral("--to"),
          TestDirs::root()},
         false,
         true},
        {{QStringLiteral("catalogue"), QStringLiteral("counts")}, false, false},
        {{QStringLiteral("submit"), TestDirs::root() + QStringLiteral("/fehlt.sit"),
          QStringLiteral("--threads"), QStringLiteral("24")},
         false,
         false},
        {{QStringLiteral("ping"), QStringLiteral("--help")}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const QString libraries = loaded(c.arguments);
        // Qt Core is always loaded, so its absence means the loader did not log and every other
        // check would pass vacuously.
        ASSERT_TRUE(libraries.contains(QLatin1String("file=libQt6Core.so"))) << "no LD_DEBUG";
        for (const char* name : reports)
            EXPECT_EQ(libraries.contains(QLatin1String(name)), c.gui) << name;
        // Widgets and PrintSupport are only ruled out for commands without the GUI; a report
        // command may load them or not.
        if (!c.gui) {
            for (const char* name : widgets)
                EXPECT_FALSE(libraries.contains(QLatin1String(name))) << name;
        }
        for (const char* name : archive)
            EXPECT_EQ(libraries.contains(QLatin1String(name)), c.archive) << name;
    }
}
