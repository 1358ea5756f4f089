/*
 * Renders pictures of the program's windows as PNG files in a directory and returns how many of
 * them could not be saved. renderScreenshots shows the main window and then calls one helper per
 * group of windows in a fixed order, adding up the failure count each one returns. Each helper
 * builds a window or fills it with sample data and grabs it through save. Helpers that change the
 * main window's state afterwards restore it, either by working inside the data module's trial or
 * by keeping and putting back the old values, and they end on the site description page. Sample
 * site values come from sampleSite, and SampleSiteDocument keeps them apart from the user's own
 * document.
 */
#include "app/ui/Screenshots.h"

#include "app/ProgramOptions.h"
#include "app/ui/HelpWindow.h"
#include "app/ui/QtUiServices.h"
#include "app/ui/SplashWindow.h"
#include "app/ui/TAboutBox.h"
#include "app/ui/TEinstellungenDialog.h"
#include "app/ui/THauptFormular.h"
#include "app/ui/TTipOfTheDayForm.h"
#include "app/ui/WaitNoticeWindow.h"
#include "base/AppInfo.h"
#include "base/HelpPages.h"
#include "base/SettingsStore.h"
#include "catalogue/FilterSession.h"
#include "catalogue/TDataModule1.h"
#include "catalogue/ui/DetailsWindow.h"
#include "catalogue/ui/TFilterBox.h"
#include "pages/Crawler.h"
#include "pages/PageAudit.h"
#include "pages/ui/SitePagesWindow.h"
#include "reports/StandardReport.h"
#include "reports/ui/PrintPreviewWindow.h"
#include "reports/ui/TStandardBerichtForm.h"
#include "reports/ui/TStatusBerichtFormular.h"
#include "site/RecentFileList.h"
#include "site/SiteDocument.h"
#include "site/SiteForm.h"
#include "site/SiteRecord.h"
#include "site/ui/KeywordsDialog.h"
#include "submit/RunPreview.h"
#include "submit/SubmissionRun.h"
#include "submit/TEineEngine.h"
#include "submit/ui/TIndexNowForm.h"
#include "submit/ui/TThreadForm.h"
#include "submit/ui/TVorschauForm.h"
#include "submit/ui/ThreadFormShowcase.h"
#include "tools/MetaTagGenerator.h"
#include "tools/MetaTagImporter.h"
#include "tools/ui/FileBrowser.h"
#include "tools/ui/MetaTagPage.h"
#include "tools/ui/TFormManuellHilfe.h"
#include "tools/ui/Tpingform.h"
#include "updates/TWebFileInfo.h"
#include "updates/ui/TWebDlProgress.h"
#include "updates/ui/TWebInfoFileWindow.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QMessageBox>
#include <QPainter>
#include <QPrinter>
#include <QTabWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QTreeWidget>

#include <utility>

