/*
 * Drives the command-line program's catalogue, selection, prepare and submit commands against the
 * sample catalogue, checking exit codes and the exact German output. Each test in the CliCatalogue
 * fixture starts from a fresh import, so the expected counts begin at 604 services with none
 * selected. The tests chain commands: a select changes what counts, list, prepare and submit see
 * next, and a later counts call checks whether a command left the selection alone. Submit runs go
 * through an in-process DemoServer used as proxy, and the dates they write are read back through
 * "site show".
 */
#include "base/SettingsStore.h"
#include "catalogue/store/Database.h"
#include "cli/DemoServer.h"
#include "site/RecentFileList.h"

#include "CatalogueFixture.h"
#include "CliRun.h"
#include "ProcessRunner.h"
#include "TestDirs.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <map>
#include <set>

using pelvaro::catalogue::store::Database;
using pelvaro::test::cli;
using pelvaro::test::cliAsTyped;
using pelvaro::test::cliProcess;
using pelvaro::test::completeSite;
using pelvaro::test::Output;
using pelvaro::test::TestDirs;

namespace {

// Builds the four-line block printed by "catalogue counts" and "catalogue select", in that order,
// so a test can compare the whole output at once; counts(601, 3, 1, 2) gives
// "AnzNichtAusgewaehlt=601\nAnzAusgewaehlt=3\nAnzAutomatisch=1\nAnzManuell=2\n".
QString counts(int notSelected, int selected, int automatic, int manual)
{
    return QStringLiteral(
               "AnzNichtAusgewaehlt=%1\nAnzAusgewaehlt=%2\nAnzAutomatisch=%3\nAnzManuell=%4\n")
        .arg(notSelected)
        .arg(selected)
        .arg(automatic)
        .arg(manual);
}

class CliCatalogue : public ::testing::Test
{
protected:
    // Imports the sample catalogue before every test, so each test can assume the full set of 604
    // services with nothing selected; a failed import stops the test and shows the program's error
    // output.
    void SetUp() override
    {
        const Output imported = cli({QStringLiteral("catalogue"), QStringLiteral("import"),
                                     pelvaro::test::sampleCatalogueSource()});
        ASSERT_EQ(imported.code, 0) << imported.err.toStdString();
        EXPECT_TRUE(imported.out.startsWith(QStringLiteral("Katalog mit 604 Suchdiensten")));
    }
};

} // namespace

TEST_F(CliCatalogue, SelectCountAndList)
{
    // The freshly imported catalogue has no selection: all 604 services count as not selected.
    EXPECT_EQ(cli({QStringLiteral("catalogue"), QStringLiteral("counts")}).out,
              counts(604, 0, 0, 0));

    const Output all =
        cli({QStringLiteral("catalogue"), QStringLiteral("select"), QStringLiteral("--all")});
    EXPECT_EQ(all.code, 0);
    // Selecting everything splits the 604 services into 453 automatic and 151 manual ones, and 453
    // + 151 gives the 604 selected.
    EXPECT_EQ(all.out, counts(0, 604, 453, 151));
    EXPECT_EQ(
        cli({QStringLiteral("catalogue"), QStringLiteral("select"), QStringLiteral("--none")}).out,
        counts(604, 0, 0, 0));

    // Services 5 and 57 are manual-only, 1 is automatic; a number named twice counts once.
    const Output some = cli({QStringLiteral("catalogue"), QStringLiteral("select"),
                             QStringLiteral("--nr"), QStringLiteral("1,57,5,1")});
    // Four numbers with one repeat give three selected services, one automatic (1) and two manual
    // (5, 57), leaving 604 - 3 = 601 unselected.
    EXPECT_EQ(some.out, counts(601, 3, 1, 2));
    // Listing the TableEngToSend table prints only the selected services, one per line, with the
    // number in the first tab-separated field.
    const QStringList selected =
        cli({QStringLiteral("catalogue"), QStringLiteral("list"), QStringLiteral("TableEngToSend")})
            .out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(selected.size(), 3);
    QStringList numbers;
    for (const QString& line : selected)
        numbers << line.section(QLatin1Char('\t'), 0, 0);
    // Sorting makes the check independent of the order in which list prints the rows; the strings
    // sort as text, so "57" comes after "5".
    numbers.sort();
    EXPECT_EQ(numbers,
              (QStringList{QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("57")}));

    // The default list is the not-selected services in name order.
    const QStringList rows = cli({QStringLiteral("catalogue"), QStringLiteral("list")})
                                 .out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // 601 rows is what stays after the three-service selection above, which shows that the default
    // list really leaves out the selected services.
    ASSERT_EQ(rows.size(), 601);
    // Checks every adjacent pair with the catalogue's own name comparison, using the text from the
    // second tab-separated field on; a row that sorts before its predecessor fails with both rows
    // printed.
    for (int i = 1; i < rows.size(); ++i)
        EXPECT_LE(Database::compareNames(rows[i - 1].section(QLatin1Char('\t'), 1),
                                         rows[i].section(QLatin1Char('\t'), 1)),
                  0)
            << rows[i - 1].toStdString() << " / " << rows[i].toStdString();

    // 186 top-rated directories, 47 of them manual only.
    const Output kinds =
        cli({QStringLiteral("catalogue"), QStringLiteral("select"), QStringLiteral("--filter"),
             QStringLiteral("(Kategorie = 'V') and (Bewertung > 1)")});
    EXPECT_EQ(kinds.code, 0);
    // The filter replaces the previous selection rather than adding to it: 186 selected plus 418
    // unselected gives 604, and 139 + 47 gives the 186.
    EXPECT_EQ(kinds.out, counts(418, 186, 139, 47));
}

