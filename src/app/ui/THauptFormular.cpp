/*
 * Builds the program's fixed-size main window: a PageControl of six pages, each with a toolbar,
 * plus the site description document, the menus and a status panel. The catalogue module arrives
 * later through attachCatalogue, and the settings and directories through setRunContext. Until
 * then, handlers that need m_module, m_settings or m_serviceLists return without acting. Pages are
 * known by 1-based page codes, which are PageControl indices plus one. m_activePageCode records
 * the page showing, and save, openSite and the service lists read it. Submission runs through
 * submissionMayStart, the session's preparation, the thread window and the filed outcome to the
 * status page. Quitting and closing the frame share one mayQuit question.
 */
#include "app/ui/THauptFormular.h"
#include "app/StartFiles.h"

#include "app/ui/HandedOverFiles.h"
#include "app/ui/MainMenus.h"
#include "app/ui/MenuBarFieldCheck.h"
#include "app/ui/PageControl.h"
#include "app/ui/ProgramLinksPanel.h"
#include "app/ui/StatusPanel.h"
#include "app/ui/TAboutBox.h"
#include "app/ui/TEinstellungenDialog.h"
#include "app/ui/TTipOfTheDayForm.h"
#include "base/AppInfo.h"
#include "base/ProgramPaths.h"
#include "base/SettingsStore.h"
#include "base/UiServices.h"
#include "base/ui/ProgramIcons.h"
#include "catalogue/CatalogueLists.h"
#include "catalogue/CatalogueSiteDates.h"
#include "catalogue/SelectionFile.h"
#include "catalogue/TDataModule1.h"
#include "catalogue/ui/CatalogueListPanel.h"
#include "catalogue/ui/DetailsWindow.h"
#include "catalogue/ui/ServiceListMenu.h"
#include "catalogue/ui/ServiceLists.h"
#include "catalogue/ui/TFilterBox.h"
#include "pages/RobotsDirectives.h"
#include "pages/ui/SitePagesWindow.h"
#include "reports/StatusPage.h"
#include "reports/StatusReport.h"
#include "reports/ui/StatusPagePanel.h"
#include "reports/ui/TStandardBerichtForm.h"
#include "site/FieldGuidance.h"
#include "site/RecentFileList.h"
#include "site/SiteDocument.h"
#include "site/ui/SiteDescriptionPage.h"
#include "submit/RunPreview.h"
#include "submit/SubmissionSession.h"
#include "submit/ui/TIndexNowForm.h"
#include "submit/ui/TThreadForm.h"
#include "submit/ui/TVorschauForm.h"
#include "tools/ManualAssistant.h"
#include "tools/MetaTagGenerator.h"
#include "tools/ui/MetaTagPage.h"
#include "tools/ui/TFormManuellHilfe.h"
#include "tools/ui/Tpingform.h"
#include "updates/ui/UpdateMenu.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <functional>

