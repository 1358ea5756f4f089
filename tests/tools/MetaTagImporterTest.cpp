/*
 * Tests for MetaTagImporter, which reads the meta tags in an HTML page's head back into a
 * MetaTagForm and returns the new form, the messages to show, the fields to mark red and the file
 * to remember. Each import starts from the same filled-in form and the same expiry date. That
 * shows which fields an import resets, which it sets and that a failed import leaves everything
 * unchanged. Most pages are table cases built from a small template. Separate tests cover heads
 * that cannot be used, a file that cannot be opened, binary noise, the limit on matches, a
 * generated block read back, the user's locale, the two head extracts, a large page and the
 * message kinds passed on to the UI.
 */
#include "tools/MetaTagImporter.h"

#include "ScriptedUiServices.h"
#include "TestDirs.h"

#include <QFile>

#include <gtest/gtest.h>

namespace pelvaro::tools {

// Readable failures: which field differs, not a dump of bytes.
void PrintTo(const MetaTagForm& f, std::ostream* os)
{
    *os << "{Autor=" << f.EditAutor.toStdString()
        << " Herausgeber=" << f.EditHerausgeber.toStdString()
        << " Copyright=" << f.EditCopyright.toStdString() << " Keys=" << f.MemoKeys.toStdString()
        << " Beschreibung=" << f.MemoBeschreibung.toStdString()
        << " Thema=" << f.ComboBoxThema.toStdString()
        << " Seitentyp=" << f.ComboBoxSeitentyp.toStdString()
        << " Zielgruppe=" << f.ComboBoxZielgruppe.toStdString()
        << " Indizierung=" << f.ComboBoxIndizierung << " Verfaellt=" << int(f.expiry)
        << " Datum=" << f.DateTimePicker.toString(Qt::ISODate).toStdString() << "}";
}

} // namespace pelvaro::tools

using pelvaro::base::MessageKind;
using pelvaro::test::TestDirs;
using pelvaro::tools::ExpiryChoice;
using pelvaro::tools::MetaTagForm;
using pelvaro::tools::MetaTagImporter;
using pelvaro::tools::MetaTagImportResult;