// filter-text shows what the dialog's ticks would select, and selects nothing itself.
TEST_F(CliCatalogue, FilterTextCountsWhatTheFilterWouldSelect)
{
    // The options name the dialog's ticks: two kinds, the top-rating box and two country codes;
    // the output is the filter expression on one line and its hit count on the next.
    const Output shown =
        cli({QStringLiteral("catalogue"), QStringLiteral("filter-text"), QStringLiteral("--kinds"),
             QStringLiteral("VS"), QStringLiteral("--top"), QStringLiteral("--countries"),
             QStringLiteral("0,17")});
    ASSERT_EQ(shown.code, 0) << shown.err.toStdString();
    const QStringList lines = shown.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("((Kategorie = 'V') or (Kategorie = 'S')) and (Bewertung > "
                                       "1) and ((CodefuerFlagge = 0) or (CodefuerFlagge = 17))"));
    // filter-text must not change the selection, so the counts still read as freshly imported.
    EXPECT_EQ(cli({QStringLiteral("catalogue"), QStringLiteral("counts")}).out,
              counts(604, 0, 0, 0));

    // OK with the same ticks selects exactly the counted entries.
    ASSERT_EQ(cli({QStringLiteral("catalogue"), QStringLiteral("select"),
                   QStringLiteral("--filter"), lines[0]})
                  .code,
              0);
    // Takes the second line of counts, "AnzAusgewaehlt=N", so its N can be compared with the
    // "Treffer=N" line of filter-text.
    const QString selected = cli({QStringLiteral("catalogue"), QStringLiteral("counts")})
                                 .out.section(QLatin1Char('\n'), 1, 1);
    // Passes only if selecting with the printed expression gives exactly the number of hits
    // filter-text announced.
    EXPECT_EQ(QStringLiteral("Treffer=") + selected.section(QLatin1Char('='), 1), lines[1]);

    // No tick: no expression, every entry counts; the country box alone adds nothing.
    EXPECT_EQ(cli({QStringLiteral("catalogue"), QStringLiteral("filter-text")}).out,
              QStringLiteral("\nTreffer=604\n"));
    // An empty --countries value produces the same empty expression and full count as no option at
    // all.
    EXPECT_EQ(cli({QStringLiteral("catalogue"), QStringLiteral("filter-text"),
                   QStringLiteral("--countries"), QString()})
                  .out,
              QStringLiteral("\nTreffer=604\n"));
    // Each bad tick value must be refused with exit code 1 and nothing on standard output: an
    // unknown kind letter, a country code out of range, a date in day.month.year form and a year
    // below four digits' range.
    for (const QStringList& bad :
         {QStringList{QStringLiteral("--kinds"), QStringLiteral("X")},
          QStringList{QStringLiteral("--countries"), QStringLiteral("29")},
          QStringList{QStringLiteral("--before"), QStringLiteral("17.05.2031")},
          QStringList{QStringLiteral("--before"), QStringLiteral("0999-12-31")}}) {
        const Output refused =
            cli(QStringList{QStringLiteral("catalogue"), QStringLiteral("filter-text")} + bad);
        EXPECT_EQ(refused.code, 1) << bad.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(refused.out.isEmpty());
    }
}