namespace pelvaro::app::ui {

using catalogue::CatalogueLists;
using catalogue::ui::CatalogueListPanel;

namespace {

// The dynamic property name under which the window stores its own help context in the constructor.
const char* const helpContextProperty = "helpContext";

} // namespace

void THauptFormular::changeSelection(const std::function<void()>& command)
{
    // Before a catalogue is attached there are no service lists, and the command is dropped.
    if (m_serviceLists)
        m_serviceLists->changeSelection(command);
}

const std::array<THauptFormular::PageInfo, THauptFormular::PageCount>& THauptFormular::pages()
{
    // Entries follow the Page enum, so index i describes page i; the third value is the help
    // context given to addPage. QT_TR_NOOP only marks the captions, and createPages translates
    // them with tr.
    static const std::array<PageInfo, PageCount> list{{
        {"TabSiteDescription", QT_TR_NOOP("Kenndaten eingeben"), 3},
        {"TabMetaTags", QT_TR_NOOP("Meta-Tags generieren"), 3000},
        {"TabSelectEngine", QT_TR_NOOP("Suchdienste auswählen"), 4},
        {"TabAutoSubmit", QT_TR_NOOP("Automatische Anmeldung"), 5},
        {"TabManuell", QT_TR_NOOP("Manuelle Anmeldung"), 172},
        {"TabStatusbericht", QT_TR_NOOP("Statusbericht"), 174},
    }};
    return list;
}

THauptFormular::THauptFormular(base::UiServices& ui, const QString& settingsFile, QWidget* parent)
    : QMainWindow(parent), m_ui(ui), m_settingsFile(settingsFile)
{
    setObjectName(QStringLiteral("THauptFormular"));
    setWindowTitle(base::AppInfo::title());
    // A fixed single border: minimise, but no maximise.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setProperty(helpContextProperty, 1);

    // The site page and the recent-file list are made first, because the document takes both by
    // reference.
    m_sitePage = new site::ui::SiteDescriptionPage(m_ui);
    m_recentFiles = std::make_unique<site::RecentFileList>(settingsFile);
    m_recentFiles->load();
    m_document = std::make_unique<site::SiteDocument>(m_ui, *m_sitePage, *m_recentFiles);
    // The page's keyword slots point into the document's record.
    m_sitePage->setKeywordSlots(&m_document->record().Key);
    connect(m_document.get(), &site::SiteDocument::captionChanged, this, &QWidget::setWindowTitle);
    connect(m_sitePage, &site::ui::SiteDescriptionPage::userModified, this,
            [this] { m_document->setSiteModified(true); });
    connect(m_sitePage, &site::ui::SiteDescriptionPage::hintShown, this,
            [this](const QString& hint) { setStatus(hint, true); });
    connect(m_sitePage, &site::ui::SiteDescriptionPage::hintFinished, this,
            [this] { setStatusAlarm(false); });
    connect(m_sitePage, &site::ui::SiteDescriptionPage::requiredFieldFocused, this,
            [this] { m_pages->setCurrentIndex(SiteDescriptionPage); });

    createPages();
    createMenus();
    // HandedOverFiles opens each path handed to it through openStartFile.
    m_handedOver = new HandedOverFiles(this, [this](const QString& path) { openStartFile(path); });

    // The status panel must exist before pageShown(1) below calls setStatus.
    m_status = new StatusPanel(this);
    statusBar()->setObjectName(QStringLiteral("StatusBar"));
    statusBar()->setSizeGripEnabled(false);
    statusBar()->addWidget(m_status, 1);

    // Start-up's New: the description starts empty and nothing counts as modified.
    m_document->NewSite();
    // The first page is current from the start, so its "shown" handling runs here by hand, and the
    // signals are connected only afterwards. Each signal turns a 0-based index into a page code,
    // so index 2 becomes code 3.
    pageShown(1);
    connect(m_pages, &PageControl::pageHidden, this,
            [this](int index) { m_ui.guarded([this, index] { pageHidden(index + 1); }); });
    connect(m_pages, &PageControl::pageShown, this,
            [this](int index) { m_ui.guarded([this, index] { pageShown(index + 1); }); });

    // The height adds the menu bar's size hint, so the pages keep the same area whatever height
    // the menu bar takes.
    setFixedSize(769, 544 + menuBar()->sizeHint().height());
}

THauptFormular::~THauptFormular() = default;

void THauptFormular::createPages()
{
    using Icon = base::ui::ProgramIcons::Command;
    using ToolButton = std::pair<const char*, Icon>;
    // One list per page in Page order. Each entry's position becomes its action index, which
    // connectToolBars, createStatusPage and the meta tag page use through actions().at(n);
    // reordering entries shifts those indices.
    const std::array<std::vector<ToolButton>, PageCount> toolButtons{{
        {{QT_TR_NOOP("Felder löschen"), Icon::Clear},
         {QT_TR_NOOP("Speichern"), Icon::Save},
         {QT_TR_NOOP("Öffnen"), Icon::Open}},
        {{QT_TR_NOOP("Meta-Tags einlesen"), Icon::Open},
         {QT_TR_NOOP("HEAD-Abschnitt zeigen"), Icon::ShowSource},
         {QT_TR_NOOP("Datei bearbeiten"), Icon::EditFile},
         {QT_TR_NOOP("Meta-Tags generieren"), Icon::Run},
         {QT_TR_NOOP("Kenndaten importieren"), Icon::Import},
         {QT_TR_NOOP("In Zwischenablage"), Icon::Copy}},
        {{QT_TR_NOOP("Filter aktivieren"), Icon::Filter},
         {QT_TR_NOOP("Auswahl speichern"), Icon::Save},
         {QT_TR_NOOP("Auswahl laden"), Icon::Open}},
        {{QT_TR_NOOP("Anmeldung starten"), Icon::Start},
         {QT_TR_NOOP("Vorschau"), Icon::ShowSource},
         {QT_TR_NOOP("IndexNow"), Icon::WebBrowser},
         {QT_TR_NOOP("Seiten der Site"), Icon::Find}},
        {{QT_TR_NOOP("Anmeldehilfe starten"), Icon::Start}},
        {{QT_TR_NOOP("Standard-Bericht"), Icon::Table},
         {QT_TR_NOOP("RTF-Bericht"), Icon::TextDocument}},
    }};
    m_pages = new PageControl(m_ui, this);
    for (size_t i = 0; i < size_t(PageCount); ++i) {
        std::vector<PageControl::ToolButton> buttons;
        for (const auto& [caption, icon] : toolButtons[i])
            buttons.emplace_back(tr(caption), icon);
        m_pages->addPage(pages()[i].objectName, tr(pages()[i].caption), pages()[i].helpContext,
                         buttons);
    }
    // The site description page fills the first page's content layout.
    m_pages->content(SiteDescriptionPage)->layout()->addWidget(m_sitePage);
    createMetaTagPage();
    createStatusPage();
    // Runs after all pages exist, because it wires the actions by their position on each toolbar.
    connectToolBars();

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_pages, 1);
    layout->addWidget(new ProgramLinksPanel(m_ui, this));
    setCentralWidget(central);
}

