// The webmaster tools as the main window offers them: the meta-tag page's tool buttons, the
// assistant for manual submission, "URL prüfen" beside the site address, and the window over
// the site's pages.
#include "app/ui/THauptFormular.h"

#include "catalogue/TDataModule1.h"
#include "pages/CrawlCache.h"
#include "pages/ui/SitePagesWindow.h"
#include "site/SiteDocument.h"
#include "site/ui/SiteDescriptionPage.h"
#include "tools/ManualAssistant.h"
#include "tools/MetaTagGenerator.h"
#include "tools/PingCheck.h"
#include "tools/ui/MetaTagPage.h"
#include "tools/ui/TFormManuellHilfe.h"

#include "CatalogueFixture.h"
#include "FilledSite.h"
#include "ModalDriver.h"
#include "ScriptedUiServices.h"
#include "TestDirs.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

using pelvaro::app::ui::THauptFormular;
using pelvaro::base::MessageAnswer;
using pelvaro::catalogue::TDataModule1;
using pelvaro::pages::CrawlCache;
using pelvaro::pages::PageRecord;
using pelvaro::pages::ui::SitePagesWindow;
using pelvaro::test::engine;
using pelvaro::test::ModalDriver;
using pelvaro::test::onModal;
using pelvaro::test::ScriptedUiServices;
using pelvaro::test::TestDirs;

namespace {

// Fixture that builds a two-service catalogue, opens it through TDataModule1 and shows a
// THauptFormular over it, with ScriptedUiServices recording the messages, answers and clipboard
// writes the window makes.
class MainWindowToolsTest : public ::testing::Test
{
protected:
    // Two services, the second selected for manual submission when `withManual`.
    void open(bool withManual)
    {
        // The catalogue is written under the program directory's "daten" folder, which the module
        // then opens. Service 1 carries only an Action address. Service 2 is flagged NurManuell,
        // and its Ausgewaehlt flag follows withManual.
        const QString data = TestDirs::programDir() + QStringLiteral("/daten");
        pelvaro::test::createCatalogue(
            data,
            {engine(1, QStringLiteral("Automatik"),
                    {{QStringLiteral("Action"), QStringLiteral("http://127.0.0.1:1/a")}}),
             engine(2, QStringLiteral("Handarbeit-Verzeichnis"),
                    {{QStringLiteral("NurManuell"), true},
                     {QStringLiteral("Ausgewaehlt"), withManual},
                     {QStringLiteral("URL"), QStringLiteral("http://handarbeit.example/")}})},
            {}, {});
        // The module and the window share one ScriptedUiServices, so the messages of both land in
        // the single record that tests read through ui.shown().
        module = std::make_unique<TDataModule1>(ui);
        // On failure, ASSERT_TRUE returns only from open(), so the calling test continues with
        // window still null.
        ASSERT_TRUE(module->open(data, QStringLiteral("x")));
        window = std::make_unique<THauptFormular>(ui, TestDirs::settingsFile());
        window->attachCatalogue(*module);
        window->show();
        QApplication::setActiveWindow(window.get());
    }

    // The window is destroyed before the module it was attached to, the reverse of the order
    // open() built them in.
    void TearDown() override
    {
        window.reset();
        module.reset();
    }

    // Puts the filled record into both the document and the description page, so code reading
    // either one sees the same complete site values.
    void fillSite()
    {
        const pelvaro::site::SiteRecord record = pelvaro::test::filledRecord();
        window->document().record() = record;
        window->sitePage().showRecord(record);
    }

