/*
 * Exercises the site commands and the command-line parser of the program: creating site files from
 * JSON, showing them, reading single fields, and refusing bad input, bad files and bad arguments
 * with exit code 1 and a "Fehler: " message on standard error. "site new" needs the installed
 * sample catalogue, because a new file takes its table of service numbers from it; tests that
 * write files call installCatalogue first. Several tests feed the output of one command to the
 * next, so "site show" output becomes "site new" input and the two files are compared byte for
 * byte. The parameterised suites list bad JSON and bad arguments with the first error line each
 * must give.
 */
#include "cli/CliCommands.h"

#include "catalogue/CatalogueSiteDates.h"
#include "catalogue/TDataModule1.h"
#include "site/SiteRecord.h"

#include "CatalogueFixture.h"
#include "CliRun.h"
#include "ScriptedUiServices.h"
#include "TestDirs.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using pelvaro::cli::CliCommands;
using pelvaro::site::SiteRecord;
using pelvaro::test::cliAsTyped;
using pelvaro::test::cliProcess;
using pelvaro::test::Output;
using pelvaro::test::TestDirs;

namespace {

// site new takes its date table from the catalogue, as saving in the window does.
void installCatalogue()
{
    // Puts the sample catalogue into the "daten" directory of the test's program directory, where
    // the commands look for it.
    pelvaro::test::installSampleCatalogue(TestDirs::programDir() + QStringLiteral("/daten"));
}

QString path(const char* name)
{
    // Turns a bare file name into a path under the test root directory.
    return TestDirs::root() + QLatin1Char('/') + QLatin1String(name);
}

QByteArray fileBytes(const QString& file)
{
    // Returns an empty array when the file cannot be opened, so a missing file compares unequal to
    // a written one without a separate check.
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Sets a mix of text fields with non-ASCII letters and "&", list indexes (16, 0 and -1) and the
// free Key3 field; all fields left out take their defaults.
const QByteArray sampleJson = R"({
  "FirstNameEdit": "Jürgen",
  "LastNameEdit": "Weiß",
  "URLEdit": "http://www.example.org/",
  "TitleEdit": "Beispiel & Söhne",
  "ageEdit": "42",
  "KeywordsMemo": "eins, zwei",
  "LanguageCombo": 16,
  "webtypeCombo": 0,
  "CategoryCombo": -1,
  "Key3": "drei"
})";

} // namespace

