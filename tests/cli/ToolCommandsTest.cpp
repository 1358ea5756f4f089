/*
 * Runs the "metatags" and "ping" commands of the command-line program as a child process and
 * checks exit codes and the exact text on standard output and standard error. For "metatags
 * generate", a form given as JSON on standard input becomes META lines ended by CR LF. The tests
 * write those lines into a page and read them back with "metatags import", which prints the form
 * as one JSON line and then one line per message; parseImport splits that output. emptyForm is the
 * form with every field unset and is the base of every expected import result. The ping tests use
 * a local web server and a name server that answers every query with "no such name", handed over
 * with --name-server.
 */
#include "CliRun.h"
#include "QtPrinters.h"
#include "TestDirs.h"
#include "TestHttpServer.h"
#include "TestNameServer.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using pelvaro::test::cliProcess;
using pelvaro::test::Output;
using pelvaro::test::TestDirs;
using pelvaro::test::TestHttpServer;
using pelvaro::test::TestNameServer;

namespace {

// Writes the bytes to the named file in the test folder and returns its path. A failed open is
// recorded as a test failure, but the path is still returned so the test can go on.
QString writeFile(const char* name, const QByteArray& bytes)
{
    const QString path = TestDirs::root() + u'/' + QLatin1String(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// The import's output: the form as one JSON line, then one line per message box.
struct ImportOutput
{
    // The form object decoded from the first output line.
    QJsonObject form;
    // Every line after the first, in their printed order.
    QStringList messages;
};

// The output must end with a newline, so the last piece after the split is empty and is removed.
// For example, "{...}\nWarnung: x\n" splits into three pieces and leaves the form line plus one
// message. lines.value(0) yields an empty string when there is no line at all, so a missing form
// line shows up as a JSON parse error rather than a crash.
ImportOutput parseImport(const QString& out)
{
    QStringList lines = out.split(u'\n');
    EXPECT_TRUE(lines.size() >= 2 && lines.last().isEmpty()) << out.toStdString();
    lines.removeLast();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(lines.value(0).toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << out.toStdString();
    return {document.object(), lines.mid(1)};
}

// The form as import reports it when it read nothing: each text field is empty,
// ComboBoxIndizierung is -1, DateTimePicker is null and Rot is an empty array. Tests copy it and
// change only the fields they expect to be set, and they compare whole objects, so any extra key
// fails the comparison.
QJsonObject emptyForm()
{
    return QJsonObject{
        {QStringLiteral("EditAutor"), QString()},
        {QStringLiteral("EditHerausgeber"), QString()},
        {QStringLiteral("EditCopyright"), QString()},
        {QStringLiteral("ComboBoxThema"), QString()},
        {QStringLiteral("MemoKeys"), QString()},
        {QStringLiteral("MemoBeschreibung"), QString()},
        {QStringLiteral("ComboBoxSeitentyp"), QString()},
        {QStringLiteral("ComboBoxZielgruppe"), QString()},
        {QStringLiteral("ComboBoxIndizierung"), -1},
        {QStringLiteral("Verfaellt"), QString()},
        {QStringLiteral("DateTimePicker"), QJsonValue::Null},
        {QStringLiteral("Rot"), QJsonArray()},
    };
}

// Warning that ping prints after "Fehler: " for an address with the wrong scheme.
const QString FormatWarning =
    QStringLiteral("Bitte stellen Sie sicher, daß die eingegebene URL folgendes Format hat: "
                   "\"http://www.meine-seite.de\", \"http://www.meine-firma.com\" etc.");
// Warning that ping prints after "Fehler: " for an address without a host.
const QString EmptyWarning = QStringLiteral(
    "Bitte geben Sie die URL Ihrer Web-Site im Feld \"URL\" ein und klicken Sie anschließend "
    "erneut auf die Schaltfläche \"URL prüfen\"!");

} // namespace

// For each of three indexing and expiry choices, the generated tags must import back into exactly
// the same form and produce no messages. The form includes quotes, an ampersand, umlauts and a CR
// LF inside the keywords.
TEST(CliMetaTags, GeneratedTagsImportBackIntoTheSameForm)
{
    QJsonObject form = emptyForm();
    form[QStringLiteral("EditAutor")] = QStringLiteral("Jörg \"Jo\" Müller");
    form[QStringLiteral("EditHerausgeber")] = QStringLiteral("Muster & Söhne");
    form[QStringLiteral("EditCopyright")] = QStringLiteral("© 2026 Muster");
    form[QStringLiteral("ComboBoxThema")] = QStringLiteral("Computer/Software/Spiele (Games)");
    form[QStringLiteral("MemoKeys")] = QStringLiteral("eins, zwei\r\ndrei");
    form[QStringLiteral("MemoBeschreibung")] = QStringLiteral("Eine Seite über Äpfel.");
    form[QStringLiteral("ComboBoxSeitentyp")] = QStringLiteral("Private Homepage");
    form[QStringLiteral("ComboBoxZielgruppe")] = QStringLiteral("Anfänger");

    const struct
    {
        int indizierung;
        const char* expiry;
        const char* date;
    } variants[] = {{2, "Datum", "2027-03-01"}, {0, "Nie", nullptr}, {3, "Sofort", nullptr}};
    // Only the "Datum" variant carries a date; the other two leave DateTimePicker null, which is
    // how import reports them.
    for (const auto& v : variants) {
        form[QStringLiteral("ComboBoxIndizierung")] = v.indizierung;
        form[QStringLiteral("Verfaellt")] = QLatin1String(v.expiry);
        form[QStringLiteral("DateTimePicker")] =
            v.date ? QJsonValue(QLatin1String(v.date)) : QJsonValue(QJsonValue::Null);

        // The form is passed to the child's standard input as JSON.
        const Output generated = cliProcess(
            {QStringLiteral("metatags"), QStringLiteral("generate")}, QJsonDocument(form).toJson());
        ASSERT_EQ(generated.code, 0) << generated.err.toStdString();
        EXPECT_TRUE(generated.err.isEmpty()) << generated.err.toStdString();
        EXPECT_TRUE(generated.out.startsWith(
            QStringLiteral("<META NAME=\"author\" CONTENT=\"Jörg &quot;Jo&quot; Müller\">\r\n")))
            << generated.out.toStdString();
        // The counts must match, so every line feed belongs to a CR LF pair and no bare LF
        // appears.
        EXPECT_EQ(generated.out.count(QStringLiteral("\r\n")), generated.out.count(u'\n'));
        // With all fields filled, each variant produces exactly 10 META lines.
        EXPECT_EQ(generated.out.count(QStringLiteral("<META")), 10);

        // The tags sit in a HEAD that already has its own charset meta and a title; import must
        // neither report these nor take them as form fields.
        const QString page =
            writeFile("seite.html",
                      "<html>\r\n<head>\r\n<meta charset=\"utf-8\">\r\n<title>Test</title>\r\n" +
                          generated.out.toUtf8() + "</head>\r\n<body></body>\r\n</html>\r\n");
        const Output imported =
            cliProcess({QStringLiteral("metatags"), QStringLiteral("import"), page});
        ASSERT_EQ(imported.code, 0) << imported.err.toStdString();
        const ImportOutput output = parseImport(imported.out);
        // Whole-object equality, so a value of the wrong JSON type, for example the index given as
        // a string, also fails.
        EXPECT_EQ(output.form, form) << imported.out.toStdString();
        EXPECT_TRUE(output.messages.isEmpty()) << imported.out.toStdString();
    }
}

// When only some fields are filled, the question is printed to standard error, answered No
// implicitly, and the tags are still made. When no field is filled, the command ends with exit 1
// and empty standard output. Bad input ends with exit 1 and an error that starts with "Fehler: "
// and names the problem.
TEST(CliMetaTags, GenerateAnswersTheQuestionNoAndRejectsBadInput)
{
    // Incomplete: the question goes to standard error and the tags are made anyway.
    const Output partial =
        cliProcess({QStringLiteral("metatags"), QStringLiteral("generate")},
                   R"({"EditCopyright": "  Muster  ", "ComboBoxIndizierung": 0})");
    EXPECT_EQ(partial.code, 0);
    EXPECT_EQ(partial.out, QStringLiteral("<META NAME=\"copyright\" CONTENT=\"Muster\">\r\n"
                                          "<META NAME=\"robots\" CONTENT=\"INDEX,FOLLOW\">\r\n"));
    EXPECT_EQ(partial.err, QStringLiteral("Sie haben nicht alle Felder ausgefüllt. Möchten Sie "
                                          "zunächst alle Felder ausfüllen?\n"));

    // A value made only of spaces counts as empty, so no field here is filled.
    const Output nothing = cliProcess({QStringLiteral("metatags"), QStringLiteral("generate")},
                                      R"({"EditAutor": " "})");
    EXPECT_EQ(nothing.code, 1);
    EXPECT_TRUE(nothing.out.isEmpty());
    EXPECT_TRUE(nothing.err.endsWith(QStringLiteral(
        "Es können keine Meta-Tags erzeugt werden, da Sie keines der erforderlichen Felder "
        "ausgefüllt haben.\n")))
        << nothing.err.toStdString();

    // Each case pairs a malformed input with a fragment its error must contain: broken JSON, a
    // non-object, an unknown key, a wrong value type, the index 4, the index as a string, an
    // unknown expiry word, and an impossible date.
    const struct
    {
        const char* json;
        const char* named; // part of the error text
    } bad[] = {
        {R"({"EditAutor": "x",)", "Ungültiges JSON"},
        {R"(["EditAutor"])", "Objekt"},
        {R"({"Autor": "x"})", "\"Autor\""},
        {R"({"MemoKeys": ["a"]})", "\"MemoKeys\""},
        {R"({"ComboBoxIndizierung": 4})", "\"ComboBoxIndizierung\""},
        {R"({"ComboBoxIndizierung": "1"})", "\"ComboBoxIndizierung\""},
        {R"({"Verfaellt": "Morgen"})", "\"Verfaellt\""},
        {R"({"DateTimePicker": "2027-02-30"})", "\"DateTimePicker\""},
    };
    for (const auto& c : bad) {
        const Output run =
            cliProcess({QStringLiteral("metatags"), QStringLiteral("generate")}, c.json);
        EXPECT_EQ(run.code, 1) << c.json;
        EXPECT_TRUE(run.out.isEmpty()) << c.json;
        EXPECT_TRUE(run.err.startsWith(QStringLiteral("Fehler: "))) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.named))) << run.err.toStdString();
    }
}