void THauptFormular::connectToolBars()
{
    QToolBar* site = toolBar(SiteDescriptionPage);
    // Positions 0 to 2 on the site toolbar are clear, save and open, as listed in createPages.
    connect(site->actions().at(0), &QAction::triggered, this,
            [this] { m_ui.guarded([this] { m_document->New(); }); });
    connect(site->actions().at(1), &QAction::triggered, this,
            [this] { m_ui.guarded([this] { m_document->Save(); }); });
    connect(site->actions().at(2), &QAction::triggered, this,
            [this] { m_ui.guarded([this] { m_document->Open(); }); });

    // The manual page's toolbar has a single button, which starts the assistant.
    QAction* assistant = toolBar(ManualSubmissionPage)->actions().at(0);
    assistant->setObjectName(QStringLiteral("ActionAnmeldehilfe"));
    connect(assistant, &QAction::triggered, this, &THauptFormular::startAssistant);
    connect(m_sitePage, &site::ui::SiteDescriptionPage::checkUrlRequested, this,
            &THauptFormular::checkUrl);
    QToolBar* automatic = toolBar(AutomaticSubmissionPage);
    automatic->actions().at(0)->setObjectName(QStringLiteral("SubmitBtn"));
    // Positions 0 to 3 on the automatic page: start, preview, IndexNow and site pages.
    connect(automatic->actions().at(0), &QAction::triggered, this, &THauptFormular::SubmitBtnClick);
    QAction* preview = automatic->actions().at(1);
    preview->setObjectName(QStringLiteral("ActionVorschau"));
    preview->setToolTip(tr("Zeigt, was an jeden Suchdienst gesendet würde, ohne etwas zu senden"));
    connect(preview, &QAction::triggered, this, &THauptFormular::VorschauBtnClick);
    QAction* indexNow = automatic->actions().at(2);
    indexNow->setObjectName(QStringLiteral("ActionIndexNow"));
    indexNow->setToolTip(tr("Schlüssel, Schlüsseldatei und Adressen für die IndexNow-Dienste"));
    connect(indexNow, &QAction::triggered, this, &THauptFormular::IndexNowBtnClick);
    QAction* sitePages = automatic->actions().at(3);
    sitePages->setObjectName(QStringLiteral("SitePagesAction"));
    sitePages->setToolTip(tr("Prüft die Seiten der Site: Fehler, Titel und Beschreibungen, "
                             "Sitemap und geänderte Seiten"));
    connect(sitePages, &QAction::triggered, this, &THauptFormular::showSitePages);

    const QList<QAction*> selection = toolBar(SelectionPage)->actions();
    selection.at(0)->setObjectName(QStringLiteral("ActionFilterAktivieren"));
    selection.at(0)->setToolTip(tr("Hier klicken, um Suchdienste zu filtern"));
    selection.at(1)->setObjectName(QStringLiteral("ActionAuswahlSpeichern"));
    selection.at(2)->setObjectName(QStringLiteral("ActionAuswahlLaden"));
    connect(selection.at(0), &QAction::triggered, this, &THauptFormular::openFilter);
    connect(selection.at(1), &QAction::triggered, this, [this] {
        // Saving the selection does nothing until a catalogue is attached.
        if (m_module)
            m_ui.guarded([this] { catalogue::SelectionFile::saveCommand(m_ui, *m_module); });
    });
    connect(selection.at(2), &QAction::triggered, this, [this] {
        // changeSelection runs the command only once service lists exist, and attachCatalogue sets
        // m_module before it makes them, so m_module is set whenever this runs.
        changeSelection([this] { catalogue::SelectionFile::loadCommand(m_ui, *m_module); });
    });
}

