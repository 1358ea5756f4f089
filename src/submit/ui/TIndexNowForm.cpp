/*
 * A dialog that edits a site's IndexNow key and the further page addresses sent with it. The key
 * is written into the document's record at once, both at construction and on a new key, and the
 * address list only when OK is pressed. The key file check and the sitemap read both run on the
 * one BackgroundExchange. Each keeps its result in a shared_ptr that the job's closure fills, and
 * it resets the other one, so jobFinished() can tell from the pointer that is still set which job
 * ended. Accept and reject both cancel a running job before closing.
 */
#include "submit/ui/TIndexNowForm.h"

#include "base/UiServices.h"
#include "pages/PageChanges.h"
#include "site/SiteDocument.h"
#include "site/SiteRecord.h"
#include "submit/BackgroundExchange.h"
#include "submit/IndexNowKey.h"
#include "submit/IndexNowSetup.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace pelvaro::submit::ui {

TIndexNowForm::TIndexNowForm(base::UiServices& ui, site::SiteDocument& document,
                             const ConnectionSettings& connection, QWidget* parent)
    : QDialog(parent), m_ui(ui), m_document(document), m_connection(connection),
      m_job(std::make_unique<BackgroundExchange>())
{
    setObjectName(QStringLiteral("TIndexNowForm"));
    setWindowTitle(tr("IndexNow"));
    resize(640, 520);

    // A site needs a key before anything else makes sense; it is kept at once, so a key
    // file placed while this window is open never belongs to a key that was thrown away.
    if (IndexNowSetup::ensureKey(m_document.record()))
        m_document.setSiteModified(true);

    // The key box creates m_newKey, m_copy and m_check, so it has to be built before the connect
    // calls below.
    QGroupBox* keyBox = createKeyBox();

    auto* urlBox = new QGroupBox(tr("Weitere Seiten der Site (eine Adresse je Zeile)"), this);
    m_urls = new QPlainTextEdit(urlBox);
    m_urls->setObjectName(QStringLiteral("UrlsEdit"));
    m_urls->setLineWrapMode(QPlainTextEdit::NoWrap);
    // One address per line, the same form that accept() splits again.
    m_urls->setPlainText(m_document.record().indexNowUrls.join(QLatin1Char('\n')));
    m_sitemap = new QPushButton(tr("Aus &sitemap.xml lesen"), urlBox);
    m_sitemap->setObjectName(QStringLiteral("SitemapButton"));
    m_changed = new QPushButton(tr("Geänderte Seiten übernehmen"), urlBox);
    m_changed->setObjectName(QStringLiteral("ChangedPagesButton"));
    m_changed->setToolTip(tr("Die Seiten, die die letzte Prüfung unter \"Seiten der Site\" "
                             "neu, geändert oder entfernt fand"));
    m_summary = new QLabel(urlBox);
    m_summary->setObjectName(QStringLiteral("UrlsSummaryLabel"));
    m_summary->setWordWrap(true);
    auto* urlRow = new QHBoxLayout;
    urlRow->addWidget(m_summary, 1);
    urlRow->addWidget(m_changed);
    urlRow->addWidget(m_sitemap);
    auto* urlLayout = new QVBoxLayout(urlBox);
    urlLayout->addWidget(m_urls, 1);
    urlLayout->addLayout(urlRow);

    // Off until a job runs; setBusy() switches it on and off together with the buttons that start
    // jobs.
    m_stop = new QPushButton(tr("Anhal&ten"), this);
    m_stop->setObjectName(QStringLiteral("StopButton"));
    m_stop->setEnabled(false);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OkButton"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CancelButton"));
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("Abbrechen"));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_stop);
    bottom->addStretch(1);
    bottom->addWidget(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(keyBox);
    layout->addWidget(urlBox, 1);
    layout->addLayout(bottom);

    connect(m_newKey, &QPushButton::clicked, this, &TIndexNowForm::newKey);
    connect(m_copy, &QPushButton::clicked, this, &TIndexNowForm::copyKey);
    connect(m_check, &QPushButton::clicked, this, &TIndexNowForm::checkKeyFile);
    connect(m_sitemap, &QPushButton::clicked, this, &TIndexNowForm::readSitemap);
    connect(m_changed, &QPushButton::clicked, this, &TIndexNowForm::takeChangedPages);
    connect(m_stop, &QPushButton::clicked, this, &TIndexNowForm::stop);
    connect(m_urls, &QPlainTextEdit::textChanged, this, &TIndexNowForm::updateSummary);
    // Every job, whether check or sitemap, ends in jobFinished(), which is the only place that
    // calls setBusy(false).
    connect(m_job.get(), &BackgroundExchange::finished, this, &TIndexNowForm::jobFinished);
    connect(buttons, &QDialogButtonBox::accepted, this, &TIndexNowForm::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TIndexNowForm::reject);

    // Fills the key labels and the summary once; after this the summary follows each text change
    // through the connection above.
    showKey();
    updateSummary();
}