    // Finds an action by object name anywhere under the window. A missing name records a non-fatal
    // failure naming it and returns null.
    QAction* action(const char* name) const
    {
        auto* found = window->findChild<QAction*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    ScriptedUiServices ui;
    std::unique_ptr<TDataModule1> module;
    std::unique_ptr<THauptFormular> window;
};

} // namespace

TEST_F(MainWindowToolsTest, MetaTagButtonsWorkOnThePageWithTheSiteData)
{
    open(false);
    fillSite();
    // Entering page 1 must set the meta-tag page's own status text.
    window->pageControl()->setCurrentIndex(1);
    EXPECT_EQ(window->statusText(), pelvaro::tools::MetaTagGenerator::statusPageShown());

    // The six hints are compared by position with the action names below, so that list must follow
    // the order toolButtonHints() returns.
    const QStringList hints = pelvaro::tools::ui::MetaTagPage::toolButtonHints();
    const char* names[] = {"ActionMetaTagsEinlesen",     "ActionHeadAbschnittZeigen",
                           "ActionDateiBearbeiten",      "ActionMetaTagsGenerieren",
                           "ActionKenndatenImportieren", "ActionInZwischenablage"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(action(names[i])->toolTip(), hints.at(i)) << names[i];

    // The form is empty, so the site values are taken without a question.
    action("ActionKenndatenImportieren")->trigger();
    const pelvaro::site::SiteRecord& site = window->document().record();
    const pelvaro::tools::MetaTagForm form = window->metaTagPage().form();
    EXPECT_EQ(form.EditAutor, site.NameVornameWebMasterEdit);
    EXPECT_EQ(form.EditHerausgeber, site.CompanyEdit);
    EXPECT_EQ(form.MemoKeys, site.KeywordsMemo);
    EXPECT_TRUE(ui.shown().empty()) << ui.messageTexts().join(u'|').toStdString();

    // Some lists are still empty: "Nein" to filling them in first generates what is there.
    ui.answer(MessageAnswer::No);
    // The No queued just before is used up by the fill-in-first question this trigger asks. The
    // generated block must still contain the author META tag built from the site's webmaster name.
    action("ActionMetaTagsGenerieren")->trigger();
    const QString block = window->metaTagPage()
                              .findChild<QPlainTextEdit*>(QStringLiteral("MemoErzeugteTags"))
                              ->toPlainText();
    EXPECT_TRUE(block.contains(QStringLiteral("<META NAME=\"author\" CONTENT=\"") +
                               site.NameVornameWebMasterEdit))
        << block.toStdString();
    // The last message shown must be exactly the fill-in-first question.
    EXPECT_EQ(ui.shown().back().text, pelvaro::tools::MetaTagGenerator::questionFillInFirst());
    // Both sides are trimmed, so leading or trailing line breaks from the copy or the text edit do
    // not count.
    action("ActionInZwischenablage")->trigger();
    EXPECT_EQ(ui.clipboardText().trimmed(), block.trimmed());

    // Leaving and coming back shows the page's own status text again.
    window->pageControl()->setCurrentIndex(0);
    // Going to page 0 and back to 1 is a fresh page change, so the status text must be set on
    // every entry, not only the first.
    window->pageControl()->setCurrentIndex(1);
    EXPECT_EQ(window->statusText(), pelvaro::tools::MetaTagGenerator::statusPageShown());
}

// Two start refusals, each on its own freshly built window: first with no manual service selected,
// then with one selected but no site values filled in.
TEST_F(MainWindowToolsTest, AssistantStartChecks)
{
    // Nothing manual selected: told so, nothing opens.
    open(false);
    fillSite();
    action("ActionAnmeldehilfe")->trigger();
    // Exactly one message appears, the nothing-manual notice. The assistant object exists but is
    // never shown.
    ASSERT_EQ(ui.shown().size(), 1u);
    EXPECT_EQ(ui.shown().back().text, pelvaro::tools::ManualAssistant::nothingManualText());
    EXPECT_FALSE(window->assistant()->isVisible());

    // Missing site values: "Nein" goes to the description page instead.
    window.reset();
    // Destroys the window before the module, as TearDown does, so that open(true) can rebuild the
    // catalogue with the manual service selected.
    module.reset();
    open(true);
    // Starting on page 3 shows that the No answer actively moves to page 0, rather than leaving
    // the current page as it was.
    window->pageControl()->setCurrentIndex(3);
    ui.answer(MessageAnswer::No);
    action("ActionAnmeldehilfe")->trigger();
    EXPECT_EQ(ui.shown().back().text, pelvaro::tools::ManualAssistant::missingValuesQuestion());
    EXPECT_EQ(window->pageControl()->currentIndex(), 0);
    EXPECT_FALSE(window->assistant()->isVisible());
    // Confirms that the queued No was consumed, so the question really was asked.
    EXPECT_TRUE(ui.allAnswersUsed());
}

TEST_F(MainWindowToolsTest, AssistantRunsBesideTheMinimisedWindowWithTheSiteValues)
{
    open(true);
    fillSite();
    window->pageControl()->setCurrentIndex(3);
    // Counts the messages shown so far, so the check after the trigger proves the assistant asked
    // nothing.
    const size_t before = ui.shown().size();
    QString copied;
    // The handler runs while the assistant is shown modally from inside the trigger below, so it
    // must be installed first. The main window is minimised during that time, and the assistant is
    // the window's own instance.
    const ModalDriver driver = onModal<pelvaro::tools::ui::TFormManuellHilfe>(
        [&](pelvaro::tools::ui::TFormManuellHilfe& assistant) {
            EXPECT_TRUE(window->isMinimized());
            EXPECT_EQ(&assistant, window->assistant());
            // Button1 copies one site value to the clipboard. After the run it is compared with
            // element 1 of ManualAssistant::valuesOf for the same record.
            assistant.findChild<QPushButton*>(QStringLiteral("Button1"))->click();
            copied = ui.clipboardText();
            // The service name "Handarbeit-Verzeichnis" from the catalogue is shown shortened to
            // "Handarbeit...".
            EXPECT_EQ(assistant.findChild<QLabel*>(QStringLiteral("LabelName"))->text(),
                      QStringLiteral("Handarbeit..."));
            // Closing the assistant ends the modal run. Afterwards the window must be restored
            // from minimised and showing page 4.
            assistant.close();
        });
    action("ActionAnmeldehilfe")->trigger();
    // seen() is true only if the handler ran, so an assistant that never opened fails here.
    EXPECT_TRUE(driver.seen());
    EXPECT_EQ(ui.shown().size(), before) << "all site values present: no question";
    EXPECT_FALSE(window->isMinimized());
    EXPECT_EQ(copied, pelvaro::tools::ManualAssistant::valuesOf(window->document().record())[1]);
    EXPECT_EQ(window->pageControl()->currentIndex(), 4) << "the manual-submission page";
}

TEST_F(MainWindowToolsTest, UrlCheckRefusesBadAddressesAndOpensThePingWindowForGoodOnes)
{
    open(false);
    auto* address = window->findChild<QLineEdit*>(QStringLiteral("URLEdit"));
    // The tool button attached beside the URL field is the "URL prüfen" control.
    auto* button = window->findChild<QToolButton*>(QStringLiteral("OvcAttachedButton2"));
    ASSERT_TRUE(address && button);

    // An ftp scheme and an http address without a host are both refused with the text
    // pingAddressProblem builds for that input, and no modal window opens.
    for (const QString& bad :
         {QStringLiteral("ftp://www.example.org/"), QStringLiteral("http://")}) {
        address->setText(bad);
        button->click();
        ASSERT_FALSE(ui.shown().empty());
        EXPECT_EQ(ui.shown().back().text, pelvaro::tools::pingAddressProblem(bad));
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }

    address->setText(QStringLiteral("http://127.0.0.1:1/seite.html"));
    QString host;
    const ModalDriver driver = onModal<QDialog>([&](QDialog& form) {
        EXPECT_EQ(form.objectName(), QStringLiteral("pingform"));
        host = form.findChild<QLineEdit*>(QStringLiteral("HostEdit"))->text();
        form.reject();
    });
    button->click();
    EXPECT_TRUE(driver.seen());
    EXPECT_EQ(host, QStringLiteral("127.0.0.1:1"));
}

// "Seiten der Site" from both pages that work with the site's pages: it shows the last crawl
// the cache kept, and a page's META values go to the meta-tag page, which comes to the front.
TEST_F(MainWindowToolsTest, SitePagesOpenFromBothPagesAndHandAPagesMetaValuesOver)
{
    open(false);
    // CrawlCache::pathFor derives the cache location from this site file path, so the window finds
    // the cache saved below.
    const QString siteFile = TestDirs::root() + QStringLiteral("/beispiel.sit");
    window->document().SetCurrentSiteFile(siteFile);
    window->document().record().URLEdit = QStringLiteral("http://www.beispiel.example/");
    PageRecord start;
    start.url = QStringLiteral("http://www.beispiel.example/");
    start.status = 200;
    start.title = QStringLiteral("Startseite");
    PageRecord prices;
    prices.url = QStringLiteral("http://www.beispiel.example/preise.html");
    prices.status = 200;
    prices.depth = 1;
    prices.title = QStringLiteral("Unsere Preise");
    prices.description = QStringLiteral("Was es kostet");
    prices.keywords = QStringLiteral("preise, kosten");
    prices.robotsMeta = QStringLiteral("noindex");
    // The start page links to the prices page at depth 1, giving a two-page crawl with differing
    // META values.
    start.links = {prices.url};
    // An empty string from save counts as success.
    ASSERT_TRUE(CrawlCache::save(CrawlCache::pathFor(siteFile), {start, prices}).isEmpty());

    window->pageControl()->setCurrentIndex(THauptFormular::MetaTagPage);
    // Declared outside the block, so the count read inside the handler outlives the driver.
    qsizetype shown = 0;
    {
        // Each driver sits in its own block, so it is gone before the next one waits for a
        // SitePagesWindow.
        const ModalDriver driver = onModal<SitePagesWindow>([&](SitePagesWindow& pages) {
            shown = pages.pages().size();
            pages.reject();
        });
        window->metaTagPage().findChild<QPushButton*>(QStringLiteral("SitePagesButton"))->click();
        EXPECT_TRUE(driver.seen());
    }
    EXPECT_EQ(shown, 2);

    window->pageControl()->setCurrentIndex(THauptFormular::AutomaticSubmissionPage);
    {
        // Row 1, in the saved order, is the prices page. The handler does not reject the window,
        // so clicking MetaTagsButton must close it.
        const ModalDriver driver = onModal<SitePagesWindow>([&](SitePagesWindow& pages) {
            auto* list = pages.findChild<QTableView*>(QStringLiteral("PageList"));
            list->setCurrentIndex(list->model()->index(1, 0));
            pages.findChild<QPushButton*>(QStringLiteral("MetaTagsButton"))->click();
        });
        window->toolBar(THauptFormular::AutomaticSubmissionPage)
            ->findChild<QAction*>(QStringLiteral("SitePagesAction"))
            ->trigger();
        EXPECT_TRUE(driver.seen());
    }
    EXPECT_FALSE(window->sitePagesWindow()->isVisible());
    EXPECT_EQ(window->pageControl()->currentIndex(), int(THauptFormular::MetaTagPage));
    const pelvaro::tools::MetaTagForm form = window->metaTagPage().form();
    // Title, description and keywords go to the topic, description and keys fields, and robotsMeta
    // "noindex" becomes indexing choice 2.
    EXPECT_EQ(form.ComboBoxThema, prices.title);
    EXPECT_EQ(form.MemoBeschreibung, prices.description);
    EXPECT_EQ(form.MemoKeys, prices.keywords);
    EXPECT_EQ(form.ComboBoxIndizierung, 2) << "not indexed, links followed";
    EXPECT_TRUE(ui.shown().empty()) << ui.messageTexts().join(u'|').toStdString();
}