TEST(CliSite, NewShowAndValueWorkTogether)
{
    installCatalogue();
    const QString sit = path("a.sit");
    const Output made =
        cliAsTyped({QStringLiteral("site"), QStringLiteral("new"), sit}, sampleJson);
    ASSERT_EQ(made.code, 0) << made.err.toStdString();
    const QByteArray bytes = fileBytes(sit);
    // Every site file is written in the record's fixed size, whatever the texts contain.
    ASSERT_EQ(bytes.size(), SiteRecord::ByteSize);

    const Output shown = cliAsTyped({QStringLiteral("site"), QStringLiteral("show"), sit});
    ASSERT_EQ(shown.code, 0) << shown.err.toStdString();
    const QJsonObject json = QJsonDocument::fromJson(shown.out.toUtf8()).object();
    EXPECT_EQ(json.value(QStringLiteral("FirstNameEdit")).toString(), QStringLiteral("Jürgen"));
    // FullName is not set in the input; show builds it from first and last name joined by a space.
    EXPECT_EQ(json.value(QStringLiteral("FullName")).toString(), QStringLiteral("Jürgen Weiß"));
    EXPECT_EQ(json.value(QStringLiteral("LanguageCombo")).toInt(), 16);
    // Fields absent from the input come back as -1 for list fields and as an empty string for text
    // fields.
    EXPECT_EQ(json.value(QStringLiteral("countryCombo")).toInt(), -1) << "missing lists are -1";
    EXPECT_EQ(json.value(QStringLiteral("CityEdit")).toString(), QString())
        << "missing texts are empty";
    EXPECT_EQ(json.value(QStringLiteral("Key3")).toString(), QStringLiteral("drei"));
    EXPECT_EQ(json.value(QStringLiteral("dates")).toArray().size(), 0);

    // The output of show can be fed back unchanged.
    const QString copy = path("b.sit");
    // Feeding the show output back must produce the very same bytes, so show prints every field
    // and new takes all of them, derived ones included.
    ASSERT_EQ(
        cliAsTyped({QStringLiteral("site"), QStringLiteral("new"), copy}, shown.out.toUtf8()).code,
        0);
    EXPECT_EQ(fileBytes(copy), bytes);

    struct ValueCase
    {
        const char* number;
        QString value;
    };
    // Each case reads one numbered field: 1 the title as typed, 2 the address with ":" and "/" of
    // the scheme URL-encoded but the final "/" kept, 5 the language of list entry 16, 6 the text
    // for category -1 including its trailing space, 26 the age, 28 the full name, 33 Key3.
    const ValueCase values[] = {
        {"1", QStringLiteral("Beispiel & Söhne")},
        {"2", QStringLiteral("http%3A%2F%2Fwww.example.org/")},
        {"5", QStringLiteral("German/Deutsch")},
        {"6", QStringLiteral("Akademische/Bildung ")},
        {"26", QStringLiteral("42")},
        {"28", QStringLiteral("Jürgen Weiß")},
        {"33", QStringLiteral("drei")},
    };
    for (const ValueCase& c : values) {
        const Output value = cliAsTyped(
            {QStringLiteral("site"), QStringLiteral("value"), sit, QLatin1String(c.number)});
        EXPECT_EQ(value.code, 0) << c.number;
        // Each value is printed on a line of its own, so the expected text ends with a newline.
        EXPECT_EQ(value.out, c.value + QLatin1Char('\n')) << c.number;
    }
}

TEST(CliSite, ShowListsTheNonZeroDates)
{
    SiteRecord record;
    record.Clear();
    // Dates are stored as day numbers with the time as fraction; 36526.0 shows as 2000-01-01.
    record.dates[0] = {7, 36526.0};  // 2000-01-01
    // 46000.75 shows as 2025-12-09: show prints only the day, and the 0.75 of a day is dropped.
    record.dates[2] = {9, 46000.75}; // a date with a time of day
    record.dates[3] = {11, 0.0};     // no date: not listed
    QFile file(path("d.sit"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(record.encode());
    file.close();
    const Output shown =
        cliAsTyped({QStringLiteral("site"), QStringLiteral("show"), path("d.sit")});
    ASSERT_EQ(shown.code, 0);
    const QJsonArray dates = QJsonDocument::fromJson(shown.out.toUtf8())
                                 .object()
                                 .value(QStringLiteral("dates"))
                                 .toArray();
    // Two of the three filled slots are listed, in slot order; the slot with date 0.0 is left out
    // even though it has a service number.
    ASSERT_EQ(dates.size(), 2);
    EXPECT_EQ(dates[0].toArray(), (QJsonArray{7, QStringLiteral("2000-01-01")}));
    EXPECT_EQ(dates[1].toArray(), (QJsonArray{9, QStringLiteral("2025-12-09")}));
}

struct BadInputCase
{
    const char* name;
    QByteArray json;
    const char* messagePart;
};

class CliSiteBadInput : public ::testing::TestWithParam<BadInputCase>
{
};

// Each bad JSON input must fail with exit code 1, contain its expected message part, and leave no
// x.sit behind.
TEST_P(CliSiteBadInput, IsRefusedAndWritesNoFile)
{
    installCatalogue();
    const Output run =
        cliAsTyped({QStringLiteral("site"), QStringLiteral("new"), path("x.sit")}, GetParam().json);
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.err.contains(QString::fromUtf8(GetParam().messagePart)))
        << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(path("x.sit")));
}