QGroupBox* TIndexNowForm::createKeyBox()
{
    auto* keyBox = new QGroupBox(tr("Schlüssel der Site"), this);
    m_key = new QLineEdit(keyBox);
    m_key->setObjectName(QStringLiteral("KeyEdit"));
    m_key->setReadOnly(true);
    m_newKey = new QPushButton(tr("&Neuer Schlüssel"), keyBox);
    m_newKey->setObjectName(QStringLiteral("NewKeyButton"));
    m_copy = new QPushButton(tr("&Kopieren"), keyBox);
    m_copy->setObjectName(QStringLiteral("CopyKeyButton"));
    m_copy->setToolTip(tr("Kopiert den Schlüssel, den Inhalt der Schlüsseldatei"));
    m_placement = new QLabel(keyBox);
    m_placement->setObjectName(QStringLiteral("PlacementLabel"));
    m_placement->setWordWrap(true);
    m_placement->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_check = new QPushButton(tr("Schlüsseldatei &prüfen"), keyBox);
    m_check->setObjectName(QStringLiteral("CheckButton"));
    m_checkResultLabel = new QLabel(keyBox);
    m_checkResultLabel->setObjectName(QStringLiteral("CheckResultLabel"));
    m_checkResultLabel->setWordWrap(true);
    m_checkResultLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* keyRow = new QHBoxLayout;
    keyRow->addWidget(m_key, 1);
    keyRow->addWidget(m_copy);
    keyRow->addWidget(m_newKey);
    auto* checkRow = new QHBoxLayout;
    checkRow->addWidget(m_check);
    checkRow->addWidget(m_checkResultLabel, 1);
    auto* keyLayout = new QVBoxLayout(keyBox);
    keyLayout->addLayout(keyRow);
    keyLayout->addWidget(m_placement);
    keyLayout->addLayout(checkRow);
    return keyBox;
}

TIndexNowForm::~TIndexNowForm() = default;

// Modal; true only when the user left with OK, and therefore only then were the addresses stored.
bool TIndexNowForm::execute(base::UiServices& ui, site::SiteDocument& document,
                            const ConnectionSettings& connection, QWidget* parent)
{
    TIndexNowForm form(ui, document, connection, parent);
    return form.exec() == QDialog::Accepted;
}

void TIndexNowForm::showKey()
{
    const site::SiteRecord& record = m_document.record();
    m_key->setText(record.indexNowKey);
    m_placement->setText(IndexNowSetup::placement(record.URLEdit, record.indexNowKey));
    // A check result describes the key it was made for, so it is cleared whenever the key is shown
    // again.
    m_checkResultLabel->clear();
}

void TIndexNowForm::newKey()
{
    // A new key makes the key file on the site stale; any answer other than Yes leaves the key
    // unchanged.
    if (m_ui.question(tr("Mit einem neuen Schlüssel gilt die Schlüsseldatei auf der Site nicht "
                         "mehr; Sie müssen sie durch die neue ersetzen. Neuen Schlüssel "
                         "erzeugen?")) != base::MessageAnswer::Yes)
        return;
    m_document.record().indexNowKey = IndexNowKey::generate();
    // The new key is in the record at once, so Cancel does not take it back.
    m_document.setSiteModified(true);
    showKey();
}

void TIndexNowForm::copyKey()
{
    // The key is also the key file's content, so this copies that content too.
    m_ui.setClipboardText(m_document.record().indexNowKey);
}

void TIndexNowForm::setBusy(bool busy, const QString& text)
{
    m_check->setEnabled(!busy);
    m_sitemap->setEnabled(!busy);
    m_newKey->setEnabled(!busy);
    m_stop->setEnabled(busy);
    // An empty text leaves the check label as it was.
    if (!text.isEmpty())
        m_checkResultLabel->setText(text);
}

void TIndexNowForm::checkKeyFile()
{
    const QString site = m_document.record().URLEdit;
    const QString key = m_document.record().indexNowKey;
    // site and key are captured by value, so the job does not read the document while it runs; the
    // result lives in a shared_ptr that both the closure and the form hold.
    auto result = std::make_shared<IndexNowKeyCheck::Result>();
    m_checkResult = result;
    // Clearing the sitemap result makes jobFinished() treat the next end as this check's.
    m_sitemapResult.reset();
    if (!m_job->start(
            [site, key, result](const ExchangeRunner& exchange) {
                *result = IndexNowKeyCheck::run(site, key, exchange);
            },
            m_connection)) {
        m_checkResultLabel->setText(tr("Die Prüfung kann gerade nicht gestartet werden."));
        return;
    }
    // The form is marked busy only after the job has started.
    setBusy(true, tr("Die Schlüsseldatei wird abgerufen ..."));
}