void THauptFormular::createMenus()
{
    auto* menus = new MainMenus(m_ui, *m_document, *m_recentFiles, menuBar());
    connect(menus, &MainMenus::saveRequested, this, &THauptFormular::save);
    connect(menus, &MainMenus::quitRequested, this, &THauptFormular::quit);
    connect(menus, &MainMenus::catalogueUpdateRequested, this, [this] {
        // Updates need both the settings store and the catalogue, so the command is ignored before
        // setRunContext and attachCatalogue.
        if (!m_settings || !m_module)
            return;
        afterUpdate(updates::ui::UpdateMenu::updateCatalogue(m_ui, *m_settings, *m_module, this));
    });
    connect(menus, &MainMenus::programUpdateRequested, this, [this] {
        if (!m_settings)
            return;
        afterUpdate(updates::ui::UpdateMenu::updateProgram(m_ui, *m_settings, this));
    });
    connect(menus, &MainMenus::optionsRequested, this, [this] {
        if (!m_settings)
            return;
        // The dialog's result is not needed here; OpenSettings has already saved the store when OK
        // was pressed.
        m_ui.guarded([this] { TEinstellungenDialog::OpenSettings(m_ui, *m_settings, this); });
    });
    connect(menus, &MainMenus::tipRequested, this, &THauptFormular::showTipOfTheDay);
    connect(menus, &MainMenus::aboutRequested, this, [this] {
        m_ui.guarded([this] {
            TAboutBox::ShowAbout(
                m_ui, m_settings ? m_settings->settings().catalogueVersion : QString(), this);
        });
    });
    new MenuBarFieldCheck(menuBar(), [this] {
        // The menu bar's check gets what leaveCurrentField returned, or false if the guarded call
        // does not complete.
        bool keptInField = false;
        m_ui.guarded([this, &keptInField] { keptInField = m_sitePage->leaveCurrentField(); });
        return keptInField;
    });
    m_listMenu = new catalogue::ui::ServiceListMenu(this);
}

void THauptFormular::save()
{
    m_ui.guarded([this] {
        // Only page codes 1 (site description) and 3 (selection) have something to save; on other
        // pages Save does nothing.
        if (m_activePageCode == 1)
            m_document->Save();
        else if (m_activePageCode == 3)
            m_document->SaveOnSelectionPage();
    });
}

void THauptFormular::quit()
{
    if (!mayQuit())
        return;
    // The flag tells closeEvent that Beenden has already been asked. It is reset afterwards, so a
    // later close through the window frame asks again.
    m_quitConfirmed = true;
    close();
    m_quitConfirmed = false;
}

bool THauptFormular::mayQuit()
{
    bool mayClose = true;
    // mayClose stays true unless the guarded call to Beenden completes and says otherwise.
    m_ui.guarded([this, &mayClose] { mayClose = m_document->Beenden(); });
    return mayClose;
}

void THauptFormular::attachCatalogue(catalogue::TDataModule1& module)
{
    // m_module is set before the service lists are made, because changeSelection's commands rely
    // on that order.
    m_module = &module;
    m_dates = std::make_unique<catalogue::CatalogueSiteDates>(module, m_ui);
    m_document->setDateStore(m_dates.get());

    // The lists live on the selection, automatic and manual pages, and read the active page code
    // through the getter.
    m_serviceLists = new catalogue::ui::ServiceLists(
        m_ui, module,
        {m_pages->content(SelectionPage), m_pages->content(AutomaticSubmissionPage),
         m_pages->content(ManualSubmissionPage)},
        *m_listMenu, [this] { return m_activePageCode; }, this);
    connect(m_serviceLists, &catalogue::ui::ServiceLists::selectionChanged, this,
            &THauptFormular::RefreshCounts);
    connect(m_serviceLists, &catalogue::ui::ServiceLists::detailsRequested, this,
            [this](int listCode) {
                // m_details is made a few lines below, within this same method.
                m_ui.guarded([this, listCode] { m_details->showFor(*m_module, listCode); });
            });
    m_details = new catalogue::ui::DetailsWindow(m_ui, this);
    // The details window reads the description through openSite, so it sees unsaved edits on the
    // site page.
    m_details->setSiteSource(openSite());
    // Made once and reused: every start refreshes its values.
    m_assistant = new tools::ui::TFormManuellHilfe(m_ui, module, this);
    // Shows the counts in the frame captions for the first time.
    m_serviceLists->showFrameCaptions();
}