TEST_F(CliCatalogue, BadRequestsAreClearErrors)
{
    // The filter lacks its closing parenthesis, so the parser must report a position instead of
    // selecting anything.
    const Output filter = cli({QStringLiteral("catalogue"), QStringLiteral("select"),
                               QStringLiteral("--filter"), QStringLiteral("(Kategorie = 'V'")});
    EXPECT_EQ(filter.code, 1);
    EXPECT_TRUE(filter.err.contains(QStringLiteral("Fehler im Filter an Position")))
        << filter.err.toStdString();

    // One unknown number refuses the whole request, even though 3 exists.
    const Output unknown = cli({QStringLiteral("catalogue"), QStringLiteral("select"),
                                QStringLiteral("--nr"), QStringLiteral("3,99999")});
    EXPECT_EQ(unknown.code, 1);
    EXPECT_TRUE(unknown.err.contains(QStringLiteral("keinen Suchdienst mit der Nummer 99999")));

    EXPECT_EQ(
        cli({QStringLiteral("catalogue"), QStringLiteral("list"), QStringLiteral("TableFelder")})
            .code,
        1);
    EXPECT_EQ(
        cli({QStringLiteral("catalogue"), QStringLiteral("list"), QStringLiteral("Tabelle")}).code,
        1);
    // select without --all, --none, --nr or --filter is an error.
    EXPECT_EQ(cli({QStringLiteral("catalogue"), QStringLiteral("select")}).code, 1);

    // A broken source keeps the catalogue in place: the shipped sources with one short line
    // added at the end of dba.csv.
    const QString broken = TestDirs::root() + QStringLiteral("/kaputt");
    // The copies go into a separate directory so the shipped sample sources stay untouched for the
    // other tests.
    ASSERT_TRUE(QDir().mkpath(broken));
    for (const char* name : {"dba.csv", "dbc.csv", "dbd.csv"})
        ASSERT_TRUE(QFile::copy(pelvaro::test::sampleCatalogueSource() + QLatin1Char('/') +
                                    QLatin1String(name),
                                broken + QLatin1Char('/') + QLatin1String(name)));
    QFile services(broken + QStringLiteral("/dba.csv"));
    ASSERT_TRUE(services.open(QIODevice::Append));
    // Appends a line with only two comma-separated fields where the reader expects 26, which the
    // importer reports with file name and line.
    services.write("999,Kaputt\n");
    services.close();
    const Output import = cli({QStringLiteral("catalogue"), QStringLiteral("import"), broken});
    EXPECT_EQ(import.code, 1);
    EXPECT_EQ(import.err,
              QStringLiteral("Fehler: dba.csv, Zeile 606: Die Zeile hat 2 statt 26 Felder.\n"));
    // After the failed import the previous catalogue is still there with its 604 services and
    // empty selection.
    EXPECT_EQ(cli({QStringLiteral("catalogue"), QStringLiteral("counts")}).out,
              counts(604, 0, 0, 0));

    // Without a catalogue the program's own message ends the command.
    QFile::remove(TestDirs::programDir() + QStringLiteral("/daten/pelvarodaten.db"));
    const Output missing = cli({QStringLiteral("catalogue"), QStringLiteral("counts")});
    EXPECT_EQ(missing.code, 1);
    EXPECT_TRUE(missing.err.startsWith(QStringLiteral("Fehler: Fehler Nr. 12911")))
        << missing.err.toStdString();
}

