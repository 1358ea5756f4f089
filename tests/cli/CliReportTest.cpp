#include "reports/rtf/RtfCodec.h"

#include "CliRun.h"
#include "TestDirs.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using pelvaro::test::cliAsTyped;
using pelvaro::test::cliProcess;
using pelvaro::test::Output;
using pelvaro::test::TestDirs;

namespace {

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
        const Output run = cliAsTyped(c.arguments);
        EXPECT_EQ(run.code, 1);
        EXPECT_TRUE(run.err.startsWith(QString::fromUtf8(c.message))) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
}