QToolBar* THauptFormular::toolBar(Page page) const
{
    return m_pages->toolBar(page);
}

QTabWidget* THauptFormular::pageControl() const
{
    return m_pages;
}

QMenu* THauptFormular::listContextMenu() const
{
    return m_listMenu;
}

int THauptFormular::FocusedListCode() const
{
    // 0 before a catalogue is attached.
    return m_serviceLists ? m_serviceLists->focusedListCode() : 0;
}

CatalogueListPanel* THauptFormular::listPanel(int listCode) const
{
    return m_serviceLists ? m_serviceLists->panel(listCode) : nullptr;
}

void THauptFormular::setStatus(const QString& text, bool alarm)
{
    m_status->showText(text, alarm);
}

void THauptFormular::setStatusAlarm(bool alarm)
{
    m_status->setAlarm(alarm);
}

QString THauptFormular::statusText() const
{
    return m_status->text();
}

bool THauptFormular::statusAlarm() const
{
    return m_status->alarm();
}

void THauptFormular::pageHidden(int pageCode)
{
    // Leaving the site page copies its fields into the document record; leaving the meta tag page
    // notifies that page.
    if (pageCode - 1 == SiteDescriptionPage)
        m_document->ToRecord();
    else if (pageCode - 1 == MetaTagPage)
        m_metaTags->pageHidden();
}

void THauptFormular::pageShown(int pageCode)
{
    // Set first, so everything below, and later calls to save and openSite, see the new page.
    m_activePageCode = pageCode;
    switch (Page(pageCode - 1)) {
    case SiteDescriptionPage:
        setStatus(tr("Füllen Sie bitte alle Felder im Formular aus."));
        break;
    case MetaTagPage:
        setStatus(tools::MetaTagGenerator::statusPageShown());
        m_metaTags->pageShown();
        break;
    case SelectionPage:
    case AutomaticSubmissionPage:
    case ManualSubmissionPage: {
        // The list pages show nothing more until a catalogue is attached.
        if (!m_serviceLists)
            break;
        RefreshCounts();
        RefreshSearchFields();
        m_serviceLists->resetColumnWidths(m_pages->content(pageCode - 1));
        // This entries text replaces the services text that RefreshCounts has just shown.
        setStatus(CatalogueLists::totalEntriesText(m_module->counters()));
        break;
    }
    case StatusPage: {
        // The report buttons are found by the object names createStatusPage gave them, and they
        // are enabled only when reportsEnabled allows it.
        const bool results =
            reports::StatusPage::reportsEnabled(ErfolgreichListe, FehlgeschlagenListe);
        for (QAction* action : toolBar(StatusPage)->actions())
            if (action->objectName() == QLatin1String("BtnStandardBericht") ||
                action->objectName() == QLatin1String("BtnRTFBericht"))
                action->setEnabled(results);
        setStatus(reports::StatusPage::statusText());
        break;
    }
    // PageCount is not a page; it is listed so the switch covers the whole enum.
    case PageCount:
        break;
    }
}

void THauptFormular::RefreshCounts()
{
    if (!m_serviceLists)
        return;
    m_serviceLists->showFrameCaptions();
    setStatus(CatalogueLists::totalServicesText(m_module->counters()));
}

void THauptFormular::RefreshSearchFields()
{
    if (m_serviceLists)
        m_serviceLists->refreshSearchFields();
}

void THauptFormular::createStatusPage()
{
    using reports::StatusPage;
    // Positions 0 and 1 on the status toolbar are the standard and RTF reports.
    const QList<QAction*> buttons = toolBar(THauptFormular::StatusPage)->actions();
    buttons.at(0)->setObjectName(QStringLiteral("BtnStandardBericht"));
    buttons.at(1)->setObjectName(QStringLiteral("BtnRTFBericht"));
    buttons.at(0)->setToolTip(tr("Hier klicken, um Standardbericht zu erzeugen"));
    connect(buttons.at(0), &QAction::triggered, this, [this] {
        m_ui.guarded([this] {
            // The standard report is given the site address and date of the last run that sent
            // something.
            reports::ui::TStandardBerichtForm::execute(m_ui, m_statusPanel->successRows(),
                                                       m_statusPanel->failureRows(), this,
                                                       {m_runAddress, m_runDate});
        });
    });
    connect(buttons.at(1), &QAction::triggered, this, [this] {
        // A fresh window for every click: the report is built anew from the lists as they
        // are now.
        m_ui.guarded([this] {
            // A true result counts as a kept report, so the next run may overwrite it without
            // asking, until a run sends something again.
            if (reports::ui::TStatusBerichtFormular::showReport(
                    m_ui, reportGenerator(), m_programDirectory, m_startArgument, this))
                m_reportKept = true;
        });
    });

    m_statusPanel =
        new reports::ui::StatusPagePanel(m_ui, m_pages->content(THauptFormular::StatusPage));
    m_pages->content(THauptFormular::StatusPage)->layout()->addWidget(m_statusPanel);
}

