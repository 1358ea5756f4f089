// The IndexNow window against a real local server: the key it makes and keeps, the key file
// check, the sitemap and the last crawl's changed pages read into the address list, stopping a
// hung read, and what OK keeps.
#include "submit/ui/TIndexNowForm.h"

#include "site/PageHistory.h"
#include "site/SiteDocument.h"
#include "site/SiteRecord.h"
#include "submit/IndexNowKey.h"

#include "BareSiteDocument.h"
#include "ScriptedUiServices.h"
#include "TestHttpServer.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using pelvaro::site::SiteDocument;
using pelvaro::submit::IndexNowKey;
using pelvaro::submit::ui::TIndexNowForm;
using pelvaro::test::ScriptedAnswer;
using pelvaro::test::ScriptedUiServices;
using pelvaro::test::TestHttpServer;

namespace {

// Each test starts with a cleared site record pointed at the local server, so key files and the
// sitemap are looked up there.
class IndexNowFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        document.record().Clear();
        document.record().URLEdit = server.url(QStringLiteral("/"));
        // The modified flag is reset last, so tests see only changes made by the window.
        document.setSiteModified(false);
    }

    // Looks up a control by its object name. A missing name is recorded as a test failure that
    // names the control.
    template <typename T> T* control(QWidget& form, const char* name)
    {
        T* widget = form.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    TestHttpServer server;
    ScriptedUiServices ui;
    // The site must be declared before document, because the reference is bound into it during
    // construction.
    pelvaro::test::BareSiteDocument site{ui};
    SiteDocument& document = site.document;
};

} // namespace

TEST_F(IndexNowFormTest, MakesAKeyAtOnceAndChecksItsFile)
{
    // The record was cleared in SetUp, so this site has no key when the window opens.
    TIndexNowForm window(ui, document, {});
    const QString key = document.record().indexNowKey;
    ASSERT_TRUE(IndexNowKey::isValid(key)) << "a site without a key gets one on opening";
    EXPECT_TRUE(document.SiteModified());
    EXPECT_EQ(control<QLineEdit>(window, "KeyEdit")->text(), key);
    EXPECT_TRUE(control<QLabel>(window, "PlacementLabel")
                    ->text()
                    .contains(server.url(QStringLiteral("/")) + key + QStringLiteral(".txt")));
    control<QPushButton>(window, "CopyKeyButton")->click();
    EXPECT_EQ(ui.clipboardText(), key);

    // Missing first, then in place.
    control<QPushButton>(window, "CheckButton")->click();
    // The check runs in the background, and the button coming back on marks its end.
    QTRY_VERIFY_WITH_TIMEOUT(control<QPushButton>(window, "CheckButton")->isEnabled(), 20000);
    EXPECT_TRUE(control<QLabel>(window, "CheckResultLabel")
                    ->text()
                    .startsWith(QStringLiteral("Die Schlüsseldatei")));
    // Nothing is scripted yet at the key file path, so the server has no such file.
    EXPECT_TRUE(control<QLabel>(window, "CheckResultLabel")->text().contains(u"nicht gefunden"));
    // The served file holds the key plus a newline, which the check accepts.
    server.script("/" + key.toLatin1() + ".txt", ScriptedAnswer::ok(key.toLatin1() + "\n"));
    control<QPushButton>(window, "CheckButton")->click();
    QTRY_VERIFY_WITH_TIMEOUT(
        control<QLabel>(window, "CheckResultLabel")->text().endsWith(QStringLiteral("in Ordnung.")),
        20000);

    // A new key replaces the old one only when the user agrees.
    ui.answer(pelvaro::base::MessageAnswer::No);
    control<QPushButton>(window, "NewKeyButton")->click();
    EXPECT_EQ(document.record().indexNowKey, key);
    ui.answer(pelvaro::base::MessageAnswer::Yes);
    control<QPushButton>(window, "NewKeyButton")->click();
    EXPECT_NE(document.record().indexNowKey, key);
    EXPECT_EQ(control<QLineEdit>(window, "KeyEdit")->text(), document.record().indexNowKey);
}

TEST_F(IndexNowFormTest, SitemapAddressesJoinTheListAndOkKeepsOnlyTheSitesOwn)
{
    // A key set beforehand that the window should keep unchanged.
    document.record().indexNowKey = QStringLiteral("vorhandener-Schluessel");
    const QString site = server.url(QStringLiteral("/"));
    server.script(
        "/sitemap.xml",
        ScriptedAnswer::ok("<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">"
                           "<url><loc>" +
                           site.toUtf8() + "a.html</loc></url><url><loc>" + site.toUtf8() +
                           "b.html</loc></url><url><loc>http://fremd.example/x</loc>"
                           "</url></urlset>"));
    TIndexNowForm window(ui, document, {});
    EXPECT_EQ(document.record().indexNowKey, QStringLiteral("vorhandener-Schluessel"));
    EXPECT_FALSE(document.SiteModified()) << "a usable key is kept";
    auto* urls = control<QPlainTextEdit>(window, "UrlsEdit");
    // The typed text holds one site address and one line that is no address at all.
    urls->setPlainText(site + QStringLiteral("getippt.html\nmailto:nein@example.org"));

    control<QPushButton>(window, "SitemapButton")->click();
    QTRY_VERIFY_WITH_TIMEOUT(control<QPushButton>(window, "SitemapButton")->isEnabled(), 20000);
    // Read addresses are appended after the typed lines, the foreign host is dropped, and the
    // mailto line stays in the edit for now.
    EXPECT_EQ(urls->toPlainText(),
              site + QStringLiteral("getippt.html\nmailto:nein@example.org\n") + site +
                  QStringLiteral("a.html\n") + site + QStringLiteral("b.html"));
    EXPECT_TRUE(control<QLabel>(window, "UrlsSummaryLabel")
                    ->text()
                    .startsWith(QStringLiteral("3 weitere Adressen werden mit der Site-Adresse "
                                               "gemeldet. 1 Zeile ist keine Adresse")));

    window.accept();
    // Accepting keeps only the site's own addresses, in list order, and drops the mailto line.
    EXPECT_EQ(document.record().indexNowUrls,
              (QStringList{site + QStringLiteral("getippt.html"), site + QStringLiteral("a.html"),
                           site + QStringLiteral("b.html")}));
    EXPECT_TRUE(document.SiteModified());
}