// The page has two author tags in different case and quoting, a robots attribute with spaces
// around "=", an expiry date in English, and 300 characters of keywords. Import keeps the first
// author, takes the keywords in full, marks ComboBoxIndizierung and MemoKeys in Rot, and prints
// exactly one warning that lists the duplicates.
TEST(CliMetaTags, ImportPrintsTheFormThenEveryMessage)
{
    const QString page = writeFile(
        "doppelt.html", "<HTML><HEAD>\n"
                        "<meta name=\"author\" content=\"Erste\">\n"
                        "<META NAME='Author' CONTENT='Zweite'>\n"
                        "<meta name = \"robots\" content=\"INDEX, FOLLOW\">\n"
                        "<meta name=\"expires\" content=\"Fri, 1 Oct 2027 00:00:00 GMT\">\n"
                        "<meta name=\"keywords\" content=\"" +
                            QByteArray(300, 'k') + "\">\n</HEAD><BODY></BODY></HTML>\n");
    Output run = cliProcess({QStringLiteral("metatags"), QStringLiteral("import"), page});
    EXPECT_EQ(run.code, 0);
    ImportOutput output = parseImport(run.out);
    QJsonObject expected = emptyForm();
    expected[QStringLiteral("EditAutor")] = QStringLiteral("Erste");
    expected[QStringLiteral("MemoKeys")] = QString(300, u'k');
    // October in its English spelling ticks "Datum" but sets no date.
    expected[QStringLiteral("Verfaellt")] = QStringLiteral("Datum");
    expected[QStringLiteral("Rot")] =
        QJsonArray{QStringLiteral("ComboBoxIndizierung"), QStringLiteral("MemoKeys")};
    EXPECT_EQ(output.form, expected) << run.out.toStdString();
    EXPECT_EQ(output.messages,
              QStringList{QStringLiteral("Warnung: Folgende Meta-Tags sind mehrmals enthalten: "
                                         "AUTHOR x 2 Es wurden jeweils die ersten eingelesen!")});

    // A warning that ends the import early is still a finished command.
    run = cliProcess({QStringLiteral("metatags"), QStringLiteral("import"),
                      writeFile("ohne.html", "<html><head lang=\"de\"></head></html>")});
    // A head tag that carries an attribute is reported as "HEAD section not found". The form stays
    // empty and the exit code is still 0.
    EXPECT_EQ(run.code, 0);
    output = parseImport(run.out);
    EXPECT_EQ(output.form, emptyForm());
    EXPECT_EQ(output.messages,
              QStringList{QStringLiteral("Warnung: HEAD-Abschnitt nicht gefunden oder nicht "
                                         "vorhanden! Bitte überprüfen Sie, ob es sich um eine "
                                         "HTML-Datei handelt.")});

    // A missing file gives exit 1, but the output keeps its usual shape: the empty form line, then
    // one message that starts with "Fehler: ".
    run = cliProcess({QStringLiteral("metatags"), QStringLiteral("import"),
                      TestDirs::root() + QStringLiteral("/fehlt.html")});
    EXPECT_EQ(run.code, 1);
    output = parseImport(run.out);
    EXPECT_EQ(output.form, emptyForm());
    ASSERT_EQ(output.messages.size(), 1);
    EXPECT_TRUE(output.messages.first().startsWith(QStringLiteral("Fehler: ")));
}