TEST_F(CliCatalogue, SelectionFilesRoundTrip)
{
    const QString suc = TestDirs::root() + QStringLiteral("/auswahl.suc");
    // Selects three services so the saved selection file has a known content to load back later.
    cli({QStringLiteral("catalogue"), QStringLiteral("select"), QStringLiteral("--nr"),
         QStringLiteral("2,3,4")});
    const Output saved = cli({QStringLiteral("selection"), QStringLiteral("save"), suc});
    EXPECT_EQ(saved.code, 0);
    EXPECT_EQ(saved.out, QStringLiteral("Die Datei %1 wurde erfolgreich gespeichert.\n").arg(suc));
    // The selection file is written in a fixed size, independent of how many services are
    // selected.
    EXPECT_EQ(QFile(suc).size(), 5600);

    // Selecting all first shows that load replaces the selection: afterwards exactly the three
    // saved services are selected.
    cli({QStringLiteral("catalogue"), QStringLiteral("select"), QStringLiteral("--all")});
    const Output loaded = cli({QStringLiteral("selection"), QStringLiteral("load"), suc});
    EXPECT_EQ(loaded.code, 0);
    EXPECT_TRUE(loaded.out.contains(QStringLiteral("AnzAusgewaehlt=3\n")))
        << loaded.out.toStdString();

    const Output missing =
        cli({QStringLiteral("selection"), QStringLiteral("load"), suc + QStringLiteral("x")});
    EXPECT_EQ(missing.code, 1);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("Datei nicht gefunden!")));

    QFile shortFile(suc);
    // Cuts the saved file to 100 bytes so loading runs past its end.
    ASSERT_TRUE(shortFile.resize(100));
    const Output truncated = cli({QStringLiteral("selection"), QStringLiteral("load"), suc});
    EXPECT_EQ(truncated.code, 1);
    EXPECT_TRUE(truncated.err.contains(QStringLiteral("Dateiende"))) << truncated.err.toStdString();
    // The failed load leaves the selection from the previous successful load in place.
    EXPECT_TRUE(cli({QStringLiteral("catalogue"), QStringLiteral("counts")})
                    .out.contains(QStringLiteral("AnzAusgewaehlt=3\n")));
}

namespace {

// Creates a site file through "site new" as if the JSON were typed on standard input; the default
// is the complete site description, and a test can pass a changed copy instead.
void writeCompleteSite(const QString& sit, const QByteArray& json = completeSite)
{
    const Output made = cliAsTyped({QStringLiteral("site"), QStringLiteral("new"), sit}, json);
    ASSERT_EQ(made.code, 0) << made.err.toStdString();
}

} // namespace

TEST_F(CliCatalogue, PrepareShowsTheRequestsWithoutChangingTheCatalogue)
{
    const QString sit = TestDirs::root() + QStringLiteral("/site.sit");
    writeCompleteSite(sit);
    // Four services picked to cover each outcome of preparation: one to send, two that fail and
    // one that charges.
    cli({QStringLiteral("catalogue"), QStringLiteral("select"), QStringLiteral("--nr"),
         QStringLiteral("1,68,81,47")});
    const Output prepared = cli({QStringLiteral("prepare"), sit});
    // Some of the services would fail.
    ASSERT_EQ(prepared.code, 2) << prepared.err.toStdString();
    const QStringList lines = prepared.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // 1 is sent; 68 has no form fields and 81 incomplete data: failure lines; 47 charges.
    QStringList send;
    QStringList failed;
    for (const QString& line : lines)
        (line.startsWith(QStringLiteral("SEND\t")) ? send : failed) << line;
    ASSERT_EQ(send.size(), 1) << prepared.out.toStdString();
    const QStringList fields = send.first().split(QLatin1Char('\t'));
    // A SEND line has eight tab-separated fields: field 1 the service number, field 3 the request
    // carrying the URL-encoded site address, field 4 the placeholder value shown, field 5 the path
    // of the page saved under HTML.
    ASSERT_EQ(fields.size(), 8);
    EXPECT_EQ(fields[1], QStringLiteral("1"));
    EXPECT_TRUE(fields[3].contains(QStringLiteral("http%3A%2F%2Fwww.muster.example/")))
        << fields[3].toStdString();
    EXPECT_EQ(fields[4], QStringLiteral("XXX"));
    EXPECT_TRUE(fields[5].endsWith(QStringLiteral("/HTML/ProbeDeck.html")));
    // Only two failure lines, for 68 and 81; the charging service 47 produces no line of its own
    // here.
    EXPECT_EQ(failed.size(), 2);
    for (const QString& line : failed)
        EXPECT_TRUE(line.startsWith(QStringLiteral("-\t"))) << line.toStdString();
    EXPECT_TRUE(prepared.err.contains(QStringLiteral(" Nicht-kritischer Fehler Nr. 110219 (")));
    // Nothing changed: the same four are still selected.
    EXPECT_TRUE(cli({QStringLiteral("catalogue"), QStringLiteral("counts")})
                    .out.contains(QStringLiteral("AnzAusgewaehlt=4\n")));
}