namespace pelvaro::app::ui {

namespace {

// ensurePolished applies the style, and processEvents lets pending layout and paint events run, so
// the grab shows the widget as it stands now. The file is directory/name.png, so "metatags"
// becomes "<directory>/metatags.png". On failure it writes the name to stderr and returns false,
// which each caller counts as one failure.
bool save(QWidget& widget, const QString& directory, const QString& name)
{
    widget.ensurePolished();
    QCoreApplication::processEvents();
    const bool ok =
        widget.grab().save(directory + QLatin1Char('/') + name + QStringLiteral(".png"));
    if (!ok)
        QTextStream(stderr) << "Bild konnte nicht gespeichert werden: " << name << '\n';
    return ok;
}

// Returns true only when the file opened and every byte was written, so a short write counts as a
// failure; the callers here ignore the result.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A site as a user would describe it, for the pictures that show site values.
site::SiteRecord sampleSite()
{
    // Fields that are not set here keep their SiteRecord defaults.
    site::SiteRecord site;
    site.TitleEdit = QStringLiteral("Antiquariat Muster - alte Bücher und Karten");
    site.URLEdit = QStringLiteral("http://www.antiquariat-muster.example/");
    site.DescriptionShortEdit = QStringLiteral("Alte Bücher, Karten und Stiche");
    site.DescriptionMemo = QStringLiteral(
        "Seit 1987 in Lüneburg: Erstausgaben, Reiseliteratur, historische Landkarten und "
        "Stiche, mit Versand in alle Welt.");
    site.KeywordsMemo = QStringLiteral("antiquariat, alte bücher, landkarten, stiche");
    site.FirstNameEdit = QStringLiteral("Erika");
    site.LastNameEdit = QStringLiteral("Muster");
    site.NameVornameWebMasterEdit = QStringLiteral("Erika Muster");
    site.WebmasterEmailEdit = QStringLiteral("erika@antiquariat-muster.example");
    site.CompanyEdit = QStringLiteral("Antiquariat Muster");
    site.PostcodeEdit = QStringLiteral("21335");
    site.CityEdit = QStringLiteral("Lüneburg");
    site.AddressEdit = QStringLiteral("Am Sande 1");
    return site;
}

// The meta-tag page with a generated block, a description too long for its tag marked red,
// and the file browser showing a folder of pages; then the HEAD view of one of them.
int renderMetaTagPictures(THauptFormular& mainWindow, const QString& directory)
{
    // Number of pictures that could not be saved; this function makes two.
    int failures = 0;
    // The temporary folder and the pages in it are removed when the function returns, after both
    // pictures are taken.
    QTemporaryDir folder;
    // One head block with CRLF line endings, shared by every sample page.
    const QByteArray head = "<html>\r\n<head>\r\n<title>Antiquariat Muster</title>\r\n"
                            "<meta name=\"author\" content=\"Erika Muster\">\r\n"
                            "<meta name=\"description\" content=\"Alte B\xfc"
                            "cher und Karten\">\r\n"
                            "<meta name=\"keywords\" content=\"antiquariat, landkarten\">\r\n"
                            "</head>\r\n";
    // Four pages with the same head, two of the forms of page file ending, for the browser to
    // list.
    for (const char* name : {"index.html", "impressum.html", "karten.html", "stiche.htm"})
        writeFile(folder.filePath(QLatin1String(name)), head + "<body></body>\r\n</html>\r\n");
    // A file of zero bytes that is not a page lies beside the pages in the folder.
    writeFile(folder.filePath(QStringLiteral("logo.png")), QByteArray(4711, '\0'));

    QTabWidget* pages = mainWindow.pageControl();
    pages->setCurrentIndex(THauptFormular::MetaTagPage);
    tools::ui::MetaTagPage& page = mainWindow.metaTagPage();
    // The user's form is kept so that it can be put back once the picture is taken.
    const tools::MetaTagForm before = page.form();
    tools::MetaTagForm form;
    form.EditAutor = QStringLiteral("Erika Muster");
    form.EditHerausgeber = QStringLiteral("Antiquariat Muster");
    form.EditCopyright = QStringLiteral("Antiquariat Muster");
    form.MemoKeys = QStringLiteral("antiquariat, alte bücher, erstausgaben, landkarten, stiche");
    form.MemoBeschreibung = QStringLiteral(
        "Seit 1987 in Lüneburg: Erstausgaben, Reiseliteratur, historische Landkarten und "
        "Stiche aus fünf Jahrhunderten. Wir suchen für Sie vergriffene Titel, schätzen "
        "Nachlässe und versenden sorgfältig verpackt in alle Welt. Besuchen Sie auch unser "
        "Ladengeschäft am Sande.");
    form.ComboBoxThema = QStringLiteral("Bücher (Books)");
    form.ComboBoxSeitentyp = QStringLiteral("Katalog/Verzeichnis");
    form.ComboBoxZielgruppe = QStringLiteral("Alle");
    form.ComboBoxIndizierung = 0;
    form.expiry = tools::ExpiryChoice::Nie;
    page.setForm(form);
    // The tags are generated from the sample form, then monitorTick runs so the page's display
    // follows the new form before the grab.
    page.generateTags();
    page.monitorTick();
    page.fileBrowser()->showFolder(folder.path());
    failures += save(mainWindow, directory, QStringLiteral("metatags")) ? 0 : 1;
    // Restores the user's form, with a further tick so the display matches it again, and returns
    // to the site description tab.
    page.setForm(before);
    page.monitorTick();
    pages->setCurrentIndex(THauptFormular::SiteDescriptionPage);

    // "HEAD-Abschnitt zeigen" on the first page, read as the button reads it.
    const tools::HeadExtraction extracted = tools::MetaTagImporter::extractHead(
        folder.filePath(QStringLiteral("index.html")), tools::MetaTagImporter::HeadPart::ForView);
    // The dialog is parented to the main window and shown without exec, so the grab does not wait
    // on a modal loop.
    const auto dialog = tools::ui::MetaTagPage::createHeadDialog(extracted.text, &mainWindow);
    dialog->show();
    failures += save(*dialog, directory, QStringLiteral("head-section")) ? 0 : 1;
    return failures;
}

// The assistant as the user sees it: on top, beside the main window.
int renderAssistantPicture(THauptFormular& mainWindow, const QString& directory)
{
    catalogue::TDataModule1* module = mainWindow.dataModule();
    tools::ui::TFormManuellHilfe* assistant = mainWindow.assistant();
    // Without a data module or an assistant no picture is made, and nothing is counted as a
    // failure.
    if (!module || !assistant)
        return 0;
    int failures = 0;
    // The selection is changed only inside trial, and the changes there are undone afterwards, so
    // the user's own selection stays as it was.
    module->trial([&] {
        // Marks as chosen only the services whose NurManuell field is not zero, then recounts so
        // the page shows matching numbers.
        module->setFieldMatching(QStringLiteral("Ausgewaehlt"), true,
                                 QStringLiteral("NurManuell <> 0"));
        module->recount();
        mainWindow.pageControl()->setCurrentIndex(THauptFormular::ManualSubmissionPage);
        assistant->prepare(sampleSite());
        // Lets the assistant's prepared values be painted before the two windows are grabbed.
        QCoreApplication::processEvents();
        const QPixmap main = mainWindow.grab();
        const QPixmap side = assistant->grab();
        // Both windows are placed side by side with a 16-pixel gap: a main window of 800×600 and
        // an assistant of 300×500 give an image of 1116×600.
        QImage both(main.width() + 16 + side.width(), std::max(main.height(), side.height()),
                    QImage::Format_RGB32);
        // The fill shows in the gap and below the shorter of the two windows.
        both.fill(QColor(0x3a, 0x6e, 0xa5));
        QPainter painter(&both);
        painter.drawPixmap(0, 0, main);
        painter.drawPixmap(main.width() + 16, 0, side);
        painter.end();
        if (!both.save(directory + QStringLiteral("/assistant.png"))) {
            QTextStream(stderr) << "Bild konnte nicht gespeichert werden: assistant\n";
            ++failures;
        }
        // Hides the assistant and goes back to the first tab, still inside trial.
        assistant->hide();
        mainWindow.pageControl()->setCurrentIndex(THauptFormular::SiteDescriptionPage);
    });
    // Counts again after trial so the displayed numbers fit the restored selection.
    module->recount();
    mainWindow.RefreshCounts();
    return failures;
}

// The ping window after a check of a local web server.
int renderPingPicture(THauptFormular& mainWindow, const QString& directory)
{
    // A server on the local machine with a free port chosen by the system gives the check
    // something to reach.
    QTcpServer web;
    // If no port can be opened, no picture is made and nothing is counted as a failure.
    if (!web.listen(QHostAddress::LocalHost))
        return 0;
    const auto form = tools::ui::Tpingform::showForPicture(
        mainWindow.ui(), QStringLiteral("http://localhost:%1/").arg(web.serverPort()), &mainWindow);
    // The check runs in the event loop; bounded so that a picture never hangs the program.
    QEventLoop loop;
    // Every 20 ms the loop checks whether the attempt has ended or the 10-second deadline has
    // passed, and stops in either case.
    QTimer poll;
    const QDeadlineTimer deadline(10000);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!form->attemptRunning() || deadline.hasExpired())
            loop.quit();
    });
    poll.start(20);
    loop.exec();
    // The window is saved whether the check ended or the deadline ran out.
    return save(*form, directory, QStringLiteral("ping")) ? 0 : 1;
}

