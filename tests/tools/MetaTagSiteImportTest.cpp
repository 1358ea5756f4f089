/*
 * Tests for MetaTagSiteImport, which copies a stored site record and a category into the meta tag
 * form and copies a page's values into it. apply fills empty fields without asking. It asks once
 * for each field that is already filled, in the form's order, and replaces a field only when the
 * answer is Yes. topicOf takes the category's text after its last slash as the topic. applyPage
 * overwrites topic, description and keywords without asking and turns the page's robots flags into
 * an indexing entry.
 */
#include "tools/MetaTagSiteImport.h"

#include "ScriptedUiServices.h"
#include "site/SiteRecord.h"

#include <gtest/gtest.h>

using pelvaro::base::MessageAnswer;
using pelvaro::site::SiteRecord;
using pelvaro::test::ScriptedUiServices;
using pelvaro::tools::ExpiryChoice;
using pelvaro::tools::MetaTagForm;
using pelvaro::tools::MetaTagSiteImport;

namespace {

QString s(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// The record apply reads: webmaster name, company, keywords and a two-line description, plus two
// fields that must not turn up in the form.
SiteRecord storedSite()
{
    SiteRecord record;
    record.NameVornameWebMasterEdit = s("Erika Muster");
    record.CompanyEdit = s("Muster GmbH");
    record.KeywordsMemo = s("Bücher, Antiquariat");
    record.DescriptionMemo = s("Alte Bücher\r\naus aller Welt");
    // Fields that feed no meta tag.
    record.TitleEdit = s("Titel");
    record.DescriptionShortEdit = s("Kurz");
    return record;
}

// Shared by the tests; its topic is the text after the last slash.
const QString category = s("Computer/Software/Spiele (Games)");
const QString webtype = s("Private Homepage");

// Builds the exact question text apply is expected to ask for a field label.
QString question(const char* label)
{
    return MetaTagSiteImport::overwriteQuestion(s(label));
}

} // namespace

TEST(MetaTagSiteImport, FillsAnEmptyFormWithoutAskingAndLeavesTheOtherFieldsAlone)
{
    ScriptedUiServices ui;
    MetaTagForm empty;
    // These fields have no source in the site record, so their values must pass through unchanged.
    empty.ComboBoxZielgruppe = s("Alle");
    empty.ComboBoxIndizierung = 1;
    empty.expiry = ExpiryChoice::Sofort;

    const MetaTagForm result = MetaTagSiteImport::apply(empty, storedSite(), category, webtype, ui);

    MetaTagForm expected = empty;
    expected.EditAutor = s("Erika Muster");
    expected.EditHerausgeber = s("Muster GmbH");
    expected.EditCopyright = s("Muster GmbH");
    expected.ComboBoxThema = s("Spiele (Games)");
    expected.MemoKeys = s("Bücher, Antiquariat");
    expected.MemoBeschreibung = s("Alte Bücher\r\naus aller Welt");
    expected.ComboBoxSeitentyp = webtype;
    EXPECT_EQ(result, expected);
    EXPECT_TRUE(ui.messageTexts().isEmpty());
}

// Filled fields are asked about one by one, in the page's order, and only a Yes replaces;
// a blank-only field counts as filled, and a Yes takes even an empty source value.
TEST(MetaTagSiteImport, AsksForEachFilledFieldInOrderAndReplacesOnlyOnYes)
{
    ScriptedUiServices ui;
    MetaTagForm filled;
    filled.EditAutor = s("alt");
    filled.EditCopyright = s(" ");
    filled.ComboBoxThema = s("alt");
    filled.MemoKeys = s("alt");
    filled.MemoBeschreibung = s("alt");
    filled.ComboBoxSeitentyp = s("alt");
    SiteRecord stored = storedSite();
    // Cleared so that the Yes for keywords writes an empty value over "alt".
    stored.KeywordsMemo.clear();

    // Answers are queued in the order of the questions. Each No leaves its field as it was: Autor
    // and Beschreibung keep "alt".
    for (MessageAnswer a : {MessageAnswer::No, MessageAnswer::Yes, MessageAnswer::Yes,
                            MessageAnswer::Yes, MessageAnswer::No, MessageAnswer::Yes})
        ui.answer(a);
    const MetaTagForm result = MetaTagSiteImport::apply(filled, stored, category, webtype, ui);

    EXPECT_EQ(ui.messageTexts(), QStringList({question("Autor"), question("Copyright"),
                                              question("Thema"), question("Schlüsselwörter"),
                                              question("Beschreibung"), question("Web-Typ")}));
    MetaTagForm expected;
    expected.EditAutor = s("alt");
    expected.EditHerausgeber = s("Muster GmbH");
    expected.EditCopyright = s("Muster GmbH");
    expected.ComboBoxThema = s("Spiele (Games)");
    expected.MemoKeys = QString();
    expected.MemoBeschreibung = s("alt");
    expected.ComboBoxSeitentyp = webtype;
    EXPECT_EQ(result, expected);
}

TEST(MetaTagSiteImport, QuestionNamesTheFieldsLabel)
{
    EXPECT_EQ(question("Schlüsselwörter"),
              s("Das Feld \"Schlüsselwörter\" wurde bereits ausgefüllt. Soll es mit der Eingabe "
                "aus dem Kenndaten-Formular überschrieben werden?"));
}

// topicOf keeps the text after the last slash. Text without a slash stays whole, and a trailing
// slash gives an empty topic.
TEST(MetaTagSiteImport, TopicIsTheCategoryBehindItsLastSlash)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Computer/Software/Spiele (Games)", "Spiele (Games)"},
        {"Reisen (Travel)", "Reisen (Travel)"},
        {"Computer/", ""},
        {"", ""},
    };
    for (const auto& [categoryText, topic] : cases)
        EXPECT_EQ(MetaTagSiteImport::topicOf(s(categoryText)), s(topic)) << categoryText;
}

// A page's values replace the form's own without a question; its robots directives pick the
// indexing entry, and the fields a page does not speak of stay.
TEST(MetaTagSiteImport, APagesValuesReplaceTheFormsAndChooseTheIndexing)
{
    // Author and indexing entry 3 are preset to show that applyPage keeps the author and always
    // sets the indexing entry anew.
    MetaTagForm filled;
    filled.EditAutor = s("Erika Muster");
    filled.ComboBoxThema = s("Bücher");
    filled.MemoKeys = s("alt");
    filled.ComboBoxIndizierung = 3;
    const struct
    {
        bool noindex;
        bool nofollow;
        int entry;
    } cases[] = {{false, false, 0}, {false, true, 1}, {true, false, 2}, {true, true, 3}};
    for (const auto& c : cases) {
        // The page values are topic, description, keywords, noindex and nofollow, in that order.
        const MetaTagForm form =
            MetaTagSiteImport::applyPage(filled, {s("Landkarten"), s("Alte Karten"),
                                                  s("karten, stiche"), c.noindex, c.nofollow});
        EXPECT_EQ(form.ComboBoxIndizierung, c.entry) << c.noindex << c.nofollow;
        EXPECT_EQ(form.ComboBoxThema, s("Landkarten"));
        EXPECT_EQ(form.MemoBeschreibung, s("Alte Karten"));
        EXPECT_EQ(form.MemoKeys, s("karten, stiche"));
        EXPECT_EQ(form.EditAutor, filled.EditAutor);
    }
}
