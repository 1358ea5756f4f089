/*
 * A dialog that runs a crawl of the current site and shows the pages found, a filtered table on
 * the left, the chosen page's details on the right. A CrawlJob does the crawling; its progress and
 * finished signals drive the progress bar and, at the end, showPages, which replaces the page list
 * and rebuilds summary, problem list and table. prepare is called when the dialog is shown and
 * reloads the cached pages only when the site has changed since they were last shown, and not
 * while a crawl runs. Pages can be saved as a sitemap or CSV, or handed out through
 * metaValuesWanted.
 */
#include "pages/ui/SitePagesWindow.h"

#include "base/AtomicFile.h"
#include "base/UiServices.h"
#include "pages/CrawlCache.h"
#include "pages/CrawlJob.h"
#include "pages/PageAudit.h"
#include "pages/PageListWriter.h"
#include "pages/SitemapWriter.h"
#include "site/SiteDocument.h"
#include "site/SiteRecord.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTableView>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace pelvaro::pages::ui {

// The pages the filter keeps, a row each.
class PageTableModel : public QAbstractTableModel
{
public:
    // Column order is also the order of the table's columns; ColumnCount must stay last.
    enum Column
    {
        AddressColumn,
        StatusColumn,
        ChangedColumn,
        TitleColumn,
        ProblemsColumn,
        ColumnCount
    };

    explicit PageTableModel(QObject* parent) : QAbstractTableModel(parent) {}

    // The pages the filter keeps; none while `pages` is null.
    void show(const QList<PageRecord>* pages, const PageOverview::Filter& filter)
    {
        // Resetting the model tells the view that every row and index may have changed.
        beginResetModel();
        // The model keeps only a pointer to the window's page list, which must outlive it or be
        // replaced by calling show again.
        m_pages = pages;
        // The first page's address is the base shortAddress shortens the other addresses against.
        m_start = pages && !pages->isEmpty() ? pages->front().url : QString();
        m_rows.clear();
        // m_rows holds indices into the full list, so row 3 may be page 17.
        for (qsizetype i = 0; pages && i < pages->size(); ++i)
            if (filter.keeps(pages->at(i)))
                m_rows.append(i);
        endResetModel();
    }

    const PageRecord* page(int row) const
    {
        // Any row outside the shown rows gives null, which data and the window treat as no page.
        return row >= 0 && row < m_rows.size() ? &m_pages->at(m_rows.at(row)) : nullptr;
    }