// The preview of a run over a few services as the catalogue describes them, a POST one
// marked, with two services that could not be prepared.
int renderPreviewPicture(const QString& directory)
{
    const site::SiteRecord site = sampleSite();
    const QString title = site.TitleEdit;
    const QString address =
        QString(site.URLEdit).replace(QStringLiteral("://"), QStringLiteral("%3A%2F%2F"));
    // One catalogue entry: its number, its name, its host, and whether it is sent by POST.
    struct Service
    {
        int nr;
        const char* name;
        const char* host;
        bool post;
    };
    const Service services[] = {
        {4, "Netzfinder", "www.netzfinder.example", false},
        {12, "Suchfix", "add.suchfix.example", true},
        {16, "Katalog Nord", "www.katalog-nord.example", false},
        {23, "WebWeiser", "eintrag.webweiser.example", true},
        {36, "Linkbörse", "www.linkboerse.example", false},
        {48, "Findeteufel", "www.findeteufel.example", false},
    };
    auto list = std::make_unique<submit::SendList>();
    for (const Service& service : services) {
        // count advances with each entry, so after the loop it is 6 and entries 0 to 5 are filled.
        submit::TEineEngine& entry = list->entries[size_t(list->count++)];
        const QString host = QLatin1String(service.host);
        const QString action =
            QStringLiteral("http://") + host + QStringLiteral("/cgi-bin/add.cgi");
        const QString parameters = QStringLiteral("url=") + address + QStringLiteral("&title=") +
                                   title + QStringLiteral("&email=") + site.WebmasterEmailEdit;
        entry.Nr = service.nr;
        entry.Name = QString::fromUtf8(service.name);
        entry.URL = service.post ? action : action + QLatin1Char('?') + parameters;
        entry.PostDaten = service.post ? parameters : submit::TEineEngine::noBody();
        entry.AntwortDatei = entry.Name + QStringLiteral(".html");
        // Ref follows the POST flag, so only the two POST entries have it set.
        entry.Ref = service.post;
        entry.ManuellURL = QStringLiteral("http://") + host + QStringLiteral("/anmelden.html");
    }
    // Two result lines for services that could not be prepared; the preview lists them beside the
    // six prepared entries.
    const QStringList failures{
        submit::resultLine(QStringLiteral("Sitefang"), QStringLiteral("Nicht verfügbar!"), 0, 7,
                           QStringLiteral("http://www.sitefang.example/neu.html")),
        submit::resultLine(QStringLiteral("Webkompass"),
                           QStringLiteral("Nicht verfügbar! (Datenbankfehler)"), 0, 31,
                           QStringLiteral("http://www.webkompass.example/"))};
    const submit::RunPreview preview = submit::RunPreview::fromPreparation(*list, failures, {});
    submit::ui::TVorschauForm form(preview);
    // The list is found by its object name, and its second row is made current before the grab.
    auto* serviceList = form.findChild<QTreeWidget*>(QStringLiteral("ServiceList"));
    serviceList->setCurrentItem(serviceList->topLevelItem(1));
    form.show();
    return save(form, directory, QStringLiteral("preview")) ? 0 : 1;
}