void THauptFormular::afterUpdate(updates::UpdateOutcome outcome)
{
    switch (outcome) {
    case updates::UpdateOutcome::Nothing:
        break;
    case updates::UpdateOutcome::RefreshCatalogue:
        // The module has read the new catalogue; the window shows it with its counts.
        RefreshCounts();
        RefreshSearchFields();
        if (m_serviceLists)
            m_serviceLists->updateLinkBar();
        break;
    case updates::UpdateOutcome::EndProgram:
        // As "Beenden": unsaved site data is offered for saving first, and the user may
        // still stay; the package installer runs on its own meanwhile.
        quit();
        break;
    }
}

void THauptFormular::showTipOfTheDay()
{
    if (!m_settings)
        return;
    // The tips file is found under the program directory set by setRunContext.
    TTipDesTages(base::ProgramPaths(m_programDirectory).tipsFile())
        .Execute(m_ui, m_settings->settings().showTips, this);
}

bool THauptFormular::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate && m_tipOnFirstActivation) {
        // The flag is cleared on the first activation even when tips are off, so later activations
        // never show the tip.
        m_tipOnFirstActivation = false;
        // After the activation has been handled: the tip window takes the activation over.
        if (m_settings && m_settings->settings().showTips)
            QTimer::singleShot(0, this, &THauptFormular::showTipOfTheDay);
    }
    return QMainWindow::event(event);
}

void THauptFormular::createMetaTagPage()
{
    m_metaTags = new tools::ui::MetaTagPage(m_ui, m_pages->content(MetaTagPage));
    m_pages->content(MetaTagPage)->layout()->addWidget(m_metaTags);
    m_metaTags->attachToolBar(toolBar(MetaTagPage)->actions());
    connect(m_metaTags, &tools::ui::MetaTagPage::statusText, this,
            [this](const QString& text) { setStatus(text); });
    connect(m_metaTags, &tools::ui::MetaTagPage::sitePagesWanted, this,
            &THauptFormular::showSitePages);
    connect(m_metaTags, &tools::ui::MetaTagPage::siteDataWanted, this, [this] {
        // The record holds what was last taken over from the site page; the two lists are
        // read as they stand.
        const auto* category = m_sitePage->findChild<QComboBox*>(QStringLiteral("CategoryCombo"));
        const auto* webtype = m_sitePage->findChild<QComboBox*>(QStringLiteral("webtypeCombo"));
        m_ui.guarded([&] {
            m_metaTags->importSiteData(m_document->record(),
                                       category ? category->currentText() : QString(),
                                       webtype ? webtype->currentText() : QString());
        });
    });
}

void THauptFormular::startAssistant()
{
    // The assistant needs the catalogue and exists only after attachCatalogue.
    if (!m_module || !m_assistant)
        return;
    m_ui.guarded([this] {
        using Start = tools::ManualAssistant::Start;
        const Start start = tools::ManualAssistant::checkStart(
            m_ui, [this] { return m_sitePage->RequiredFieldCheck(); }, m_module->counters());
        // ToSitePage switches pages; any other answer that is not Go stops here without further
        // action.
        if (start == Start::ToSitePage) {
            m_pages->setCurrentIndex(SiteDescriptionPage);
            return;
        }
        if (start != Start::Go)
            return;
        site::SiteRecord values;
        // The values come straight from the page, not the record, so edits made since the page was
        // last left count.
        m_sitePage->readInto(values);
        m_assistant->run(values, this);
        m_pages->setCurrentIndex(ManualSubmissionPage);
    });
}

void THauptFormular::checkUrl()
{
    const auto* address = m_sitePage->findChild<QLineEdit*>(QStringLiteral("URLEdit"));
    if (!address)
        return;
    m_ui.guarded([this, address] { tools::ui::Tpingform::checkUrl(m_ui, address->text(), this); });
}