namespace {

// The dates of a site file by service number, as "site show" gives them.
std::map<int, QString> datesOf(const QString& sit)
{
    // Parses the JSON printed by "site show" and collects its "dates" array, where each entry is a
    // pair of service number and date text.
    const Output shown = cli({QStringLiteral("site"), QStringLiteral("show"), sit});
    std::map<int, QString> dates;
    const QJsonArray entries = QJsonDocument::fromJson(shown.out.toUtf8())
                                   .object()
                                   .value(QStringLiteral("dates"))
                                   .toArray();
    for (const QJsonValue& entry : entries)
        dates[entry.toArray().at(0).toInt()] = entry.toArray().at(1).toString();
    return dates;
}

} // namespace

TEST_F(CliCatalogue, SubmitRunsThroughTheDemoFarm)
{
    pelvaro::cli::DemoServer farm;
    QString error;
    // The server is started inside the test process; its port is read back with port() and given
    // to submit as the proxy, so all requests of the run reach the demo farm.
    ASSERT_TRUE(farm.listen(0, 0, &error)) << error.toStdString();
    const QString sit = TestDirs::root() + QStringLiteral("/site.sit");
    writeCompleteSite(sit);
    // 2 to 5 are manual only and 81 has incomplete data: 1, 6, 7 and 8 are sent.
    cli({QStringLiteral("catalogue"), QStringLiteral("select"), QStringLiteral("--nr"),
         QStringLiteral("1,2,3,4,5,6,7,8,81")});
    // Three threads and a fixed --today make the run's dates predictable, so they can be compared
    // with "2031-05-17" below.
    const Output run =
        cli({QStringLiteral("submit"), sit, QStringLiteral("--threads"), QStringLiteral("3"),
             QStringLiteral("--proxy"), QStringLiteral("127.0.0.1:%1").arg(farm.port()),
             QStringLiteral("--today"), QStringLiteral("2031-05-17")});
    // Done, but 81 failed.
    ASSERT_EQ(run.code, 2) << run.err.toStdString();
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList failed;
    std::set<int> succeeded;
    // Result lines start with "+\t" or "-\t" and carry the service number in field 4; other lines,
    // such as the closing message, skip the field-count check through continue.
    for (const QString& line : lines) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (line.startsWith(QStringLiteral("+\t")))
            succeeded.insert(fields.value(4).toInt());
        else if (line.startsWith(QStringLiteral("-\t")))
            failed << fields.value(4);
        else
            continue;
        EXPECT_EQ(fields.size(), 6) << line.toStdString();
    }
    // The incomplete service comes first, as a preparation failure.
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("-\t"))) << run.out.toStdString();
    EXPECT_EQ(failed, QStringList{QStringLiteral("81")});
    EXPECT_EQ(succeeded, (std::set<int>{1, 6, 7, 8})) << run.out.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Die Übertragung ist abgeschlossen!")))
        << run.out.toStdString();

    // The successes carry the run's date, in the catalogue and in the site file.
    std::map<int, QString> dated;
    // Only entries with a date count; services never submitted are listed with an empty date and
    // are dropped here.
    for (const auto& [nr, date] : datesOf(sit))
        if (!date.isEmpty())
            dated[nr] = date;
    const QString day = QStringLiteral("2031-05-17");
    // Exactly the four sent services carry the run's date; the manual-only 2 to 5 and the failed
    // 81 got none.
    EXPECT_EQ(dated, (std::map<int, QString>{{1, day}, {6, day}, {7, day}, {8, day}}));
    // The filter's date criterion: a registration on the day itself passes, none before it.
    EXPECT_EQ(cli({QStringLiteral("catalogue"), QStringLiteral("filter-text"),
                   QStringLiteral("--before"), QStringLiteral("2031-05-17")})
                  .out,
              QStringLiteral("(ZuletztRegistriert <=  '17.05.2031')\nTreffer=4\n"));
    EXPECT_EQ(cli({QStringLiteral("catalogue"), QStringLiteral("filter-text"),
                   QStringLiteral("--before"), QStringLiteral("2031-05-16")})
                  .out,
              QStringLiteral("(ZuletztRegistriert <=  '16.05.2031')\nTreffer=0\n"));
    // The run leaves one saved page per sent service in the program's HTML directory, listed here
    // in the order QDir returns them.
    EXPECT_EQ(
        QDir(TestDirs::programDir() + QStringLiteral("/HTML")).entryList(QDir::Files),
        (QStringList{QStringLiteral("Fundfalke.html"), QStringLiteral("Golden Web Guide.html"),
                     QStringLiteral("Heimwerker-Katalog.html"), QStringLiteral("ProbeDeck.html")}));

    // A run with nothing to send ends after its preparation: the charging service 47 leaves
    // the selection, 68 (no form fields) is reported, nothing is announced or sent, and the
    // site file is not written again.
    QFile siteFile(sit);
    // Keeps the site file's bytes so the end of the test can show that a run with nothing to send
    // does not write it again.
    ASSERT_TRUE(siteFile.open(QIODevice::ReadOnly));
    const QByteArray before = siteFile.readAll();
    siteFile.close();
    cli({QStringLiteral("catalogue"), QStringLiteral("select"), QStringLiteral("--none")});
    cli({QStringLiteral("catalogue"), QStringLiteral("select"), QStringLiteral("--nr"),
         QStringLiteral("47,68")});
    // Only 47 and 68 are selected, and neither can be sent: 47 charges and 68 has no form fields.
    const Output empty = cli(
        {QStringLiteral("submit"), sit, QStringLiteral("--today"), QStringLiteral("2031-06-01")});
    // The one service dealt with failed.
    ASSERT_EQ(empty.code, 3) << empty.err.toStdString();
    EXPECT_EQ(empty.out, QStringLiteral("-\tDixie Links\tNicht verfügbar!\t0\t68\t"
                                        "http://dixie-links.example.net/addsite.shtml\n"));
    EXPECT_EQ(empty.err, QStringLiteral(" Nicht-kritischer Fehler Nr. 110219 (Dixie Links)\n"));
    // The charging service has left the selection, so nothing is selected any more.
    EXPECT_EQ(cli({QStringLiteral("catalogue"), QStringLiteral("counts")}).out,
              counts(604, 0, 0, 0));
    std::map<int, QString> still;
    for (const auto& [nr, date] : datesOf(sit))
        if (!date.isEmpty())
            still[nr] = date;
    // The dates from the first run stay unchanged, as the site file was not rewritten.
    EXPECT_EQ(still, dated);
    ASSERT_TRUE(siteFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(siteFile.readAll(), before);
}