// The sample site in a document of its own, so the user's stays as it was.
class SampleSiteDocument
{
    // A form whose reads and writes do nothing, so the sample record is never copied to or from
    // any visible form.
    class NoForm : public site::SiteForm
    {
    public:
        void readInto(site::SiteRecord&) const override {}
        void showRecord(const site::SiteRecord&) override {}
    };

public:
    // Members are built in the order they are declared, with m_form and m_recent before document.
    // The references that document receives therefore point at finished objects, and moving
    // document above them would break this.
    explicit SampleSiteDocument(THauptFormular& mainWindow)
        : m_recent(mainWindow.settingsFile()), document(mainWindow.ui(), m_form, m_recent)
    {
        // The document's record is replaced by the sample site, so every picture that uses it
        // shows the same values.
        document.record() = sampleSite();
    }

private:
    NoForm m_form;
    site::RecentFileList m_recent;

public:
    site::SiteDocument document;
};

// The IndexNow window for the sample site, with a key and a few further pages.
int renderIndexNowPicture(THauptFormular& mainWindow, const QString& directory)
{
    // A document of its own, so the key and pages set below never reach the user's record.
    SampleSiteDocument sample(mainWindow);
    site::SiteDocument& document = sample.document;
    // A fixed sample key, so that the window shows a filled key field.
    document.record().indexNowKey = QStringLiteral("7f3c9a2e41b84d6f9e0a5c1b2d3e4f56");
    for (const char* page : {"katalog/karten.html", "katalog/reiseliteratur.html",
                             "katalog/stiche.html", "versand.html"})
        document.record().indexNowUrls << document.record().URLEdit + QLatin1String(page);
    // The window works on the sample document; the third argument is left empty.
    submit::ui::TIndexNowForm window(mainWindow.ui(), document, {}, &mainWindow);
    window.show();
    return save(window, directory, QStringLiteral("indexnow")) ? 0 : 1;
}