// "head" prints from the opening head tag, in its original case and with its CR LF line ends,
// through the end tag, and then adds one LF. The doctype and the body are left out. Without an end
// tag, the command exits with 1 and prints the warning on standard output.
TEST(CliMetaTags, HeadShowsTheSectionThroughItsEndTag)
{
    const QString page = writeFile(
        "kopf.html", "<!DOCTYPE html>\r\n<html><Head>\r\n<title>Kopf</title>\r\n</HEAD>\r\n"
                     "<body>nicht mehr</body></html>\r\n");
    Output run = cliProcess({QStringLiteral("metatags"), QStringLiteral("head"), page});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out, QStringLiteral("<Head>\r\n<title>Kopf</title>\r\n</HEAD>\n"));

    run = cliProcess({QStringLiteral("metatags"), QStringLiteral("head"),
                      writeFile("offen.html", "<html><head><title>x</title><body></body></html>")});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.out, QStringLiteral("Warnung: Die Datei ist fehlerhaft: Das Ende des "
                                      "HEAD-Abschnitts konnte nicht gefunden werden oder ist "
                                      "nicht vorhanden! Bitte überprüfen Sie, ob es sich um eine "
                                      "korrekte HTML-Datei handelt.\n"));
}

TEST(CliPing, ReportsEachStepAndSucceedsWhenTheWebPortAnswers)
{
    TestHttpServer web;
    TestNameServer unknowing(TestNameServer::Behaviour::NoSuchName);
    const QStringList options = {QStringLiteral("--name-server"),
                                 QString::fromLatin1(unknowing.address()),
                                 QStringLiteral("--timeout"), QStringLiteral("2000")};

    Output run =
        cliProcess(QStringList{QStringLiteral("ping"),
                               QStringLiteral("http://localhost:%1/index.html").arg(web.port())} +
                   options);
    EXPECT_EQ(run.code, 0) << run.out.toStdString() << run.err.toStdString();
    QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
    // At least five non-empty lines are required; only the first two and the last are checked.
    ASSERT_GE(lines.size(), 5) << run.out.toStdString();
    EXPECT_EQ(lines.first(), QStringLiteral("Host 'localhost' wird aufglöst..."));
    EXPECT_EQ(lines.at(1), QStringLiteral("Host 'localhost' ist 127.0.0.1"));
    EXPECT_TRUE(lines.last().startsWith(
        QStringLiteral("WEB-SERVER OK: Port %1 von 127.0.0.1 antwortet in ").arg(web.port())))
        << run.out.toStdString();

    // An unknown host gives exit 3 (checked, but nothing answered), which is kept apart from the
    // input error code 1.
    run = cliProcess(
        QStringList{QStringLiteral("ping"), QStringLiteral("http://nirgends.example/")} + options);
    EXPECT_EQ(run.code, 3) << "checked, and nothing answered";
    EXPECT_EQ(run.out, QStringLiteral("Host 'nirgends.example' wird aufglöst...\n"
                                      "TEST FEHLGESCHLAGEN! Fehlermeldung: Unbekannter Host "
                                      "'nirgends.example'\n"));

    const struct
    {
        const char* address;
        QString warning;
    } refused[] = {{"ftp://www.example.org", FormatWarning}, {"http://", EmptyWarning}};
    // Both addresses are refused before any lookup: exit 1, nothing on standard output, and the
    // warning on standard error after "Fehler: ".
    for (const auto& c : refused) {
        run =
            cliProcess(QStringList{QStringLiteral("ping"), QString::fromUtf8(c.address)} + options);
        EXPECT_EQ(run.code, 1) << c.address;
        EXPECT_TRUE(run.out.isEmpty()) << c.address;
        EXPECT_EQ(run.err, QStringLiteral("Fehler: ") + c.warning + u'\n') << c.address;
    }
}