// While another program holds the catalogue (the window preparing a run, a box of it open),
// a reader waits a while and then says so: it never files the services as unavailable.
TEST_F(CliCatalogue, ABusyCatalogueIsWaitedForAndNeverTakenForMissingData)
{
    const QString sit = TestDirs::root() + QStringLiteral("/site.sit");
    writeCompleteSite(sit);
    cli({QStringLiteral("catalogue"), QStringLiteral("select"), QStringLiteral("--nr"),
         QStringLiteral("1,6,7")});
    // A second connection to the same catalogue file holds a write transaction open through both
    // commands, so each of them meets a locked catalogue; the ROLLBACK afterwards releases it.
    Database other;
    other.open(TestDirs::programDir() + QStringLiteral("/daten/pelvarodaten.db"),
               Database::Mode::OpenExisting);
    other.exec(QStringLiteral("BEGIN IMMEDIATE"));
    for (const char* command : {"prepare", "submit"}) {
        const Output held = cliProcess({QLatin1String(command), sit});
        // A locked catalogue ends the command with exit code 1 and a message saying the catalogue
        // is locked, and no service is reported as unavailable.
        EXPECT_EQ(held.code, 1) << command;
        EXPECT_TRUE(held.err.contains(QStringLiteral("Fehler: Der Suchdienst-Katalog ")))
            << held.err.toStdString();
        EXPECT_TRUE(held.err.contains(QStringLiteral("ist gesperrt"))) << held.err.toStdString();
        EXPECT_FALSE(held.out.contains(QStringLiteral("Nicht verfügbar")))
            << held.out.toStdString();
    }
    other.exec(QStringLiteral("ROLLBACK"));
    // Once the lock is gone the same site and selection prepare normally: all three services are
    // sent and the selection is unchanged.
    const Output free = cli({QStringLiteral("prepare"), sit});
    EXPECT_EQ(free.code, 0) << free.err.toStdString();
    EXPECT_EQ(free.out.count(QStringLiteral("SEND\t")), 3) << free.out.toStdString();
    EXPECT_TRUE(cli({QStringLiteral("catalogue"), QStringLiteral("counts")})
                    .out.contains(QStringLiteral("AnzAusgewaehlt=3\n")));
}