// A crawl of the sample site as the window shows it when it has ended: pages with the
// problems real sites have, a few of them changed, the second page chosen.
int renderSitePagesPicture(THauptFormular& mainWindow, const QString& directory)
{
    SampleSiteDocument sample(mainWindow);
    const QString root = sample.document.record().URLEdit;
    // One crawl time for all the pages: unchanged pages are dated 40 days before it, and changed
    // pages carry it exactly.
    const QDateTime crawled = QDateTime::currentDateTimeUtc();
    // Builds an ordinary page: status 200, HTML, listed in the sitemap, with a fingerprint taken
    // from its path.
    const auto page = [&](const char* path, int depth, const char* title, const char* description) {
        pages::PageRecord record;
        record.url = root + QLatin1String(path);
        record.status = 200;
        record.contentType = QStringLiteral("text/html");
        record.depth = depth;
        record.inSitemap = true;
        record.title = QString::fromUtf8(title);
        record.description = QString::fromUtf8(description);
        record.fingerprint = pages::PageRecord::fingerprintOf(path);
        record.lastChanged = crawled.addDays(-40);
        return record;
    };
    const char* const maps = "Landkarten aus vier Jahrhunderten, von Merian bis Stieler, "
                             "mit Zustandsbeschreibung.";
    pages::CrawlResult result;
    result.siteHasSitemap = true;
    // Ten pages, indexed 0 to 9 in this order. Index 2 has no description, indexes 1 and 3 share
    // the same description, index 4 has a long title, and indexes 8 and 9 have no title.
    result.pages = {
        page("", 0, "Antiquariat Muster - alte Bücher und Karten",
             "Erstausgaben, Reiseliteratur, historische Landkarten und Stiche aus Lüneburg."),
        page("katalog/karten.html", 1, "Historische Landkarten", maps),
        page("katalog/reiseliteratur.html", 1, "Reiseliteratur", ""),
        page("katalog/stiche.html", 1, "Stiche und Ansichten", maps),
        page("versand.html", 1,
             "Versand und Zahlung: Lieferung in alle Welt, per Rechnung oder Vorkasse",
             "Wie wir verpacken und versenden, was es kostet und wie Sie bezahlen."),
        page("impressum.html", 1, "Impressum", "Anschrift, Handelsregister und Ansprechpartner."),
        page("katalog/erstausgaben.html", 1, "Erstausgaben",
             "Erstausgaben der Literatur des 18. und 19. Jahrhunderts, geprüft und beschrieben."),
        page("kontakt.html", 1, "Kontakt und Anfahrt",
             "So erreichen Sie das Antiquariat in Lüneburg, mit Öffnungszeiten."),
        page("katalog/alt.html", 1, "", ""),
        page("intern/lager.html", 1, "", ""),
    };
    result.pages[1].keywords = QStringLiteral("landkarten, karten, merian, stieler");
    result.pages[1].robotsMeta = QStringLiteral("index, follow");
    // Index 5, the impressum, is left out of the sitemap, and index 8 turns into a 404 without a
    // fingerprint.
    result.pages[5].inSitemap = false;
    result.pages[8].status = 404;
    result.pages[8].fingerprint.clear();
    // Index 9 starts again from an empty record, so it has no status, no type and no sitemap
    // entry, only its address, depth and the disallowed flag.
    result.pages[9] = pages::PageRecord{};
    result.pages[9].url = root + QStringLiteral("intern/lager.html");
    result.pages[9].depth = 1;
    result.pages[9].disallowed = true;
    // The start page links to each of the other nine pages, and index 1 links back to the start.
    for (qsizetype i = 1; i < result.pages.size(); ++i)
        result.pages[0].links << result.pages[i].url;
    result.pages[1].links << root;
    // Indexes 1, 3 and 6 are marked as changed at the time of this crawl.
    for (const int changed : {1, 3, 6}) {
        result.pages[changed].changed = true;
        result.pages[changed].lastChanged = crawled;
    }
    // The audit runs only after every field has been set, because its findings come from those
    // values.
    pages::PageAudit::run(result.pages, true);
    result.notes << QStringLiteral("robots.txt verlangt 1 Sekunde Pause zwischen zwei Abrufen.");

    pages::ui::SitePagesWindow window(mainWindow.ui(), sample.document, &mainWindow);
    window.showCrawl(result);
    window.show();
    // The list is found by its object name, and row 1, the second page, is made current.
    auto* list = window.findChild<QAbstractItemView*>(QStringLiteral("PageList"));
    list->setCurrentIndex(list->model()->index(1, 0));
    return save(window, directory, QStringLiteral("site-pages")) ? 0 : 1;
}