TEST_F(IndexNowFormTest, AHungReadStopsAtOnceAndCancelKeepsTheAddresses)
{
    document.record().indexNowKey = QStringLiteral("vorhandener-Schluessel");
    document.record().indexNowUrls = {server.url(QStringLiteral("/alt.html"))};
    server.script("/sitemap.xml", ScriptedAnswer::neverAnswer());
    TIndexNowForm window(ui, document, {});
    auto* urls = control<QPlainTextEdit>(window, "UrlsEdit");
    EXPECT_EQ(urls->toPlainText(), server.url(QStringLiteral("/alt.html")));

    control<QPushButton>(window, "SitemapButton")->click();
    // The test waits until the request has reached the server, so Stop interrupts a read that is
    // really underway.
    ASSERT_TRUE(server.waitForRequests(1, std::chrono::seconds(20)));
    EXPECT_FALSE(control<QPushButton>(window, "SitemapButton")->isEnabled());
    control<QPushButton>(window, "StopButton")->click();
    QTRY_VERIFY_WITH_TIMEOUT(control<QPushButton>(window, "SitemapButton")->isEnabled(), 5000);
    // A stopped read leaves the list exactly as it was.
    EXPECT_EQ(urls->toPlainText(), server.url(QStringLiteral("/alt.html")));

    // The edit is emptied before Cancel to show that Cancel discards edits.
    urls->setPlainText(QString());
    window.reject();
    EXPECT_EQ(document.record().indexNowUrls, QStringList{server.url(QStringLiteral("/alt.html"))});
    EXPECT_FALSE(document.SiteModified());
}

TEST_F(IndexNowFormTest, ChangedPagesOfTheLastCrawlJoinTheListOnce)
{
    document.record().indexNowKey = QStringLiteral("vorhandener-Schluessel");
    const auto address = [this](const char* path) { return server.url(QString::fromLatin1(path)); };
    TIndexNowForm window(ui, document, {});
    auto* urls = control<QPlainTextEdit>(window, "UrlsEdit");
    auto* take = control<QPushButton>(window, "ChangedPagesButton");
    auto* summary = control<QLabel>(window, "UrlsSummaryLabel");
    // Before any crawl has been recorded, the button adds nothing and points the user to the page
    // check.
    take->click();
    EXPECT_TRUE(urls->toPlainText().isEmpty());
    EXPECT_TRUE(summary->text().endsWith(QStringLiteral(
        "Die Seiten der Site sind noch nicht geprüft; prüfen Sie sie zuerst unter \"Seiten der "
        "Site\".")))
        << summary->text().toStdString();

    // Two crawls: one page changed, one stayed, one is new, one is gone, and a new one is
    // kept out of indexes.
    pelvaro::site::PageHistory& history = document.record().pageHistory;
    const QDateTime first(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC);
    const QDateTime second = first.addDays(7);
    for (const char* path : {"/alt.html", "/gleich.html", "/weg.html"})
        history.record(address(path), "eins", {}, {}, first);
    history.record(address("/alt.html"), "zwei", {}, {}, second);
    history.record(address("/gleich.html"), "eins", {}, {}, second);
    history.record(address("/neu.html"), "eins", {}, {}, second);
    // The final false records this new page as kept out of indexes, so it is never taken.
    history.record(address("/privat.html"), "eins", {}, {}, second, false);
    // This records /weg.html as gone in the second crawl. Gone pages are taken like changed ones.
    history.recordGone(address("/weg.html"), second);

    // /neu.html is typed in first, so it counts as already listed.
    urls->setPlainText(address("/neu.html"));
    take->click();
    // Of the three pages that qualify (alt, neu and weg), two are appended after the typed line
    // and one is skipped.
    EXPECT_EQ(urls->toPlainText(),
              address("/neu.html") + u'\n' + address("/alt.html") + u'\n' + address("/weg.html"));
    EXPECT_TRUE(summary->text().endsWith(QStringLiteral(
        "2 geänderte Seiten der letzten Prüfung übernommen; 1 standen schon in der Liste.")))
        << summary->text().toStdString();
    take->click();
    // Two newlines mean three lines: a second click adds nothing.
    EXPECT_EQ(urls->toPlainText().count(u'\n'), 2) << "nothing twice";
    EXPECT_TRUE(summary->text().endsWith(
        QStringLiteral("Alle 3 geänderten Seiten der letzten Prüfung stehen schon in der Liste.")))
        << summary->text().toStdString();

    // A crawl that found nothing new says so.
    const QDateTime third = second.addDays(7);
    // The third crawl records /alt.html with its content unchanged, so it reports no changes.
    history.record(address("/alt.html"), "zwei", {}, {}, third);
    take->click();
    EXPECT_TRUE(summary->text().endsWith(QStringLiteral(
        "Die letzte Prüfung hat keine neuen, geänderten oder entfernten Seiten gefunden.")))
        << summary->text().toStdString();
    // Taking changed pages fills only the window's edit. The record changes only when OK is
    // pressed.
    EXPECT_FALSE(document.SiteModified()) << "the list is the site's once OK takes it";
}