void THauptFormular::showResults(const std::vector<submit::ResultRow>& successRows,
                                 const std::vector<submit::ResultRow>& failureRows)
{
    m_statusPanel->showResults(successRows, failureRows);
}

void THauptFormular::setRunContext(base::SettingsStore* settings, const QString& programDirectory,
                                   const QString& answerDirectory)
{
    m_settings = settings;
    m_programDirectory = programDirectory;
    m_answerDirectory = answerDirectory;
    m_statusPanel->setAnswerDirectory(answerDirectory);
    m_metaTags->setProgramDirectory(programDirectory);
}

reports::ui::TStatusBerichtFormular::ReportGenerator THauptFormular::reportGenerator()
{
    return [this](QTextDocument& document) {
        return reports::StatusReport::generate(m_ui, document, ErfolgreichListe,
                                               FehlgeschlagenListe, m_document->record(),
                                               &QDate::currentDate);
    };
}

bool THauptFormular::submissionMayStart(submit::SubmissionRun& run, bool overwriteReport)
{
    bool started = false;
    m_ui.guarded([&] {
        using Start = submit::SubmissionRun::Start;
        // The address as the user sees it: the record follows the page only when it is left.
        const QString siteAddress = openSite()()->URLEdit;
        // A report the user saved or printed since the last run is no longer at risk.
        const Start start = run.checkStart([this] { return m_sitePage->RequiredFieldCheck(); },
                                           siteAddress, overwriteReport || m_reportKept);
        // Each refusal takes the user to where it can be put right: the selection, the manual page
        // or the URL field.
        if (start == Start::NothingSelected)
            m_pages->setCurrentIndex(SelectionPage);
        else if (start == Start::NothingAutomatic)
            m_pages->setCurrentIndex(ManualSubmissionPage);
        else if (start == Start::AddressInvalid)
            m_sitePage->focusField(site::FieldGuidance::UrlTag);
        started = start == Start::Go;
    });
    return started;
}

void THauptFormular::SubmitBtnClick()
{
    if (!m_module)
        return;
    // A new session for every click, built on the lists and the current settings store.
    submit::SubmissionSession session(m_ui, *m_module, ErfolgreichListe, FehlgeschlagenListe,
                                      m_settings);
    submit::SubmissionRun& run = session.run();
    if (!submissionMayStart(run, session.settings().overwriteReport))
        return;

    // The lists are emptied by the preparation; the views follow at once.
    showResults({}, {});
    int prepared = 0;
    const bool preparedWell =
        m_ui.guarded([&] { prepared = session.prepare(m_document->record(), m_answerDirectory); });
    // A preparation that did not complete or prepared nothing ends here. The IndexNow stop text is
    // shown only if the preparation completed.
    if (!preparedWell || prepared == 0) {
        RefreshCounts();
        if (preparedWell && !run.indexNowStopText().isEmpty())
            m_ui.warning(run.indexNowStopText());
        return;
    }
    run.announceConnection();
    // repaint paints at once, so the announced connection is visible before the modal thread
    // window blocks.
    repaint();
    m_ui.guarded([&] {
        submit::ui::TThreadForm::execute(m_ui, session.list(), ErfolgreichListe,
                                         FehlgeschlagenListe, session.schedulerSettings(), this);
    });

    // Whatever the window ended with, the outcome is filed and the lists shown anew. The
    // ledger belongs to the site file: the answers make the description unsaved, as the new
    // dates do in the user's eyes.
    if (session.fileOutcome(m_document->record()).ledgerChanged)
        m_document->setSiteModified(true);
    // Only a run that sent something resets the kept report and records the date and address used
    // by the standard report; otherwise the previous ones stay.
    if (run.somethingSent()) {
        m_reportKept = false;
        m_runDate = QDate::currentDate();
        m_runAddress = m_document->record().URLEdit;
    }
    showResults(run.successRows(), run.failureRows());
    RefreshCounts();
    // Switching to the status page runs pageShown, which enables or disables the report buttons.
    m_pages->setCurrentIndex(StatusPage);
    if (const QString stop = run.indexNowStopText(); !stop.isEmpty())
        m_ui.warning(stop);
}