// Every page of the main window. The list pages show both sides filled: a sample
// selection that is undone afterwards, so that the user's own selection stays as it was.
int renderMainPages(THauptFormular& mainWindow, const QString& directory)
{
    int failures = 0;
    QTabWidget* pages = mainWindow.pageControl();
    // Grabs each tab in turn as "main-" plus the tab widget's object name, so a tab named X
    // becomes main-X.png. It then goes back to the site description page.
    const auto savePages = [&] {
        for (int i = 0; i < pages->count(); ++i) {
            pages->setCurrentIndex(i);
            failures += save(mainWindow, directory,
                             QStringLiteral("main-") + pages->widget(i)->objectName())
                            ? 0
                            : 1;
        }
        pages->setCurrentIndex(THauptFormular::SiteDescriptionPage);
    };
    catalogue::TDataModule1* module = mainWindow.dataModule();
    // With no data module the pages are saved without a sample selection.
    if (!module) {
        savePages();
        return failures;
    }
    module->trial([&] {
        QList<qint64> sample;
        // Each row gives the service number at index 0 and its rating at index 1.
        for (const auto& row :
             module->storeOrder({QStringLiteral("Nr"), QStringLiteral("Bewertung")})) {
            const int nr = row.values.at(0).toInt();
            // A service joins the sample if its number is divisible by 4 or its rating is at least
            // 4: Nr 8 with rating 1 joins, Nr 9 with rating 4 joins, and Nr 10 with rating 3 does
            // not.
            if (nr % 4 == 0 || row.values.at(1).toInt() >= 4)
                sample << nr;
        }
        // The sample selection exists only inside trial; it is recounted before the pages are
        // grabbed.
        module->setFieldForNumbers(QStringLiteral("Ausgewaehlt"), true, sample);
        module->recount();
        savePages();
    });
    // Counts again after trial so the displayed numbers fit the user's selection.
    module->recount();
    mainWindow.RefreshCounts();
    return failures;
}

// The catalogue's windows: the details of a service and the filter.
int renderCataloguePictures(THauptFormular& mainWindow, const QString& directory)
{
    int failures = 0;
    // The details picture is made only when the main window has a details window; it shows entry 1
    // and is hidden again afterwards.
    if (catalogue::ui::DetailsWindow* details = mainWindow.detailsWindow()) {
        details->fill(*mainWindow.dataModule(), 1);
        details->show();
        failures += save(*details, directory, QStringLiteral("details")) ? 0 : 1;
        details->hide();
    }
    if (catalogue::TDataModule1* module = mainWindow.dataModule()) {
        // Kinds V and S, the top rated only, three countries.
        catalogue::FilterCriteria criteria;
        catalogue::FilterSession::State state;
        // Seven flags for the filter's check boxes, in the box's own order.
        state.boxes = {true, true, false, false, true, false, true};
        state.countries[8] = state.countries[12] = state.countries[17] = true;
        // The filter box is owned here and destroyed at the end of the block, after its picture is
        // saved.
        const std::unique_ptr<catalogue::ui::TFilterBox> filter =
            catalogue::ui::TFilterBox::preview(mainWindow.ui(), *module, criteria, state,
                                               mainWindow.settingsFile());
        failures += save(*filter, directory, QStringLiteral("filter")) ? 0 : 1;
    }
    return failures;
}