// An address the program itself calls invalid would reach every service as "FEHLER!!!":
// neither prepare nor submit goes on with it.
TEST_F(CliCatalogue, AnAddressWithoutSchemeIsRefusedBeforeAnythingIsPrepared)
{
    const QString sit = TestDirs::root() + QStringLiteral("/site.sit");
    QByteArray site = completeSite;
    site.replace("\"http://www.muster.example/\"", "\"meine-seite.de\"");
    writeCompleteSite(sit, site);
    cli({QStringLiteral("catalogue"), QStringLiteral("select"), QStringLiteral("--nr"),
         QStringLiteral("1,6,7")});
    for (const char* command : {"prepare", "submit"}) {
        const Output refused = cliProcess({QLatin1String(command), sit});
        // Both commands stop with exit code 1, name the field and the rejected value, and print
        // nothing on standard output.
        EXPECT_EQ(refused.code, 1) << command;
        EXPECT_TRUE(refused.err.contains(QStringLiteral(
            "Fehler: Die Anmeldung kann nicht gestartet werden: Die Adresse im Feld \"URL\" "
            "(\"meine-seite.de\")")))
            << refused.err.toStdString();
        EXPECT_TRUE(refused.out.isEmpty()) << refused.out.toStdString();
    }
    EXPECT_TRUE(cli({QStringLiteral("catalogue"), QStringLiteral("counts")})
                    .out.contains(QStringLiteral("AnzAusgewaehlt=3\n")))
        << "nothing was prepared";
}

// A program directory named with --home keeps its own settings, so a trial there leaves the
// user's alone; the run lists its site file by the whole path, so the window finds it from
// wherever it is started.
TEST_F(CliCatalogue, SubmitKeepsTheRecentFileInTheHomesSettingsByItsWholePath)
{
    const QString sit = TestDirs::root() + QStringLiteral("/site.sit");
    writeCompleteSite(sit);
    cli({QStringLiteral("catalogue"), QStringLiteral("select"), QStringLiteral("--nr"),
         QStringLiteral("1")});
    pelvaro::cli::DemoServer farm;
    QString error;
    ASSERT_TRUE(farm.listen(0, 0, &error)) << error.toStdString();

    QProcess process;
    // The process runs in the test root and gets the site file by its relative name, so the stored
    // entry can only match sit if the run turned it into the whole path.
    process.setWorkingDirectory(TestDirs::root());
    pelvaro::test::startCli(process, {QStringLiteral("--home"), TestDirs::programDir(),
                                      QStringLiteral("submit"), QStringLiteral("site.sit"),
                                      QStringLiteral("--proxy"),
                                      QStringLiteral("127.0.0.1:%1").arg(farm.port())});
    // Allows the real process up to 60 seconds for the whole submit run.
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();

    // The settings file of the directory named with --home must exist after the run and hold the
    // site file as its only recent entry.
    const QString homeSettings = pelvaro::base::SettingsStore::filePathIn(TestDirs::programDir());
    ASSERT_TRUE(QFile::exists(homeSettings));
    pelvaro::site::RecentFileList recent(homeSettings);
    recent.load();
    EXPECT_EQ(recent.entries(), QStringList{sit});
    // The default settings file must have no recent entries, showing that the run with --home
    // wrote to the home directory's settings only.
    pelvaro::site::RecentFileList users(pelvaro::base::SettingsStore::defaultFilePath());
    users.load();
    EXPECT_TRUE(users.entries().isEmpty()) << users.entries().join(u' ').toStdString();
}