void THauptFormular::VorschauBtnClick()
{
    if (!m_module)
        return;
    // The run's own checks, but not its question about an unsaved report: a preview empties
    // no result list. The session only checks and previews here; the lists stay as they are.
    submit::SubmissionSession session(m_ui, *m_module, ErfolgreichListe, FehlgeschlagenListe,
                                      m_settings);
    // Passing true as the overwrite flag skips the unsaved-report question, as the comment above
    // explains.
    if (!submissionMayStart(session.run(), true))
        return;

    submit::RunPreview preview;
    const bool prepared =
        m_ui.guarded([&] { preview = session.preview(m_document->record(), m_answerDirectory); });
    // Counts are refreshed whether or not the preview was prepared.
    RefreshCounts();
    if (!prepared)
        return;
    if (submit::ui::TVorschauForm::execute(preview, this))
        SubmitBtnClick();
}

void THauptFormular::IndexNowBtnClick()
{
    // Before setRunContext the default settings are used.
    const base::Settings settings =
        m_settings ? m_settings->settings() : base::Settings::defaults();
    m_ui.guarded([&] {
        submit::ui::TIndexNowForm::execute(m_ui, *m_document,
                                           submit::ConnectionSettings::from(settings), this);
    });
}

void THauptFormular::showSitePages()
{
    const base::Settings settings =
        m_settings ? m_settings->settings() : base::Settings::defaults();
    m_ui.guarded([&] {
        // Made once and kept: the last crawl of a site not yet saved lives only here.
        if (!m_sitePages) {
            m_sitePages = new pages::ui::SitePagesWindow(m_ui, *m_document, this);
            connect(m_sitePages, &pages::ui::SitePagesWindow::metaValuesWanted, this,
                    &THauptFormular::takePageValues);
        }
        // Called for its effect: if the site page is showing, the record catches up with it before
        // the crawl window reads the document.
        openSite()();
        m_sitePages->prepare(submit::ConnectionSettings::from(settings));
        m_sitePages->exec();
    });
}

void THauptFormular::takePageValues(const pages::PageRecord& page)
{
    // The robots meta value is split into separate noindex and nofollow flags for the meta tag
    // page.
    m_metaTags->takePageValues({page.title, page.description, page.keywords,
                                pages::RobotsDirectives::noindex(page.robotsMeta),
                                pages::RobotsDirectives::nofollow(page.robotsMeta)});
    m_pages->setCurrentIndex(MetaTagPage);
}

std::function<const site::SiteRecord*()> THauptFormular::openSite()
{
    // The description as the user sees it: the record follows the page only when the page
    // is left, and the page may be the one showing.
    return [this]() -> const site::SiteRecord* {
        // Page code 1 is the site description page.
        if (m_activePageCode == 1)
            m_document->ToRecord();
        return &m_document->record();
    };
}

void THauptFormular::openFilter()
{
    if (!m_module)
        return;
    changeSelection([this] {
        // m_filterCriteria is a member, so the filter box starts from the criteria of its last
        // use.
        catalogue::ui::TFilterBox::execute(m_ui, *m_module, m_filterCriteria, m_settingsFile, this,
                                           openSite());
    });
}

void THauptFormular::closeEvent(QCloseEvent* event)
{
    // The window's frame ends the program as "Beenden" does, and loses as much: it asks the
    // same question, unless "Beenden" has just asked it.
    if (!m_quitConfirmed && !mayQuit()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
    // closed is emitted only when the close was accepted.
    if (event->isAccepted())
        emit closed();
}

void THauptFormular::bringToFront()
{
    if (isMinimized()) {
        // A minimised window is only restored, not raised.
        showNormal();
        return;
    }
    QWidget* popup = QApplication::activeModalWidget();
    // A visible, enabled modal dialog is raised instead of the window, so the user sees the window
    // that takes input.
    QWidget* target =
        popup && popup != this && popup->isVisible() && popup->isEnabled() ? popup : this;
    target->raise();
    target->activateWindow();
}

void THauptFormular::openStartFile(const QString& path)
{
    if (path.isEmpty())
        return;
    switch (StartFiles::kindOf(path)) {
    case StartFiles::Kind::SiteInfo:
        m_ui.guarded([this, &path] { m_document->OpenFile(path); });
        break;
    case StartFiles::Kind::Selection:
        changeSelection(
            [this, &path] { catalogue::SelectionFile::loadFileCommand(m_ui, *m_module, path); });
        break;
    case StartFiles::Kind::Other:
        // Files of any other kind are kept as the start argument, which the RTF report receives.
        m_startArgument = path;
        break;
    }
}

void THauptFormular::handOverFile(const QString& path)
{
    m_handedOver->handOver(path);
}

QStringList THauptFormular::handedOverFiles() const
{
    return m_handedOver->waiting();
}

} // namespace pelvaro::app::ui