// The reports of a run: the status report in its window and as "Seitenansicht" shows its
// pages before printing, and the standard report in both views.
int renderReportPictures(THauptFormular& mainWindow, const QString& directory,
                         const std::vector<submit::ResultRow>& successRows,
                         const std::vector<submit::ResultRow>& failureRows)
{
    int failures = 0;
    // The status report and its print preview share this size.
    const QSize reportSize(900, 640);
    {
        const auto report = reports::ui::TStatusBerichtFormular::showReportForPicture(
            mainWindow.ui(), mainWindow.reportGenerator(), QDir::tempPath(), reportSize);
        failures += save(*report, directory, QStringLiteral("report")) ? 0 : 1;
        reports::ui::PrintPreviewWindow preview(
            QStringLiteral("Unbenannt"),
            [form = report.get()](QPrinter& printer) { form->printTo(printer); },
            QPageLayout::Portrait);
        preview.resize(reportSize);
        preview.show();
        failures += save(preview, directory, QStringLiteral("print-preview")) ? 0 : 1;
    }
    // The standard report is built twice, once for each view, and each is saved under its own
    // name.
    for (const auto& [view, name] :
         {std::pair{reports::StandardReport::View::Dienst, "standard-report-dienst"},
          std::pair{reports::StandardReport::View::Statuscode, "standard-report-statuscode"}}) {
        const auto standard = reports::ui::TStandardBerichtForm::preview(
            mainWindow.ui(), successRows, failureRows, view);
        failures += save(*standard, directory, QLatin1String(name)) ? 0 : 1;
    }
    return failures;
}

// A run: the scheduler window while it runs and when it is done, then the status page with
// its outcome and the reports of it. The window's own lists stay as they are.
int renderRunPictures(THauptFormular& mainWindow, const QString& directory)
{
    int failures = 0;
    // The showcase supplies the scheduler window in two states and the sample result lines of that
    // run.
    submit::ui::ThreadFormShowcase showcase(mainWindow.ui());
    failures +=
        save(showcase.showRunning(), directory, QStringLiteral("scheduler-running")) ? 0 : 1;
    failures +=
        save(showcase.showFinished(), directory, QStringLiteral("scheduler-finished")) ? 0 : 1;
    std::vector<submit::ResultRow> successRows;
    std::vector<submit::ResultRow> failureRows;
    // The showcase's lines are turned into rows for both the status page and the reports.
    for (const QString& line : showcase.successLines())
        successRows.push_back(submit::SubmissionRun::successRow(line));
    for (const QString& line : showcase.failureLines())
        failureRows.push_back(submit::SubmissionRun::failureRow(line));
    // The showcase's lines replace the main window's lists, and the user's own lists are kept to
    // be put back at the end.
    const QStringList ownSuccesses =
        std::exchange(mainWindow.ErfolgreichListe, showcase.successLines());
    const QStringList ownFailures =
        std::exchange(mainWindow.FehlgeschlagenListe, showcase.failureLines());
    mainWindow.showResults(successRows, failureRows);
    QTabWidget* pages = mainWindow.pageControl();
    pages->setCurrentIndex(THauptFormular::StatusPage);
    failures += save(mainWindow, directory, QStringLiteral("main-TabStatusbericht-run")) ? 0 : 1;
    // The reports use the same rows as the status page, so all the pictures of the run agree.
    failures += renderReportPictures(mainWindow, directory, successRows, failureRows);
    pages->setCurrentIndex(THauptFormular::SiteDescriptionPage);
    // The user's lists are put back and the displayed results are cleared.
    mainWindow.ErfolgreichListe = ownSuccesses;
    mainWindow.FehlgeschlagenListe = ownFailures;
    mainWindow.showResults({}, {});
    return failures;
}

// The report window editing a page's HTML as plain text.
int renderFileEditingPicture(THauptFormular& mainWindow, const QString& directory)
{
    QTemporaryDir folder;
    const QString page = folder.filePath(QStringLiteral("index.html"));
    QFile file(page);
    // If the file cannot be written, the editor still opens on the path.
    if (file.open(QIODevice::WriteOnly)) {
        file.write("<html>\r\n<head>\r\n<title>Muster GmbH</title>\r\n"
                   "<meta name=\"description\" content=\"Alles \xfc"
                   "ber Muster\">\r\n</head>\r\n<body>\r\n<h1>Willkommen</h1>\r\n"
                   "</body>\r\n</html>\r\n");
        file.close();
    }
    // The editor is shown at 900×640 with the temporary folder as its directory; the folder still
    // exists when the grab is taken.
    const auto editor = reports::ui::TStatusBerichtFormular::showFileForPicture(
        mainWindow.ui(), page, folder.path(), QSize(900, 640));
    return save(*editor, directory, QStringLiteral("report-file-editing")) ? 0 : 1;
}

