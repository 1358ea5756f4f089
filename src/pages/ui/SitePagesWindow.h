#pragma once

#include "pages/Crawler.h"
#include "pages/PageOverview.h"
#include "pages/PageRecord.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableView;
class QTextBrowser;
class QUrl;

namespace pelvaro::base {
class UiServices;
}
namespace pelvaro::site {
class SiteDocument;
}

namespace pelvaro::pages {
class CrawlJob;
}

namespace pelvaro::pages::ui {

class PageTableModel;

// "Seiten der Site": crawls the open site's own pages and shows what it found, the page
// list with its filter, the chosen page's details, a line per kind of problem and why the
// crawl ended; from here the sitemap and the page list are saved and a page's META values go
// to the meta-tag page. It shows the site's last crawl when it opens. The crawl runs on a
// thread of its own; closing the window stops it.
class SitePagesWindow : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SitePagesWindow)

public:
    SitePagesWindow(base::UiServices& ui, site::SiteDocument& document, QWidget* parent = nullptr);
    ~SitePagesWindow() override;

    // Before each showing: the connection the next crawl goes over; the window shows the
    // open site's last crawl, as this program run or the cache kept it.
    void prepare(const submit::ConnectionSettings& connection);

    void startCrawl();
    void stopCrawl();
    // Shows a crawl made elsewhere as if it had just ended here, for the program's pictures.
    void showCrawl(const CrawlResult& result);
    bool crawling() const;
    const QList<PageRecord>& pages() const { return m_pages; }

    void done(int result) override;

signals:
    // A crawl has ended and its pages are shown.
    void crawlFinished();
    // "In Meta-Tags übernehmen": the page whose META values the meta-tag page takes.
    void metaValuesWanted(const pelvaro::pages::PageRecord& page);

private:
    QWidget* createListSide();
    QWidget* createDetailsSide();
    QLayout* createCrawlRow();
    QLayout* createButtonRow();
    void showProgress(const CrawlProgress& progress);
    void crawlEnded();
    void showEnd(const CrawlResult& result, const QStringList& notes);
    void setCrawling(bool crawling);
    void showPages(const QList<PageRecord>& pages, const QStringList& notes);
    void showSummary();
    void applyFilter();
    // The list under the chosen filter, with the page of this address chosen when it is in.
    void showFiltered(const QString& chosen);
    void showDetails();
    void followLink(const QUrl& link);
    void problemChosen(QListWidgetItem* item);
    const PageRecord* selectedPage() const;
    void takeMetaValues();
    void saveSitemap();
    void saveCsv();
    bool writeFile(const QString& title, const QString& filter, const QString& suffix,
                   const QByteArray& bytes, const QString& done);
    // The site file and address the shown pages belong to.
    QString siteKey() const;
    QString cachePath() const;

    base::UiServices& m_ui;
    site::SiteDocument& m_document;
    submit::ConnectionSettings m_connection;
    CrawlJob* m_job = nullptr;
    QList<PageRecord> m_pages;
    QHash<QString, QStringList> m_linkedFrom;
    QStringList m_notes;
    QString m_shownFor;

    QPushButton* m_start = nullptr;
    QPushButton* m_stop = nullptr;
    QSpinBox* m_maxPages = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_progressText = nullptr;
    QComboBox* m_filter = nullptr;
    PageTableModel* m_model = nullptr;
    QTableView* m_list = nullptr;
    QTextBrowser* m_details = nullptr;
    QLabel* m_summary = nullptr;
    QListWidget* m_problems = nullptr;
    QLabel* m_noteText = nullptr;
    QPushButton* m_metaTags = nullptr;
    QPushButton* m_sitemap = nullptr;
    QPushButton* m_csv = nullptr;
};

} // namespace pelvaro::pages::ui