// The last argument turns each case's name into the test name's suffix, so a failure names the bad
// input.
INSTANTIATE_TEST_SUITE_P(
    Json, CliSiteBadInput,
    ::testing::Values(
        BadInputCase{"UnknownKey", R"({"Vorname": "Anna"})", "Unbekannter Schlüssel \"Vorname\""},
        BadInputCase{"TextAsNumber", R"({"TitleEdit": 5})", "\"TitleEdit\" hat den falschen Typ"},
        BadInputCase{"ListAsText", R"({"sexCombo": "1"})", "\"sexCombo\" hat den falschen Typ"},
        BadInputCase{"ListFraction", R"({"sexCombo": 0.5})", "\"sexCombo\" hat den falschen Typ"},
        BadInputCase{"ListOutOfRange", R"({"GreetingCombo": 2})", "zwischen -1 und 1"},
        BadInputCase{"NotJson", "{\"TitleEdit\": ",
                     "Ungültiges JSON an Position 14: Objekt nicht abgeschlossen (unterminated "
                     "object)"},
        BadInputCase{"NotAnObject", "[1, 2]", "muss ein Objekt sein"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CliSite, TextsAreCutToTheirCapacities)
{
    installCatalogue();
    // 20 digits for the postcode and 300 characters for the description, both more than the fields
    // hold.
    const QByteArray json = "{\"PostcodeEdit\": \"12345678901234567890\", \"DescriptionMemo\": \"" +
                            QByteArray(300, 'x') + "\"}";
    ASSERT_EQ(cliAsTyped({QStringLiteral("site"), QStringLiteral("new"), path("c.sit")}, json).code,
              0);
    const SiteRecord record = SiteRecord::decode(fileBytes(path("c.sit")));
    // The postcode is cut to its first 15 characters and the description to 255; the command
    // succeeds and does not report the cut.
    EXPECT_EQ(record.PostcodeEdit, QStringLiteral("123456789012345"));
    EXPECT_EQ(record.DescriptionMemo.size(), 255);
}

TEST(CliSite, BadFilesAndArgumentsAreClearErrors)
{
    installCatalogue();
    // The same reader as the window's: one byte short fails with the window's text, bytes
    // after the record are ignored.
    QFile shortFile(path("short.sit"));
    ASSERT_TRUE(shortFile.open(QIODevice::WriteOnly));
    // Zero bytes one short of a record, so the reader runs past the end of the file.
    shortFile.write(QByteArray(10394, '\0'));
    shortFile.close();
    const Output shortRun =
        cliAsTyped({QStringLiteral("site"), QStringLiteral("show"), path("short.sit")});
    EXPECT_EQ(shortRun.code, 1);
    EXPECT_EQ(shortRun.err, QStringLiteral("Fehler: Fehler beim Lesen der Datei %1: Lesen über "
                                           "das Dateiende hinaus.\n")
                                .arg(path("short.sit")));
    SiteRecord longer;
    longer.Clear();
    longer.TitleEdit = QStringLiteral("Lang");
    QFile longFile(path("long.sit"));
    ASSERT_TRUE(longFile.open(QIODevice::WriteOnly));
    // A complete record followed by four extra bytes: the reader takes the record and ignores what
    // follows.
    longFile.write(longer.encode() + QByteArray("rest"));
    longFile.close();
    const Output longRun = cliAsTyped(
        {QStringLiteral("site"), QStringLiteral("value"), path("long.sit"), QStringLiteral("1")});
    EXPECT_EQ(longRun.code, 0) << longRun.err.toStdString();
    EXPECT_EQ(longRun.out, QStringLiteral("Lang\n"));

    const Output missing =
        cliAsTyped({QStringLiteral("site"), QStringLiteral("show"), path("fehlt.sit")});
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(missing.err, QStringLiteral("Fehler: Datei nicht gefunden!\n"));

    // An empty JSON object is valid input and creates a file with all defaults.
    ASSERT_EQ(cliAsTyped({QStringLiteral("site"), QStringLiteral("new"), path("e.sit")}, "{}").code,
              0);
    // The category is a service's own word: without a service there is none to give.
    const Output seven = cliAsTyped(
        {QStringLiteral("site"), QStringLiteral("value"), path("e.sit"), QStringLiteral("7")});
    EXPECT_EQ(seven.code, 1);
    EXPECT_TRUE(seven.err.startsWith(QStringLiteral("Fehler: ")));
    // Field 7 without a service number is refused, and the message points to the --service option.
    EXPECT_TRUE(seven.err.contains(QStringLiteral("--service NR"))) << seven.err.toStdString();
    // A field number of 0, 47 or a non-number is refused with exit code 1.
    for (const char* n : {"0", "47", "x"})
        EXPECT_EQ(cliAsTyped({QStringLiteral("site"), QStringLiteral("value"), path("e.sit"),
                              QLatin1String(n)})
                      .code,
                  1)
            << n;
    EXPECT_EQ(cliAsTyped({QStringLiteral("gibtsnicht")}).code, 1);
    // --home without a directory after it is an argument error.
    EXPECT_EQ(cliAsTyped({QStringLiteral("--home")}).code, 1);
}

// A new file carries the catalogue's numbers in store order, so opening it in the window or
// for a run finds every entry in step and raises no warning.
TEST(CliSite, NewFileMatchesTheCatalogue)
{
    installCatalogue();
    ASSERT_EQ(
        cliAsTyped({QStringLiteral("site"), QStringLiteral("new"), path("n.sit")}, sampleJson).code,
        0);
    // Decodes the new file to compare its date table with the catalogue it was built from.
    const SiteRecord record = SiteRecord::decode(fileBytes(path("n.sit")));

    pelvaro::test::ScriptedUiServices ui;
    pelvaro::catalogue::TDataModule1 module(ui);
    ASSERT_TRUE(module.open(TestDirs::programDir() + QStringLiteral("/daten"), QString()));
    pelvaro::catalogue::store::TableCursor& all = module.TableTMP();
    // Slot k of the date table must hold the number of the k-th service in store order of
    // TableTMP; the loop counts the rows in k.
    int k = 0;
    for (all.first(); !all.eof(); all.next(), ++k)
        EXPECT_EQ(record.dates[size_t(k)].nr, all.value(QStringLiteral("Nr")).toInt()) << k;
    // The catalogue has 604 services, and the slot after them holds a default entry, so the table
    // has more slots than services.
    EXPECT_EQ(k, 604);
    for (const auto& entry : record.dates)
        EXPECT_EQ(entry.date, 0.0);
    EXPECT_EQ(record.dates[604], pelvaro::site::EngineDateEntry{});

    pelvaro::catalogue::CatalogueSiteDates dates(module, ui);
    // applyDates returns false when file and catalogue agree, and the scripted UI must have shown
    // no message.
    EXPECT_FALSE(dates.applyDates(record)) << "no mismatch";
    EXPECT_TRUE(ui.messageTexts().isEmpty());

    // Without a catalogue there is no table to write: refused, nothing written.
    QFile::remove(TestDirs::programDir() + QStringLiteral("/daten/pelvarodaten.db"));
    // Without the catalogue database, "site new" refuses with exit code 1 and writes no file.
    EXPECT_EQ(
        cliAsTyped({QStringLiteral("site"), QStringLiteral("new"), path("m.sit")}, sampleJson).code,
        1);
    EXPECT_FALSE(QFile::exists(path("m.sit")));
}

TEST(CliProcess, HelpAndJsonFromAFile)
{
    installCatalogue();
    // --help alone prints the whole help with exit code 0; the site new entry is one line it must
    // contain.
    const Output help = cliProcess({QStringLiteral("--help")});
    EXPECT_EQ(help.code, 0);
    EXPECT_TRUE(help.out.contains(QStringLiteral("site new DATEI.sit")));

    QFile json(path("in.json"));
    ASSERT_TRUE(json.open(QIODevice::WriteOnly));
    json.write(sampleJson);
    json.close();
    // --home comes before the command, and --from names the JSON file instead of standard input.
    const Output made = cliProcess({QStringLiteral("--home"), TestDirs::programDir(),
                                    QStringLiteral("site"), QStringLiteral("new"), path("p.sit"),
                                    QStringLiteral("--from"), path("in.json")});
    EXPECT_EQ(made.code, 0) << made.err.toStdString();
    const Output value = cliProcess(
        {QStringLiteral("site"), QStringLiteral("value"), path("p.sit"), QStringLiteral("8")});
    EXPECT_EQ(value.code, 0);
    // The expected text is built from raw UTF-8 bytes, so a run writing another encoding to
    // standard output fails the comparison.
    EXPECT_EQ(value.out, QString::fromUtf8("J\xC3\xBCrgen\n")) << "UTF-8 on standard output";

    // Standard input when --from is missing.
    const Output piped =
        cliProcess({QStringLiteral("site"), QStringLiteral("new"), path("q.sit")}, sampleJson);
    EXPECT_EQ(piped.code, 0) << piped.err.toStdString();
    EXPECT_EQ(fileBytes(path("q.sit")), fileBytes(path("p.sit")));
}

// Field 7 is the category in the words of one service, as a run would send it to that one.
TEST(CliSite, CategoryValueIsTheNamedServicesWord)
{
    installCatalogue();
    // The user's category 21 (list entry 20); the sample catalogue spells it differently per
    // service, and service 6 has no word for it.
    ASSERT_EQ(cliAsTyped({QStringLiteral("site"), QStringLiteral("new"), path("k.sit")},
                         R"({"CategoryCombo": 20})")
                  .code,
              0);
    // Service 1 and service 18 spell the category differently; service 6 has no word for it and
    // prints an empty line, still with exit code 0.
    const std::pair<const char*, QString> cases[] = {
        {"1", QStringLiteral("c021")},
        {"18", QStringLiteral("Computer & Internet > Bücher")},
        {"6", QString()},
    };
    for (const auto& [service, word] : cases) {
        const Output value =
            cliAsTyped({QStringLiteral("site"), QStringLiteral("value"), path("k.sit"),
                        QStringLiteral("7"), QStringLiteral("--service"), QLatin1String(service)});
        EXPECT_EQ(value.code, 0) << service << value.err.toStdString();
        EXPECT_EQ(value.out, word + u'\n') << service;
    }
    // An unknown service number is refused with the same message as catalogue select uses.
    const Output unknown =
        cliAsTyped({QStringLiteral("site"), QStringLiteral("value"), path("k.sit"),
                    QStringLiteral("7"), QStringLiteral("--service"), QStringLiteral("99999")});
    EXPECT_EQ(unknown.code, 1);
    EXPECT_EQ(unknown.err,
              QStringLiteral("Fehler: Es gibt keinen Suchdienst mit der Nummer 99999.\n"));
}

// Every refusal of the command line reads "Fehler: " and a German reason, and the global
// options count only before the command.
struct UsageCase
{
    // Suffix of the test name given by the lambda at the end of the instantiation.
    const char* name;
    QStringList arguments;
    QString firstLine; // of standard error
};

class CliUsage : public ::testing::TestWithParam<UsageCase>
{
};

// Each bad command line must exit with 1, match the case's first line of standard error, and print
// nothing on standard output.
TEST_P(CliUsage, IsRefusedWithAGermanReason)
{
    installCatalogue();
    const Output run = cliAsTyped(GetParam().arguments);
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err.section(u'\n', 0, 0), GetParam().firstLine) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
}

// The cases cover a missing or unknown command and subcommand, global options in the wrong place
// or without value, values missing or given to flags, too few or too many arguments, and --help
// taken as an option value.
INSTANTIATE_TEST_SUITE_P(
    Arguments, CliUsage,
    ::testing::Values(
        UsageCase{"NoCommand", {}, QStringLiteral("Fehler: Es fehlt ein Befehl.")},
        UsageCase{"UnknownCommand",
                  {QStringLiteral("gibtsnicht")},
                  QStringLiteral("Fehler: Unbekannter Befehl \"gibtsnicht\".")},
        UsageCase{"MissingSubcommand",
                  {QStringLiteral("catalogue")},
                  QStringLiteral("Fehler: catalogue erwartet import, counts, list, filter-text "
                                 "oder select.")},
        UsageCase{"UnknownSubcommand",
                  {QStringLiteral("catalogue"), QStringLiteral("zählen")},
                  QStringLiteral("Fehler: Unbekannter Befehl \"catalogue zählen\".")},
        UsageCase{
            "UnknownGlobalOption",
            {QStringLiteral("--verbose"), QStringLiteral("catalogue"), QStringLiteral("counts")},
            QStringLiteral("Fehler: Unbekannte Option --verbose.")},
        UsageCase{"HomeAfterTheCommand",
                  {QStringLiteral("catalogue"), QStringLiteral("counts"), QStringLiteral("--home"),
                   QStringLiteral("/tmp")},
                  QStringLiteral("Fehler: --home ist eine globale Option und steht vor dem "
                                 "Befehl.")},
        UsageCase{"HomeWithoutFolder",
                  {QStringLiteral("--home")},
                  QStringLiteral("Fehler: --home erwartet einen Wert.")},
        UsageCase{"ValueMissing",
                  {QStringLiteral("submit"), QStringLiteral("x.sit"), QStringLiteral("--threads")},
                  QStringLiteral("Fehler: --threads erwartet einen Wert.")},
        UsageCase{"ValueForAFlag",
                  {QStringLiteral("submit"), QStringLiteral("x.sit"), QStringLiteral("--json=ja")},
                  QStringLiteral("Fehler: --json nimmt keinen Wert.")},
        UsageCase{
            "TooFew", {QStringLiteral("submit")}, QStringLiteral("Fehler: Es fehlen Angaben.")},
        UsageCase{"TooMany",
                  {QStringLiteral("site"), QStringLiteral("show"), QStringLiteral("a.sit"),
                   QStringLiteral("b.sit")},
                  QStringLiteral("Fehler: Zu viele Angaben: \"b.sit\".")},
        // "--help" as the value of an option is that value: the file is looked for.
        UsageCase{"HelpAsAValue",
                  {QStringLiteral("site"), QStringLiteral("new"), QStringLiteral("x.sit"),
                   QStringLiteral("--from"), QStringLiteral("--help")},
                  QStringLiteral("Fehler: Die Datei --help kann nicht gelesen werden: Datei oder "
                                 "Verzeichnis nicht vorhanden (No such file or directory)")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CliHelpText, AfterACommandIsThatCommandsHelp)
{
    // --help after a command prints only that command's help: its call line, its options and the
    // exit codes, without other commands such as catalogue import.
    const Output submit = cliAsTyped({QStringLiteral("submit"), QStringLiteral("--help")});
    EXPECT_EQ(submit.code, 0);
    EXPECT_TRUE(submit.out.startsWith(
        QStringLiteral("Aufruf: pelvaro-cli [--home VERZEICHNIS] submit DATEI.sit [--threads N]")))
        << submit.out.toStdString();
    EXPECT_TRUE(submit.out.contains(QStringLiteral("--json gibt statt der Zeilen")));
    EXPECT_FALSE(submit.out.contains(QStringLiteral("catalogue import")));
    EXPECT_TRUE(submit.out.contains(QStringLiteral("Exit-Status:\n  0 ")));

    // A command made of several shows them all; one of them only itself.
    const Output site = cliAsTyped({QStringLiteral("site"), QStringLiteral("-h")});
    EXPECT_EQ(site.code, 0);
    for (const char* entry : {"  site new DATEI.sit", "  site show DATEI.sit", "  site value"})
        EXPECT_TRUE(site.out.contains(QLatin1String(entry))) << entry;
    const Output show =
        cliAsTyped({QStringLiteral("site"), QStringLiteral("show"), QStringLiteral("--help")});
    EXPECT_TRUE(show.out.contains(QStringLiteral("  site show DATEI.sit")));
    EXPECT_FALSE(show.out.contains(QStringLiteral("  site new"))) << show.out.toStdString();

    // Before the command, the whole help.
    const Output global = cliAsTyped({QStringLiteral("-h"), QStringLiteral("submit")});
    EXPECT_EQ(global.code, 0);
    EXPECT_EQ(global.out, CliCommands::usage());
}