// The update windows in the middle of their work, and the tip and about windows, each
// alone: a window still shown beside another would block it.
int renderUpdateAndInfoPictures(THauptFormular& mainWindow, const QString& directory)
{
    // Each window lives in its own block, so it is destroyed before the next one is created.
    int failures = 0;
    {
        // The catalogue version is left empty for the picture.
        const auto about = TAboutBox::showForPicture(mainWindow.ui(), QString());
        failures += save(*about, directory, QStringLiteral("about")) ? 0 : 1;
    }
    {
        const auto tip = TTipOfTheDayForm::showForPicture(
            mainWindow.ui(),
            {QStringLiteral("Mit \"URL prüfen\" neben dem Adressfeld testen Sie, ob "
                            "der Rechner Ihrer Web-Site erreichbar ist und ob "
                            "der Web-Server antwortet.")});
        failures += save(*tip, directory, QStringLiteral("tip-of-the-day")) ? 0 : 1;
    }
    {
        // The question gets no parent and is shown with show, not exec, so making the picture
        // never waits for an answer.
        const auto question = QtUiServices::messageBox(
            base::MessageKind::Question, updates::TWebFileInfo::newVersionCaption(),
            updates::TWebFileInfo::downloadQuestion(base::AppInfo::version(),
                                                    QStringLiteral("1.7.0")),
            base::MessageButtons::YesNo, nullptr);
        question->show();
        failures += save(*question, directory, QStringLiteral("update-question")) ? 0 : 1;
    }
    {
        const auto progress = updates::ui::TWebDlProgress::ForPicture();
        failures += save(*progress, directory, QStringLiteral("update-progress")) ? 0 : 1;
    }
    {
        const auto info = updates::ui::TWebInfoFileWindow::ForPicture();
        failures += save(*info, directory, QStringLiteral("update-info-file")) ? 0 : 1;
    }
    return failures;
}

// The splash and the wait notice.
int renderSmallWindows(const QString& directory)
{
    int failures = 0;
    SplashWindow splash;
    splash.show();
    failures += save(splash, directory, QStringLiteral("splash")) ? 0 : 1;
    // The splash is hidden before the wait notice appears, so only one is shown at a time.
    splash.hide();

    WaitNoticeWindow wait;
    wait.showNotice(QObject::tr("Bitte warten ..."));
    failures += save(wait, directory, QStringLiteral("wait-notice")) ? 0 : 1;
    return failures;
}

int renderOptionsPicture(THauptFormular& mainWindow, const QString& directory)
{
    // The dialog gets a local copy of the default settings, so the user's settings stay untouched.
    base::Settings settings = base::Settings::defaults();
    TEinstellungenDialog options(mainWindow.ui(), settings);
    // Choosing the other-proxy option shows the dialog's proxy fields.
    options.chooseProxy(app::ProgramOptions::OtherProxy);
    options.show();
    return save(options, directory, QStringLiteral("options")) ? 0 : 1;
}

} // namespace

int renderScreenshots(THauptFormular& mainWindow, const QString& directory)
{
    // Creates the directory and any missing parent folders; if this fails, each save counts as a
    // failure.
    QDir().mkpath(directory);
    // The main window is shown first, and renderMainPages grabs its pages before any other picture
    // changes it.
    mainWindow.show();
    int failures = renderMainPages(mainWindow, directory);
    failures += renderSmallWindows(directory);
    failures += renderCataloguePictures(mainWindow, directory);
    failures += renderOptionsPicture(mainWindow, directory);
    failures += renderRunPictures(mainWindow, directory);
    failures += renderFileEditingPicture(mainWindow, directory);
    failures += renderPreviewPicture(directory);
    failures += renderIndexNowPicture(mainWindow, directory);
    failures += renderSitePagesPicture(mainWindow, directory);
    failures += renderMetaTagPictures(mainWindow, directory);
    failures += renderAssistantPicture(mainWindow, directory);
    failures += renderPingPicture(mainWindow, directory);
    failures += renderUpdateAndInfoPictures(mainWindow, directory);

    // The keywords dialog and the first help page are made last, each directly with save.
    site::ui::KeywordsDialog keywords(mainWindow.ui());
    keywords.show();
    failures += save(keywords, directory, QStringLiteral("keywords")) ? 0 : 1;

    HelpWindow help;
    help.showPage(base::HelpPages::page(1));
    failures += save(help, directory, QStringLiteral("help")) ? 0 : 1;
    // The sum of every failed save, so 0 means that every picture was written.
    return failures;
}

} // namespace pelvaro::app::ui