namespace {

// Test sources are UTF-8, so literals with umlauts go through fromUtf8 rather than the Latin-1
// conversion.
QString s(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// The date the earlier form holds. A successful import keeps it unless a readable expires date
// replaces it, which is why every expected form names it.
const QDate picker(2020, 1, 1);
// The locale the expires date is parsed with unless a test passes another.
const QLocale german(QLocale::German, QLocale::Germany);

// A form full of earlier input: whatever the page does not provide must be gone after
// an import, and must all still be there after a failed one.
MetaTagForm earlierInput()
{
    // Every field holds a value no page in these tests produces, so a field left at "alt" shows
    // the import never touched it. ComboBoxIndizierung 2 and expiry Nie are likewise not the
    // form's defaults.
    return {.EditAutor = s("alt"),
            .EditHerausgeber = s("alt"),
            .EditCopyright = s("alt"),
            .MemoKeys = s("alt"),
            .MemoBeschreibung = s("alt"),
            .ComboBoxThema = s("alt"),
            .ComboBoxSeitentyp = s("alt"),
            .ComboBoxZielgruppe = s("alt"),
            .ComboBoxIndizierung = 2,
            .expiry = ExpiryChoice::Nie,
            .DateTimePicker = picker};
}

// Each call writes to the same default file name under the test root and overwrites the previous
// page. ADD_FAILURE does not abort the test, so the path is still returned and the import then
// fails visibly.
QString writePage(const QByteArray& bytes, const char* name = "seite.html")
{
    const QString path = TestDirs::root() + QLatin1Char('/') + QLatin1String(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
    return path;
}

// Wraps the tags in a minimal page with CRLF line ends, a plain head start tag and a plain head
// end tag, so the head is always found.
QByteArray page(const QByteArray& head)
{
    return "<html>\r\n<head>\r\n<title>Test</title>\r\n" + head +
           "\r\n</head>\r\n<body>x</body></html>";
}

// Keeps only the message texts so cases can compare them as a list; the message kinds are checked
// separately.
QStringList texts(const MetaTagImportResult& result)
{
    QStringList list;
    for (const auto& message : result.messages)
        list << message.text;
    return list;
}

// Every import runs on the same earlier form, so only what the page says can change it.
MetaTagImportResult importBytes(const QByteArray& bytes, const QLocale& locale = german)
{
    return MetaTagImporter::importFile(writePage(bytes), earlierInput(), locale);
}

// One table row: the page bytes, the whole form expected after the import, the message texts in
// order and the names of the fields to mark red.
struct ImportCase
{
    const char* name;
    QByteArray html;
    MetaTagForm expected;
    QStringList messages;
    QStringList redFields;
};

// Prints only the case name, so a failing parameter is identified by name instead of a dump of
// bytes.
void PrintTo(const ImportCase& c, std::ostream* os)
{
    *os << c.name;
}

// Upper-cased names with their counts. AUTHOR comes before KEYWORDS even though keywords appears
// first on the page, and only the first value of each is kept.
const QString duplicates =
    s("Folgende Meta-Tags sind mehrmals enthalten:\nAUTHOR x 2, KEYWORDS x 3\nEs wurden jeweils "
      "die ersten eingelesen!");

// Each expected form starts from MetaTagForm defaults, not from the earlier input. A successful
// import clears every field the page does not set, apart from the date picker.
std::vector<ImportCase> importCases()
{
    // Value parsing: double, single or no quotes, any case, blanks around "=" dropped. A blank
    // before the next attribute or before ">" stays in the value, and an apostrophe inside single
    // quotes is lost. An empty or unclosed tag ends the reading with an error message, and later
    // tags are not read. The expires value 0 means Sofort and never means Nie, and a date fills
    // the picker only when it can be parsed. A robots value with a blank after the comma is marked
    // red. Bytes decode as Windows-1252 unless there is a UTF-8 byte order mark or a charset
    // declared in the head.
    return {
        {"LowerCaseHeadAndDoubleQuotes",
         page("<meta name=\"author\" content=\"x\">"),
         {.EditAutor = s("x"), .DateTimePicker = picker},
         {},
         {}},
        {"SingleQuotesAndApostropheInValue",
         page("<META NAME='author' CONTENT='Peter's'>"),
         {.EditAutor = s("Peters"), .DateTimePicker = picker},
         {},
         {}},
        {"NoQuotesAndUpperCase",
         page("<META NAME=PUBLISHER CONTENT=Verlag GmbH>"),
         {.EditHerausgeber = s("Verlag GmbH"), .DateTimePicker = picker},
         {},
         {}},
        {"ContentBeforeNameKeepsTheBlankBeforeName",
         page("<meta content=\"x\" name=\"author\">"),
         {.EditAutor = s("x "), .DateTimePicker = picker},
         {},
         {}},
        {"BlankBeforeClosingBracketStays",
         page("<meta name=\"copyright\" content=\"x\" >"),
         {.EditCopyright = s("x "), .DateTimePicker = picker},
         {},
         {}},
        {"BlanksAroundEqualsGoTheTrailingBlankStays",
         page("<meta name = 'Keywords' content =  '  a, b '>"),
         {.MemoKeys = s("a, b "), .DateTimePicker = picker},
         {},
         {}},
        {"EveryTextField",
         page("<meta name=\"description\" content=\"D\">\n<meta name=\"page-topic\" "
              "content=\"T\">\n<meta name=\"page-type\" content=\"W\">\n<meta "
              "name=\"audience\" content=\"Alle\">"),
         {.MemoBeschreibung = s("D"),
          .ComboBoxThema = s("T"),
          .ComboBoxSeitentyp = s("W"),
          .ComboBoxZielgruppe = s("Alle"),
          .DateTimePicker = picker},
         {},
         {}},
        {"FirstOccurrenceWinsAndDuplicatesAreListed",
         page("<meta name=\"keywords\" content=\"k1\"><meta name=\"author\" content=\"a1\">"
              "<meta name=\"keywords\" content=\"k2\"><meta name=\"author\" content=\"a2\">"
              "<meta name=\"keywords\" content=\"k3\">"),
         {.EditAutor = s("a1"), .MemoKeys = s("k1"), .DateTimePicker = picker},
         {duplicates},
         {}},
        {"EmptyTagStopsWithTheFieldsReadSoFar",
         page("<meta name=\"author\" content=\"x\"><meta name=\"author\" content=\"y\">"
              "<meta \"\"><meta name=\"publisher\" content=\"p\">"),
         {.EditAutor = s("x"), .DateTimePicker = picker},
         {s("Leerer String - Unkritischer Fehler Nr. 881102")},
         {}},
        {"MissingClosingBracketIsAnEmptyTag",
         page("<meta name=\"author\" content=\"x\"><meta name=\"publisher\" content=\"p\""),
         {.EditAutor = s("x"), .DateTimePicker = picker},
         {s("Leerer String - Unkritischer Fehler Nr. 881102")},
         {}},
        {"NoMetaTag",
         page("<link rel=\"stylesheet\" href=\"a.css\">"),
         {.DateTimePicker = picker},
         {MetaTagImporter::nothingReadText()},
         {}},
        {"EndTagOnlyBeforeHeadReadsToTheEnd",
         "</head><head><meta name=\"author\" content=\"x\"><body>",
         {.EditAutor = s("x"), .DateTimePicker = picker},
         {},
         {}},
        {"QuotEntityTurnsBackIntoAQuote",
         page("<meta name=\"author\" content=\"Der &quot;Laden&quot;\">"),
         {.EditAutor = s("Der \"Laden\""), .DateTimePicker = picker},
         {},
         {}},
        {"ExpiresZeroIsNow",
         page("<meta name=\"expires\" content=\"0\">"),
         {.expiry = ExpiryChoice::Sofort, .DateTimePicker = picker},
         {},
         {}},
        {"ExpiresNeverTrimmedAnyCase",
         page("<meta name=\"expires\" content=\" never \">"),
         {.expiry = ExpiryChoice::Nie, .DateTimePicker = picker},
         {},
         {}},
        {"ExpiresDateSetsThePicker",
         page("<meta name=\"expires\" content=\"Mon, 7 Dec 2026 00:00:00 GMT\">"),
         {.expiry = ExpiryChoice::Datum, .DateTimePicker = QDate(2026, 12, 7)},
         {},
         {}},
        {"ExpiresEnglishOctoberTicksDateOnly",
         page("<meta name=\"expires\" content=\"Thu, 1 Oct 2026 00:00:00 GMT\">"),
         {.expiry = ExpiryChoice::Datum, .DateTimePicker = picker},
         {},
         {}},
        {"ExpiresGermanOktober",
         page("<meta name=\"expires\" content=\"Do, 1 okt 2026 00:00:00 GMT\">"),
         {.expiry = ExpiryChoice::Datum, .DateTimePicker = QDate(2026, 10, 1)},
         {},
         {}},
        {"ExpiresYearWithoutFollowingBlankIsIgnored",
         page("<meta name=\"expires\" content=\"Mon, 7 Dec 2026\">"),
         {.DateTimePicker = picker},
         {},
         {}},
        {"ExpiresImpossibleDayIsIgnored",
         page("<meta name=\"expires\" content=\"Mon, 31 Feb 2026 00:00:00 GMT\">"),
         {.DateTimePicker = picker},
         {},
         {}},
        {"ExpiresOtherTextTicksNothing",
         page("<meta name=\"expires\" content=\"morgen\">"),
         {.DateTimePicker = picker},
         {},
         {}},
        {"RobotsAnyCase",
         page("<meta name=\"robots\" content=\"noindex,Follow\">"),
         {.ComboBoxIndizierung = 2, .DateTimePicker = picker},
         {},
         {}},
        {"RobotsWithBlankAfterCommaIsRed",
         page("<meta name=\"robots\" content=\"INDEX, FOLLOW\">"),
         {.DateTimePicker = picker},
         {},
         {s("ComboBoxIndizierung")}},
        {"Windows1252ByDefault",
         page("<meta name=\"author\" content=\"M\xfcller \x80\">"),
         {.EditAutor = s("Müller €"), .DateTimePicker = picker},
         {},
         {}},
        {"Utf8ByteOrderMark",
         "\xEF\xBB\xBF" + page("<meta name=\"author\" content=\"M\xc3\xbcller\">"),
         {.EditAutor = s("Müller"), .DateTimePicker = picker},
         {},
         {}},
        {"Utf8DeclaredInTheHead",
         page("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">\n"
              "<meta name=\"author\" content=\"M\xc3\xbcller\">"),
         {.EditAutor = s("Müller"), .DateTimePicker = picker},
         {},
         {}},
        {"Utf8DeclaredOnlyInTheBodyDoesNotCount",
         "<head><meta name=\"author\" content=\"M\xc3\xbcller\"></head><body>charset=utf-8",
         {.EditAutor = s("MÃ¼ller"), .DateTimePicker = picker},
         {},
         {}},
    };
}

// Empty fixture needed by TEST_P to bind the ImportCase parameter.
class MetaTagImport : public testing::TestWithParam<ImportCase>
{
};

TEST_P(MetaTagImport, FillsTheFormAsThePageSays)
{
    const ImportCase& c = GetParam();
    const MetaTagImportResult result = importBytes(c.html);
    // An import that finds a head replaces the form even when it also reports duplicates or an
    // empty tag.
    EXPECT_TRUE(result.formReplaced);
    EXPECT_EQ(result.form, c.expected);
    EXPECT_EQ(texts(result), c.messages);
    EXPECT_EQ(result.redFields, c.redFields);
    // Only a successful import sets a file to remember as the last one chosen; the failures below
    // leave it empty.
    EXPECT_FALSE(result.lastChosenFile.isEmpty());
}

// Case names become test names, so they must stay valid identifiers without spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(Pages, MetaTagImport, testing::ValuesIn(importCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MetaTagImporter, PagesWithoutAUsableHeadLeaveTheFormAlone)
{
    // A page of non-text bytes; the fill below makes it repeatable from run to run.
    QByteArray binary(4096, Qt::Uninitialized);
    for (int i = 0; i < binary.size(); ++i)
        binary[i] = char((i * 7) % 256);
    // Each page here either lacks a plain head start tag or has a head that is never closed. The
    // first one has a head tag with an attribute, and the last one has no end tag at all.
    const struct
    {
        QByteArray bytes;
        QString message;
    } cases[] = {
        {"<html><head lang=\"de\"><meta name=\"author\" content=\"x\"></head>",
         MetaTagImporter::headNotFoundText()},
        {"<html><body>nur Text</body></html>", MetaTagImporter::headNotFoundText()},
        {binary, MetaTagImporter::headNotFoundText()},
        {"<head><meta name=\"author\" content=\"x\"><body>", MetaTagImporter::headEndMissingText()},
    };
    // Each failure returns exactly one warning and the earlier form as it was, and it sets no file
    // to remember.
    for (const auto& c : cases) {
        const MetaTagImportResult result = importBytes(c.bytes);
        EXPECT_FALSE(result.formReplaced);
        EXPECT_EQ(result.form, earlierInput());
        ASSERT_EQ(result.messages.size(), 1u);
        EXPECT_EQ(result.messages[0].kind, MessageKind::Warning);
        EXPECT_EQ(result.messages[0].text, c.message);
        EXPECT_TRUE(result.lastChosenFile.isEmpty());
    }
}

// Writes the file and then removes it, so the import is asked for a path that no longer exists.
TEST(MetaTagImporter, AFileDeletedAfterListingGivesTheFileSystemsMessage)
{
    const QString path = writePage(page("<meta name=\"author\" content=\"x\">"), "weg.html");
    ASSERT_TRUE(QFile::remove(path));
    QFile probe(path);
    // The failed open gives errorString the same system reason the importer should put in brackets
    // after its German text.
    ASSERT_FALSE(probe.open(QIODevice::ReadOnly));

    const MetaTagImportResult result = MetaTagImporter::importFile(path, earlierInput(), german);
    EXPECT_FALSE(result.formReplaced);
    EXPECT_EQ(result.form, earlierInput());
    ASSERT_EQ(result.messages.size(), 1u);
    // A file that cannot be read is reported as an Error, unlike the Warning given for an unusable
    // head.
    EXPECT_EQ(result.messages[0].kind, MessageKind::Error);
    // The system's reason in German, its own words in brackets.
    EXPECT_EQ(
        result.messages[0].text,
        QStringLiteral("Datei oder Verzeichnis nicht vorhanden (%1)").arg(probe.errorString()));

    // The head extract used for display fails on the same file, with one message of its own.
    const auto head = MetaTagImporter::extractHead(path, MetaTagImporter::HeadPart::ForView);
    EXPECT_FALSE(head.found);
    EXPECT_EQ(head.messages.size(), 1u);
}

// The noise sits between the head start tag and the meta tag, so the parser has to step over it to
// reach the tag.
TEST(MetaTagImporter, BinaryBytesInsideTheHeadDoNotStopTheImport)
{
    QByteArray noise(1000, Qt::Uninitialized);
    // Any byte that would be '<' is replaced with zero, so the noise cannot open a tag of its own.
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 13 + 1) % 256 == '<' ? 0 : (i * 13 + 1) % 256);
    const MetaTagImportResult result =
        importBytes("<head>" + noise + "<meta name=\"author\" content=\"x\"></head>");
    EXPECT_EQ(result.form.EditAutor, s("x"));
}

// 5000 keyword tags: all 5000 are collected in tagTexts, but only 500 are looked at. Each of the
// other 4500 gives one too-many-matches message, and the duplicate summary follows, so 4501
// messages in all.
TEST(MetaTagImporter, MatchesBeyondFiveHundredAskForTheFileAndAreNotRead)
{
    QByteArray tags;
    for (int i = 0; i < 5000; ++i)
        tags += "<meta name=\"keywords\" content=\"k" + QByteArray::number(i) + "\">\n";
    const MetaTagImportResult result = importBytes(page(tags));

    // tagTexts holds every tag found, including those past the limit that are never read.
    EXPECT_EQ(result.tagTexts.size(), 5000);
    EXPECT_EQ(result.form.MemoKeys, s("k0"));
    const QStringList shown = texts(result);
    ASSERT_EQ(shown.size(), 4501);
    EXPECT_EQ(shown.count(MetaTagImporter::tooManyMatchesText()), 4500);
    // The too-many-matches text names the supportAddress text so the user knows where to send the
    // file.
    EXPECT_TRUE(MetaTagImporter::tooManyMatchesText().contains(MetaTagImporter::supportAddress()));
    // The duplicate count still covers all 5000 tags, not just the 500 that were read.
    EXPECT_EQ(shown.last(),
              s("Folgende Meta-Tags sind mehrmals enthalten:\nKEYWORDS x 5000\nEs wurden jeweils "
                "die ersten eingelesen!"));
}

// Ten tags in one generator layout; the import must give back every field with no message at all.
TEST(MetaTagImporter, AGeneratedBlockReadsBackToTheSameForm)
{
    // The block as the generator writes it, a quote in a value written as &quot; and a
    // memo's line break kept inside its tag.
    const QByteArray block =
        "<META NAME=\"author\" CONTENT=\"Anna &quot;die Erste&quot; Muster\">\r\n"
        "<META NAME=\"publisher\" CONTENT=\"Muster GmbH\">\r\n"
        "<META NAME=\"copyright\" CONTENT=\"Muster GmbH\">\r\n"
        "<META NAME=\"keywords\" CONTENT=\"eins, zwei\r\ndrei\">\r\n"
        "<META NAME=\"description\" CONTENT=\"Eine Seite.\">\r\n"
        "<META NAME=\"page-topic\" CONTENT=\"Computer/Software/Spiele (Games)\">\r\n"
        "<META NAME=\"audience\" CONTENT=\"Alle\">\r\n"
        "<META NAME=\"expires\" CONTENT=\"Mon, 1 Mar 2027 00:00:00 GMT\">\r\n"
        "<META NAME=\"page-type\" CONTENT=\"FAQ\">\r\n"
        "<META NAME=\"robots\" CONTENT=\"NOINDEX,NOFOLLOW\">";
    // NOINDEX,NOFOLLOW selects entry 3, the same entry applyPage picks when both flags are set.
    const MetaTagForm expected{.EditAutor = s("Anna \"die Erste\" Muster"),
                               .EditHerausgeber = s("Muster GmbH"),
                               .EditCopyright = s("Muster GmbH"),
                               .MemoKeys = s("eins, zwei\r\ndrei"),
                               .MemoBeschreibung = s("Eine Seite."),
                               .ComboBoxThema = s("Computer/Software/Spiele (Games)"),
                               .ComboBoxSeitentyp = s("FAQ"),
                               .ComboBoxZielgruppe = s("Alle"),
                               .ComboBoxIndizierung = 3,
                               .expiry = ExpiryChoice::Datum,
                               .DateTimePicker = QDate(2027, 3, 1)};
    // The line break inside the keywords value survives because the value is read up to its
    // closing quote, not up to the line end.
    const MetaTagImportResult result = importBytes(page(block));
    EXPECT_EQ(result.form, expected);
    // No duplicates, no empty tag and no red field, so no message.
    EXPECT_TRUE(result.messages.empty());
}

// The same date the German locale reads in ExpiresDateSetsThePicker is not accepted here: Datum is
// not chosen and the picker keeps its earlier date.
TEST(MetaTagImporter, ADateTheUsersFormatCannotReadLeavesDateUnticked)
{
    const QLocale american(QLocale::English, QLocale::UnitedStates);
    const MetaTagImportResult result = importBytes(
        page("<meta name=\"expires\" content=\"Mon, 7 Dec 2026 00:00:00 GMT\">"), american);
    EXPECT_NE(result.form.expiry, ExpiryChoice::Datum);
    EXPECT_EQ(result.form.DateTimePicker, picker);
}

// ForView runs from the head start tag through "</head" plus the one character after it, whatever
// that character is. ForImport stops just before "</head". So "</head >" yields "</head " in the
// view and nothing of the end tag in the section.
TEST(MetaTagImporter, HeadViewEndsWithThePlainEndTag)
{
    using Part = MetaTagImporter::HeadPart;
    // The last case starts with a UTF-8 byte order mark, so the character after "</head" is the
    // decoded umlaut, not a single byte of it.
    const struct
    {
        QByteArray bytes;
        QString view;
        QString section;
    } cases[] = {
        {"<html><HEAD><title>t</title></HEAD><body>b</body>", s("<HEAD><title>t</title></HEAD>"),
         s("<HEAD><title>t</title>")},
        {"<head>a</head >b", s("<head>a</head "), s("<head>a")},
        {"<head>a</head", s("<head>a</head"), s("<head>a")},
        {"\xEF\xBB\xBF<head>\xc3\xa4</head\xc3\xa4x", s("<head>ä</headä"), s("<head>ä")},
    };
    for (const auto& c : cases) {
        const QString path = writePage(c.bytes);
        const auto view = MetaTagImporter::extractHead(path, Part::ForView);
        ASSERT_TRUE(view.found);
        // The view keeps the case of the tags as written on the page.
        EXPECT_EQ(view.text, c.view);
        // The import section never contains any part of the end tag.
        EXPECT_EQ(MetaTagImporter::extractHead(path, Part::ForImport).text, c.section);
    }
}

// The head is followed by one megabyte of body split into 81-byte lines, and only the head decides
// the result.
TEST(MetaTagImporter, AMegabytePageReadsOnlyItsHead)
{
    QByteArray body(1024 * 1024, 'x');
    // One newline every 81 bytes keeps the lines at 80 characters, so the body is a long text file
    // rather than a single huge line.
    for (qsizetype i = 80; i < body.size(); i += 81)
        body[i] = '\n';
    // Reading the whole body is not allowed to make the import fail or add messages.
    const MetaTagImportResult result =
        importBytes(page("<meta name=\"author\" content=\"x\">") + "<p>" + body + "</p>");
    EXPECT_EQ(result.form.EditAutor, s("x"));
    EXPECT_TRUE(result.messages.empty());
}

// The first page has a duplicate author and then an empty tag. Only the empty-tag message reaches
// the UI, so an empty tag hides the duplicate report.
TEST(MetaTagImporter, MessagesReachTheDoorInOrderAndKind)
{
    const MetaTagImportResult result =
        importBytes(page("<meta name=\"author\" content=\"a\"><meta name=\"author\" "
                         "content=\"b\"><meta >"));
    // Records every message shown, in order, across both calls below.
    pelvaro::test::ScriptedUiServices ui;
    pelvaro::tools::showMetaTagMessages(ui, result.messages);
    EXPECT_EQ(ui.messageTexts(), QStringList{MetaTagImporter::emptyTagText()});

    const MetaTagImportResult twice = importBytes(
        page("<meta name=\"author\" content=\"a\"><meta name=\"author\" content=\"b\">"));
    // The second page has only the duplicate, so its summary is appended after the first call's
    // message.
    pelvaro::tools::showMetaTagMessages(ui, twice.messages);
    // Entry 0 is the empty-tag message from the first call, shown as information; entry 1 is the
    // duplicate summary, shown as a warning.
    ASSERT_EQ(ui.shown().size(), 2u);
    EXPECT_EQ(ui.shown()[0].messageKind, MessageKind::Information);
    EXPECT_EQ(ui.shown()[1].messageKind, MessageKind::Warning);
    EXPECT_TRUE(ui.shown()[1].text.contains(QStringLiteral("AUTHOR x 2")));
}

} // namespace