void TIndexNowForm::readSitemap()
{
    const QString site = m_document.record().URLEdit;
    auto result = std::make_shared<SitemapReader::Result>();
    m_sitemapResult = result;
    m_checkResult.reset();
    if (!m_job->start(
            [site, result](const ExchangeRunner& exchange) {
                *result = SitemapReader::read(site, exchange);
            },
            m_connection)) {
        m_summary->setText(tr("Das Lesen kann gerade nicht gestartet werden."));
        return;
    }
    // The check label keeps its text; the summary line shows the reading instead.
    setBusy(true, QString());
    m_summary->setText(tr("Die sitemap.xml der Site wird gelesen ..."));
}

void TIndexNowForm::stop()
{
    // The buttons come back only through jobFinished().
    m_job->cancel();
}

void TIndexNowForm::jobFinished()
{
    setBusy(false, QString());
    if (m_checkResult) {
        m_checkResultLabel->setText(m_checkResult->message);
        m_checkResult.reset();
    }
    if (m_sitemapResult) {
        // Copied before the reset, since the reset may drop the last reference to the result.
        const SitemapReader::Result result = *m_sitemapResult;
        m_sitemapResult.reset();
        // A cancelled read adds nothing; the summary is rebuilt because readSitemap() overwrote
        // it.
        if (result.cancelled) {
            updateSummary();
            return;
        }
        // Addresses that were read are kept even when the reader also reported problems.
        addAddresses(result.urls);
        if (!result.problems.isEmpty())
            m_ui.warning(result.problems.join(QLatin1Char('\n')));
    }
}

// Matches are exact strings. For example, the text "a", "", "b" with urls b and c gives lines a
// and b, adds c, returns 1, and rewrites the text as "a\nb\nc", which drops the blank line. When
// nothing is added, the text is left untouched.
int TIndexNowForm::addAddresses(const QStringList& urls)
{
    // The new addresses join those already listed; duplicates among what the user typed
    // are dropped when the list is taken.
    QStringList lines = m_urls->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    int added = 0;
    for (const QString& url : urls) {
        if (lines.contains(url))
            continue;
        lines << url;
        ++added;
    }
    if (added > 0)
        m_urls->setPlainText(lines.join(QLatin1Char('\n')));
    return added;
}

void TIndexNowForm::takeChangedPages()
{
    const site::PageHistory& history = m_document.record().pageHistory;
    QString said;
    // An invalid time of the last crawl means the pages were never checked.
    if (!history.lastCrawl().isValid()) {
        said = tr("Die Seiten der Site sind noch nicht geprüft; prüfen Sie sie zuerst unter "
                  "\"Seiten der Site\".");
    } else {
        const QStringList changed = pages::PageChanges::changedInLastCrawl(history);
        const int added = addAddresses(changed);
        // The changed pages that were already in the list. For example, 5 changed and 3 added
        // gives 2, which selects the last message.
        const int listed = int(changed.size()) - added;
        if (changed.isEmpty())
            said = tr("Die letzte Prüfung hat keine neuen, geänderten oder entfernten Seiten "
                      "gefunden.");
        else if (added == 0)
            said = tr("Alle %1 geänderten Seiten der letzten Prüfung stehen schon in der Liste.")
                       .arg(changed.size());
        else if (listed == 0)
            said = tr("%1 geänderte Seiten der letzten Prüfung übernommen.").arg(added);
        else
            said = tr("%1 geänderte Seiten der letzten Prüfung übernommen; %2 standen schon in "
                      "der Liste.")
                       .arg(added)
                       .arg(listed);
    }
    // The summary is rebuilt first, because setPlainText() only fires it when something was added,
    // and the message is then appended to it.
    updateSummary();
    m_summary->setText(m_summary->text() + QLatin1Char(' ') + said);
}

void TIndexNowForm::updateSummary()
{
    const IndexNowSetup::Addresses addresses = IndexNowSetup::furtherAddresses(
        m_document.record().URLEdit, m_urls->toPlainText().split(QLatin1Char('\n')));
    m_summary->setText(IndexNowSetup::summary(addresses));
}

void TIndexNowForm::accept()
{
    // A running job is cancelled before the list is taken and the dialog closes.
    m_job->cancel();
    const IndexNowSetup::Addresses addresses = IndexNowSetup::furtherAddresses(
        m_document.record().URLEdit, m_urls->toPlainText().split(QLatin1Char('\n')));
    // The document is marked modified only when the accepted list differs, so OK without changes
    // leaves it untouched.
    if (addresses.accepted != m_document.record().indexNowUrls) {
        m_document.record().indexNowUrls = addresses.accepted;
        m_document.setSiteModified(true);
    }
    QDialog::accept();
}

void TIndexNowForm::reject()
{
    // Only the address edits are dropped; a key made while the dialog was open stays in the
    // record.
    m_job->cancel();
    QDialog::reject();
}

} // namespace pelvaro::submit::ui