    // A linear search over the shown rows; -1 when the filter dropped the page or it was never
    // crawled.
    int rowOf(const QString& url) const
    {
        for (int row = 0; row < m_rows.size(); ++row)
            if (m_pages->at(m_rows.at(row)).url == url)
                return row;
        return -1;
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        // A flat table: only the invisible root has rows.
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : ColumnCount;
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        const PageRecord* shown = page(index.row());
        if (!shown)
            return {};
        // The whole address for tests and tool tips; the list shows the path.
        if (role == Qt::UserRole || (role == Qt::ToolTipRole && index.column() == AddressColumn))
            return shown->url;
        if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
            return {};
        switch (index.column()) {
        case AddressColumn:
            return PageOverview::shortAddress(shown->url, m_start);
        case StatusColumn:
            // A page kept out by robots.txt shows as blocked regardless of its status number.
            if (shown->disallowed)
                return tr("gesperrt");
            // Status 0 marks a page that got no answer.
            return shown->status == 0 ? tr("keine Antwort") : QString::number(shown->status);
        case ChangedColumn:
            return shown->changed ? tr("geändert") : QString();
        case TitleColumn:
            return shown->title;
        case ProblemsColumn: {
            QStringList labels;
            for (const QString& id : shown->problemIds())
                labels << PageAudit::label(id);
            return labels.join(QStringLiteral(", "));
        }
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        switch (section) {
        case AddressColumn:
            return tr("Adresse");
        case StatusColumn:
            return tr("Status");
        case ChangedColumn:
            return tr("Änderung");
        case TitleColumn:
            return tr("Titel");
        case ProblemsColumn:
            return tr("Probleme");
        default:
            return {};
        }
    }

private:
    const QList<PageRecord>* m_pages = nullptr;
    QString m_start;
    QList<qsizetype> m_rows;
};

namespace {

// What the filter list offers: the whole list, the two quick filters and each problem.
void fillFilter(QComboBox& filter)
{
    using Kind = PageOverview::Filter::Kind;
    // The quick filters store their kind as an int, problem filters their identifier as a string;
    // showFiltered tells them apart by that type.
    filter.addItem(QObject::tr("alle Seiten"), QVariant::fromValue(int(Kind::All)));
    filter.addItem(QObject::tr("nur Probleme"), QVariant::fromValue(int(Kind::Problems)));
    filter.addItem(QObject::tr("nur geänderte"), QVariant::fromValue(int(Kind::Changed)));
    for (const QString& id : PageAudit::identifiers())
        filter.addItem(QObject::tr("nur \"%1\"").arg(PageAudit::label(id)), id);
}

// An empty value shows as a dash; newlines become line breaks after escaping so the text cannot
// inject markup.
QString htmlText(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("–")
                          : text.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br>"));
}

} // namespace

SitePagesWindow::SitePagesWindow(base::UiServices& ui, site::SiteDocument& document,
                                 QWidget* parent)
    : QDialog(parent), m_ui(ui), m_document(document), m_job(new CrawlJob(this))
{
    setObjectName(QStringLiteral("SitePagesWindow"));
    setWindowTitle(tr("Seiten der Site"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    resize(960, 660);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(createListSide());
    splitter->addWidget(createDetailsSide());
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    splitter->setSizes({590, 370});

    m_noteText = new QLabel(this);
    m_noteText->setObjectName(QStringLiteral("NotesLabel"));
    m_noteText->setWordWrap(true);
    m_noteText->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(createCrawlRow());
    layout->addWidget(splitter, 1);
    layout->addWidget(m_noteText);
    layout->addLayout(createButtonRow());

    connect(m_job, &CrawlJob::progressed, this, &SitePagesWindow::showProgress);
    connect(m_job, &CrawlJob::finished, this, &SitePagesWindow::crawlEnded);
    // Sets the buttons' starting state before any page list exists.
    setCrawling(false);
    // Starts with an empty table, summary and note until prepare or a crawl provides pages.
    showPages({}, {});
}

SitePagesWindow::~SitePagesWindow() = default;

QLayout* SitePagesWindow::createCrawlRow()
{
    m_start = new QPushButton(tr("&Prüfung starten"), this);
    m_start->setObjectName(QStringLiteral("StartButton"));
    m_start->setDefault(true);
    m_stop = new QPushButton(tr("Anhal&ten"), this);
    m_stop->setObjectName(QStringLiteral("StopButton"));
    auto* limit = new QLabel(tr("&Höchstens"), this);
    m_maxPages = new QSpinBox(this);
    m_maxPages->setObjectName(QStringLiteral("MaxPagesSpin"));
    // The spin box bounds match CrawlSettings, so the crawl is never asked for more pages than it
    // accepts.
    m_maxPages->setRange(1, CrawlSettings::MostPages);
    m_maxPages->setValue(CrawlSettings::DefaultMaxPages);
    m_maxPages->setSuffix(tr(" Seiten"));
    limit->setBuddy(m_maxPages);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("CrawlProgressBar"));
    m_progress->setTextVisible(false);
    m_progressText = new QLabel(this);
    m_progressText->setObjectName(QStringLiteral("ProgressLabel"));

    auto* progress = new QVBoxLayout;
    progress->addWidget(m_progress);
    progress->addWidget(m_progressText);
    auto* row = new QHBoxLayout;
    row->addWidget(m_start);
    row->addWidget(m_stop);
    row->addSpacing(12);
    row->addWidget(limit);
    row->addWidget(m_maxPages);
    row->addSpacing(12);
    row->addLayout(progress, 1);
    connect(m_start, &QPushButton::clicked, this, &SitePagesWindow::startCrawl);
    connect(m_stop, &QPushButton::clicked, this, &SitePagesWindow::stopCrawl);
    return row;
}

QWidget* SitePagesWindow::createListSide()
{
    auto* side = new QWidget(this);
    auto* filterLabel = new QLabel(tr("&Zeigen:"), side);
    m_filter = new QComboBox(side);
    m_filter->setObjectName(QStringLiteral("FilterCombo"));
    fillFilter(*m_filter);
    filterLabel->setBuddy(m_filter);

    m_model = new PageTableModel(this);
    m_list = new QTableView(side);
    m_list->setObjectName(QStringLiteral("PageList"));
    m_list->setModel(m_model);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setWordWrap(false);
    m_list->verticalHeader()->hide();
    // Rows a little taller than one line of text, since word wrap is off.
    m_list->verticalHeader()->setDefaultSectionSize(m_list->fontMetrics().height() + 6);
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->setColumnWidth(PageTableModel::AddressColumn, 190);
    m_list->setColumnWidth(PageTableModel::StatusColumn, 60);
    m_list->setColumnWidth(PageTableModel::ChangedColumn, 70);
    m_list->setColumnWidth(PageTableModel::TitleColumn, 140);

    m_summary = new QLabel(side);
    m_summary->setObjectName(QStringLiteral("SummaryLabel"));
    m_summary->setWordWrap(true);
    m_problems = new QListWidget(side);
    m_problems->setObjectName(QStringLiteral("ProblemList"));
    m_problems->setToolTip(tr("Ein Klick zeigt nur die Seiten mit diesem Problem"));
    // The kinds found side by side, four to a column.
    m_problems->setFlow(QListView::TopToBottom);
    m_problems->setWrapping(true);
    m_problems->setResizeMode(QListView::Adjust);
    m_problems->setSpacing(1);
    // Tall enough for four items, which with top-to-bottom flow and wrapping makes columns of
    // four.
    m_problems->setFixedHeight(m_problems->fontMetrics().height() * 4 + 24);

    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(m_filter, 1);
    auto* layout = new QVBoxLayout(side);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(filterRow);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_summary);
    layout->addWidget(m_problems);

    // Changing the filter rebuilds the table and keeps the chosen page when it is still shown.
    connect(m_filter, &QComboBox::currentIndexChanged, this, &SitePagesWindow::applyFilter);
    connect(m_list->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &SitePagesWindow::showDetails);
    // A double click does the same as the Meta-Tags button.
    connect(m_list, &QTableView::doubleClicked, this, &SitePagesWindow::takeMetaValues);
    connect(m_problems, &QListWidget::itemClicked, this, &SitePagesWindow::problemChosen);
    return side;
}

QWidget* SitePagesWindow::createDetailsSide()
{
    auto* box = new QGroupBox(tr("Die gewählte Seite"), this);
    m_details = new QTextBrowser(box);
    m_details->setObjectName(QStringLiteral("DetailsText"));
    // Links in the details lead to other pages of the list via followLink, not to a browser.
    m_details->setOpenLinks(false);
    m_metaTags = new QPushButton(tr("In Meta-Tags übernehmen"), box);
    m_metaTags->setObjectName(QStringLiteral("MetaTagsButton"));
    m_metaTags->setToolTip(tr("Titel, Beschreibung, Keywords und Robots der Seite auf die Seite "
                              "\"Meta-Tags generieren\" übernehmen"));
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    buttonRow->addWidget(m_metaTags);
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(m_details, 1);
    layout->addLayout(buttonRow);
    connect(m_details, &QTextBrowser::anchorClicked, this, &SitePagesWindow::followLink);
    connect(m_metaTags, &QPushButton::clicked, this, &SitePagesWindow::takeMetaValues);
    return box;
}

QLayout* SitePagesWindow::createButtonRow()
{
    m_sitemap = new QPushButton(tr("Sitemap speichern …"), this);
    m_sitemap->setObjectName(QStringLiteral("SaveSitemapButton"));
    m_csv = new QPushButton(tr("Als CSV speichern …"), this);
    m_csv->setObjectName(QStringLiteral("SaveCsvButton"));
    auto* close = new QPushButton(tr("&Schließen"), this);
    close->setObjectName(QStringLiteral("CloseButton"));
    auto* row = new QHBoxLayout;
    row->addWidget(m_sitemap);
    row->addWidget(m_csv);
    row->addStretch(1);
    row->addWidget(close);
    connect(m_sitemap, &QPushButton::clicked, this, &SitePagesWindow::saveSitemap);
    connect(m_csv, &QPushButton::clicked, this, &SitePagesWindow::saveCsv);
    connect(close, &QPushButton::clicked, this, &SitePagesWindow::reject);
    return row;
}

QString SitePagesWindow::siteKey() const
{
    // File and address together, separated by a newline: renaming the file or changing the address
    // counts as another site.
    return m_document.CurrentSiteFile() + QLatin1Char('\n') + m_document.record().URLEdit;
}

QString SitePagesWindow::cachePath() const
{
    // A site without a file yet has nothing to name its cache by.
    const QString& file = m_document.CurrentSiteFile();
    // An empty path stands for "no cache" to the callers here: prepare then shows nothing and
    // startCrawl passes it on.
    return file == site::SiteDocument::untitled() ? QString() : CrawlCache::pathFor(file);
}

void SitePagesWindow::prepare(const submit::ConnectionSettings& connection)
{
    // The connection is kept even when nothing else changes, so the next crawl uses the latest
    // settings.
    m_connection = connection;
    // A running crawl keeps its view, and the same site is not reloaded from the cache over what
    // is already shown.
    if (crawling() || siteKey() == m_shownFor)
        return;
    m_shownFor = siteKey();
    const QString cache = cachePath();
    showPages(cache.isEmpty() ? QList<PageRecord>() : CrawlCache::load(cache), {});
    // An empty bar with a fixed range, distinct from the busy indicator a 0..0 range shows.
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    const QDateTime last = m_document.record().pageHistory.lastCrawl();
    m_progressText->setText(
        m_pages.isEmpty() ? tr("Die Seiten der Site sind noch nicht geprüft.")
        : last.isValid()  ? tr("Die Seiten der letzten Prüfung vom %1.")
                               .arg(last.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm")))
                         : tr("Die Seiten der letzten Prüfung."));
}

bool SitePagesWindow::crawling() const
{
    return m_job->running();
}

void SitePagesWindow::setCrawling(bool crawling)
{
    m_start->setEnabled(!crawling);
    m_maxPages->setEnabled(!crawling);
    m_stop->setEnabled(crawling);
    const bool pages = !crawling && !m_pages.isEmpty();
    m_sitemap->setEnabled(pages);
    m_csv->setEnabled(pages);
    // Meta values can be taken only from a chosen page and only when no crawl is changing the
    // list.
    m_metaTags->setEnabled(!crawling && selectedPage() != nullptr);
}

void SitePagesWindow::startCrawl()
{
    if (crawling())
        return;
    CrawlSettings settings;
    settings.siteAddress = m_document.record().URLEdit;
    settings.maxPages = m_maxPages->value();
    settings.connection = m_connection;
    // A problem with the settings is shown in the note line and no crawl starts.
    if (const QString problem = settings.problem(); !problem.isEmpty()) {
        m_noteText->setText(problem);
        m_noteText->show();
        return;
    }
    // Marks the site as shown, so a prepare after the crawl does not replace its result with the
    // cache.
    m_shownFor = siteKey();
    // Clears the old pages before the crawl, so nothing stale is shown beside the running
    // progress.
    showPages({}, {});
    m_job->start(settings, m_document.record().pageHistory, cachePath());
    // Until the first page is in, nothing tells how far the crawl has to go.
    m_progress->setRange(0, 0);
    m_progressText->setText(tr("robots.txt, Sitemaps und Startseite werden gelesen …"));
    setCrawling(true);
}

void SitePagesWindow::stopCrawl()
{
    m_job->cancel();
    m_stop->setEnabled(false);
    m_progressText->setText(tr("Die Prüfung wird angehalten …"));
}

void SitePagesWindow::showProgress(const CrawlProgress& progress)
{
    // The total grows as pages are queued; max(1, …) keeps a 0..0 range, which would show the busy
    // indicator again. With 3 done and 7 queued the bar runs 0..10 at 3.
    m_progress->setRange(0, std::max(1, progress.done + progress.queued));
    m_progress->setValue(progress.done);
    m_progressText->setText(PageOverview::progressText(progress));
}

void SitePagesWindow::crawlEnded()
{
    // Takes the job's outcome; a refused crawl leaves history and cache as they were.
    CrawlJob::Outcome outcome = m_job->takeOutcome();
    const CrawlResult& result = outcome.result;
    QStringList notes = result.notes;
    if (result.end != CrawlResult::End::Refused) {
        // The history belongs to the site file: a crawl leaves it unsaved.
        if (!(outcome.history == m_document.record().pageHistory)) {
            m_document.record().pageHistory = std::move(outcome.history);
            m_document.setSiteModified(true);
        }
        if (!outcome.cacheFailure.isEmpty())
            notes << outcome.cacheFailure;
    }
    showEnd(result, notes);
    // Signals the end after the pages are shown and the buttons are enabled again.
    emit crawlFinished();
}

void SitePagesWindow::showCrawl(const CrawlResult& result)
{
    // Shows a result that did not come from this window's job, and marks it as shown for the
    // current site.
    m_shownFor = siteKey();
    showEnd(result, result.notes);
}

void SitePagesWindow::showEnd(const CrawlResult& result, const QStringList& notes)
{
    m_progress->setRange(0, 1);
    // Only a complete crawl shows a full bar; a stopped or refused one shows it empty.
    m_progress->setValue(result.end == CrawlResult::End::Complete ? 1 : 0);
    // The summary below the list tells what was found; here, how the crawl ended.
    m_progressText->setText(
        result.end == CrawlResult::End::Refused ? tr("Die Seiten konnten nicht geprüft werden.")
        : result.end == CrawlResult::End::Cancelled ? tr("Die Prüfung wurde angehalten.")
                                                    : tr("Die Prüfung ist beendet."));
    showPages(result.pages, notes);
    setCrawling(false);
}

void SitePagesWindow::showPages(const QList<PageRecord>& pages, const QStringList& notes)
{
    // The page chosen before stays chosen when the new crawl has it too.
    const QString chosen = selectedPage() ? selectedPage()->url : QString();
    // Detaches the model before m_pages is replaced, so it never reads the list while it changes.
    m_model->show(nullptr, {});
    m_pages = pages;
    m_notes = notes;
    // Which pages link to each page, looked up by address for the details.
    m_linkedFrom = PageOverview::linkedFrom(m_pages);
    m_noteText->setText(m_notes.join(QLatin1Char('\n')));
    m_noteText->setVisible(!m_notes.isEmpty());
    showSummary();
    showFiltered(chosen);
}

void SitePagesWindow::showSummary()
{
    m_problems->clear();
    if (m_pages.isEmpty()) {
        m_summary->clear();
        m_problems->hide();
        return;
    }
    // The summary works on a crawl result, so the pages are wrapped in one.
    CrawlResult shown;
    shown.pages = m_pages;
    const QList<std::pair<QString, int>> counts = PageOverview::problemCounts(m_pages);
    m_summary->setText(Crawler::summary(shown));
    for (const auto& [id, count] : counts) {
        auto* item = new QListWidgetItem(PageOverview::problemLine(id, count), m_problems);
        // The problem identifier lets problemChosen find the matching filter entry.
        item->setData(Qt::UserRole, id);
    }
    m_problems->setVisible(!counts.isEmpty());
}

void SitePagesWindow::applyFilter()
{
    showFiltered(selectedPage() ? selectedPage()->url : QString());
}

void SitePagesWindow::showFiltered(const QString& before)
{
    PageOverview::Filter filter;
    const QVariant chosen = m_filter->currentData();
    // A string is a problem identifier from fillFilter; anything else is a quick filter's int
    // kind.
    if (chosen.typeId() == QMetaType::QString) {
        filter.kind = PageOverview::Filter::Kind::Problem;
        filter.problemId = chosen.toString();
    } else {
        filter.kind = PageOverview::Filter::Kind(chosen.toInt());
    }
    m_model->show(&m_pages, filter);
    const int row = m_model->rowOf(before);
    // When the earlier page is not shown, the first row is chosen; with no rows the index is
    // invalid and nothing is selected.
    m_list->setCurrentIndex(m_model->index(row < 0 ? 0 : row, 0));
    showDetails();
}

const PageRecord* SitePagesWindow::selectedPage() const
{
    // Also called before the list exists, during construction.
    if (!m_list || !m_list->currentIndex().isValid())
        return nullptr;
    return m_model->page(m_list->currentIndex().row());
}

void SitePagesWindow::showDetails()
{
    const PageRecord* page = selectedPage();
    m_metaTags->setEnabled(page && !crawling());
    if (!page) {
        m_details->setHtml(QString());
        return;
    }
    QString html = QStringLiteral("<table cellspacing=\"2\" cellpadding=\"2\">");
    // Each label and value from PageOverview becomes one table row.
    for (const auto& [label, value] : PageOverview::details(*page, m_linkedFrom.value(page->url))) {
        QString shown = htmlText(value);
        // The pages linking here lead to their own details.
        if (label == QLatin1String(PageOverview::LinkedFromLabel) && !value.isEmpty()) {
            QStringList links;
            for (const QString& from : value.split(QLatin1Char('\n')))
                links << QStringLiteral("<a href=\"%1\">%2</a>")
                             .arg(from.toHtmlEscaped(), from.toHtmlEscaped());
            shown = links.join(QLatin1String("<br>"));
        }
        html += QStringLiteral("<tr><td valign=\"top\"><b>%1:</b></td><td>%2</td></tr>")
                    .arg(label.toHtmlEscaped(), shown);
    }
    m_details->setHtml(html + QStringLiteral("</table>"));
}

void SitePagesWindow::followLink(const QUrl& link)
{
    const QString url = link.toString();
    // A page the filter hides is made reachable by switching to the first filter entry, "all
    // pages", which rebuilds the table through applyFilter.
    if (m_model->rowOf(url) < 0)
        m_filter->setCurrentIndex(0);
    // Looked up again, as the table may have changed; an address not crawled at all changes
    // nothing.
    const int row = m_model->rowOf(url);
    if (row >= 0)
        m_list->setCurrentIndex(m_model->index(row, 0));
}

void SitePagesWindow::problemChosen(QListWidgetItem* item)
{
    // The item carries the same identifier the problem's filter entry stores, so findData finds
    // that entry.
    const int at = m_filter->findData(item->data(Qt::UserRole));
    if (at >= 0)
        m_filter->setCurrentIndex(at);
}

void SitePagesWindow::takeMetaValues()
{
    const PageRecord* page = selectedPage();
    if (!page || crawling())
        return;
    emit metaValuesWanted(*page);
    // Closes the dialog after the page has been handed out.
    accept();
}

bool SitePagesWindow::writeFile(const QString& title, const QString& filter, const QString& suffix,
                                const QByteArray& bytes, const QString& done)
{
    base::FileDialogRequest request;
    request.title = title;
    request.filter = filter;
    request.defaultSuffix = suffix;
    const QString& file = m_document.CurrentSiteFile();
    // An untitled site gives no directory, so the dialog picks its own.
    if (file != site::SiteDocument::untitled())
        request.directory = QFileInfo(file).absolutePath();
    const std::optional<QString> path = m_ui.getSaveFileName(request);
    if (!path)
        return false;
    // An empty message from AtomicFile::write means success; otherwise the file is reported as not
    // written.
    if (const QString failure = base::AtomicFile::write(*path, bytes); !failure.isEmpty()) {
        m_ui.error(tr("Die Datei %1 kann nicht geschrieben werden: %2").arg(*path, failure));
        return false;
    }
    // The done text must still hold a placeholder for the path: "… %1 Adressen … %2" has %1 filled
    // by the caller, so the path fills %2.
    m_noteText->setText(done.arg(*path));
    m_noteText->show();
    return true;
}

void SitePagesWindow::saveSitemap()
{
    const SitemapWriter::Result sitemap = SitemapWriter::write(m_pages);
    // Limit notes are shown only after the file has been saved, and only when some pages were left
    // out.
    if (writeFile(tr("Sitemap speichern"), tr("Sitemaps (*.xml);;Alle Dateien (*)"),
                  QStringLiteral("xml"), sitemap.xml,
                  tr("Die Sitemap mit %1 Adressen ist gespeichert: %2").arg(sitemap.written)) &&
        !sitemap.notes.isEmpty())
        m_ui.warning(sitemap.notes.join(QLatin1Char('\n')));
}

void SitePagesWindow::saveCsv()
{
    // The count is of all pages found, not of the filtered rows.
    writeFile(tr("Seitenliste als CSV speichern"), tr("CSV-Dateien (*.csv);;Alle Dateien (*)"),
              QStringLiteral("csv"), PageListWriter::csv(m_pages),
              tr("Die Liste der %1 Seiten ist gespeichert: %2").arg(m_pages.size()));
}

void SitePagesWindow::done(int result)
{
    // Closing stops the crawl; what it found so far is kept as after a stop.
    if (crawling())
        m_job->stopAndWait();
    QDialog::done(result);
}

} // namespace pelvaro::pages::ui
