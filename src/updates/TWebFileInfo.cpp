/*
 * Runs the update check against a web page and the download that follows it. FetchInfo hands off
 * to fetchPage, which fetches the page into memory through makeJob and transfer, parses it with
 * InfoPageParser and follows the page's Redirect up to MaxRedirects times; the page's values then
 * stay in m_values. CheckForUpdate relies on those values: it compares versions, may show the
 * read-me, asks for a save path, calls DownloadFile and may then call install. Success is read
 * from m_LastError, which is cleared at the start of each fetch and set by transfer,
 * showClientError or the caller.
 */
#include "updates/TWebFileInfo.h"

#include "base/AppInfo.h"
#include "base/UiServices.h"
#include "updates/TransferDisplay.h"
#include "updates/TransferJob.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace pelvaro::updates {

using base::MessageAnswer;
using base::MessageButtons;
using base::MessageKind;

namespace {

// The message texts use '\r' as their line separator; it is turned into '\n' for display.
QString withLineBreaks(QString text)
{
    return text.replace(u'\r', u'\n');
}

} // namespace

TWebFileInfo::TWebFileInfo(base::UiServices& ui, TransferDisplay& display)
    : m_ui(ui), m_display(display)
{
}

TWebFileInfo::~TWebFileInfo() = default;

QString TWebFileInfo::cancelledText()
{
    return QStringLiteral("Vom Benutzer abgebrochen");
}

void TWebFileInfo::setHomeURL(const QString& url)
{
    // https as well: an update server that only serves https must not be passed over for
    // the built-in address, now that every exchange speaks it.
    if ((url.size() > 6 &&
         url.left(7).compare(QLatin1String("http://"), Qt::CaseInsensitive) == 0) ||
        (url.size() > 7 &&
         url.left(8).compare(QLatin1String("https://"), Qt::CaseInsensitive) == 0)) {
        // A new address clears m_Active, so the next FetchInfo fetches anew instead of reusing the
        // old page.
        m_HomeURL = url;
        m_Active = false;
    }
}

// The proxy fields are overwritten only when the connection names them, so an earlier setProxyHost
// or setProxyPort survives a connection without a proxy. The rest of the connection is stored
// whole.
void TWebFileInfo::setConnection(const submit::ConnectionSettings& connection)
{
    if (!connection.proxyHost.isEmpty())
        m_ProxyHost = connection.proxyHost;
    if (!connection.proxyPort.isEmpty())
        m_ProxyPort = connection.proxyPort;
    m_connection = connection;
}

std::unique_ptr<TransferJob> TWebFileInfo::makeJob(const QString& url, const QString* file) const
{
    submit::ExchangeRequest request;
    request.url = url;
    submit::ConnectionSettings connection = m_connection;
    // The proxy always comes from ProxyHost and ProxyPort, not from the stored connection. Without
    // a host the port is forced to "80".
    connection.proxyHost = m_ProxyHost;
    connection.proxyPort = m_ProxyHost.isEmpty() ? QStringLiteral("80") : m_ProxyPort;
    connection.applyTo(request);
    // A download shows its progress and the user's cancel ends it; a total limit would only
    // break large files on slow lines. The page fetch runs unwatched and keeps it.
    if (file)
        request.totalTimeLimit = 0;
    // A page goes into memory and is capped at PageCap (1 MiB); a download goes to the given file.
    return file ? TransferJob::toFile(request, *file) : TransferJob::toMemory(request, PageCap);
}

// Failures the client detects itself (no connection, a broken answer, a page that is no
// text) are shown on the spot, as the exception they are; the caller's own message about
// the failed step follows.
void TWebFileInfo::showClientError(const QString& message)
{
    // Setting m_LastError is what makes fetchPage treat the fetch as failed.
    m_LastError = message;
    m_ui.showMessage(
        MessageKind::Error, QStringLiteral("Ausnahmebedingung"),
        withLineBreaks(QStringLiteral("Fehler beim Abrufen der "
                                      "Aktualisierungsinformation.\rAusnahmebedingung: "
                                      "%1."))
            .arg(message),
        MessageButtons::Ok);
}

TWebFileInfo::Transfer TWebFileInfo::transfer(TransferJob& job, Window window, const QString& text)
{
    Transfer out;
    // The display call blocks until the job ends or the user closes the window. A job still
    // running after that is cancelled, and join() waits for it before the outcome is read. The
    // result is sorted in this order: cancelled, no answer at all, a status other than 200, and
    // finally ok.
    job.start();
    if (window == Window::Wait)
        m_display.waitFor(job, text);
    else
        m_display.showProgress(job, text);
    if (!job.isFinished())
        job.cancel();
    job.join();
    const TransferJob::Outcome& outcome = job.outcome();
    const submit::ExchangeResult& result = outcome.result;
    out.status = result.StatusCode;
    if (job.cancelRequested() || outcome.cancelled) {
        out.cancelled = true;
        m_LastError = cancelledText();
        return out;
    }
    // An exchange that failed but did get an answer is not shown here; it is judged by its status
    // below. For example, a 404 sets serverFailure and the server's message becomes m_LastError.
    if (!result.Erfolg && !result.answered) {
        showClientError(result.Meldung);
        return out;
    }
    // Only a plain "200" answer carries the page; a redirection is not followed, and an
    // interim 1xx answer is none: what a server sends after it would pass for the page.
    if (result.StatusCode != 200) {
        m_LastError = result.Meldung;
        out.serverFailure = true;
        return out;
    }
    out.ok = true;
    out.body = outcome.body;
    out.received = outcome.received;
    out.total = outcome.total;
    return out;
}

TWebFileInfo::Transfer TWebFileInfo::fetchToMemory(const QString& url, const QString& waitText)
{
    const std::unique_ptr<TransferJob> job = makeJob(url, nullptr);
    return transfer(*job, Window::Wait, waitText);
}

bool TWebFileInfo::FetchInfo()
{
    // Once a page has been read, its values are reused until setHomeURL clears m_Active.
    if (m_Active)
        return true;
    if (m_HomeURL.isEmpty()) {
        m_ui.showMessage(MessageKind::Warning, QStringLiteral("URL nicht vorhanden"),
                         withLineBreaks(QStringLiteral("Kann die Versionsinformation nicht "
                                                       "abrufen, \rda keine korrekte URL "
                                                       "vorhanden ist!")),
                         MessageButtons::Ok);
        return false;
    }
    if (m_InfoTags.allEmpty()) {
        m_ui.showMessage(MessageKind::Warning, QStringLiteral("Fehlende Tag-Information"),
                         withLineBreaks(QStringLiteral("Kann die Versionsinformation nicht "
                                                       "abrufen,\rda keine Tag-Information "
                                                       "angegeben wurde.")),
                         MessageButtons::Ok);
        return false;
    }
    // A Redirect still held from an earlier page is used in place of HomeURL.
    const QString address = m_values.Redirect.isEmpty() ? m_HomeURL : m_values.Redirect;
    return fetchPage(address, 0);
}

bool TWebFileInfo::fetchPage(const QString& url, int redirects)
{
    // Cleared first, so only a failure in this transfer decides the result.
    m_LastError.clear();
    const Transfer fetched = fetchToMemory(url, QStringLiteral("Suche nach neuer Version ..."));
    // A status answer other than 200 is shown as its bare number, for example "404".
    if (fetched.serverFailure)
        m_ui.showMessage(MessageKind::Information, base::AppInfo::title(),
                         QString::number(fetched.status), MessageButtons::Ok);

    // Reset before parsing, so a failed fetch leaves no values, date or file name from an earlier
    // page.
    m_values = InfoValues();
    m_ProductDate = QDate();
    m_downloadFileName.clear();
    bool result = false;
    if (m_LastError.isEmpty()) {
        m_values = InfoPageParser::parse(InfoPageParser::decode(fetched.body), m_InfoTags);
        m_downloadFileName = safeFileName(m_values.DownloadURL, m_defaultFileName);
        result = true;
        // The date is parsed only in the DFS format and only when the page gave one.
        if (m_DateFormat == TWebFileInfoDateFormat::wfidDFSDate &&
            !m_values.ProductDateStr.isEmpty())
            m_ProductDate = InfoPageParser::parseDate(m_values.ProductDateStr);
    }
    if (!m_values.Redirect.isEmpty()) {
        const QString next = m_values.Redirect;
        // The home page is fetched with redirects at 0 and each redirect adds one. That means up
        // to six pages are fetched; a sixth page that still redirects ends with this error and
        // with no values.
        if (redirects >= MaxRedirects) {
            m_values = InfoValues();
            m_LastError = QStringLiteral("Zu viele Weiterleitungen (zuletzt nach %1)").arg(next);
            m_Active = false;
            return false;
        }
        return fetchPage(next, redirects + 1);
    }
    // Only the last page in a redirect chain sets m_Active.
    m_Active = result;
    return result;
}

bool TWebFileInfo::IsNewerVersion() const
{
    return IsNewerVersion(m_CurrentVersion, m_values.ProductVersion, m_VersionFormat);
}

bool TWebFileInfo::IsNewerVersion(const QString& current, const QString& product,
                                  TWebFileInfoVersionFormat format)
{
    // A plain string comparison, character by character, so "9" counts as newer than "10".
    if (format == TWebFileInfoVersionFormat::wfivSimpleString)
        return product.compare(current, Qt::CaseSensitive) > 0;
    // A part that is no whole number counts as 0.
    const auto number = [](QStringView part) -> qint64 {
        // More than 18 digits could overflow qint64 (10^18 still fits), so such a part counts as
        // 0, like any part that is not a whole number.
        if (part.isEmpty() || part.size() > 18)
            return 0;
        qint64 value = 0;
        for (QChar c : part) {
            if (c < u'0' || c > u'9')
                return 0;
            value = value * 10 + (c.unicode() - u'0');
        }
        return value;
    };
    QStringView c = current;
    QStringView p = product;
    // Parts are compared numerically from the left. With "1.2.9" installed and "1.2.10" offered,
    // 1=1 and 2=2, then 9<10 gives true. An offered "1.2.1" against an installed "1.2" returns
    // false once the installed version runs out of parts.
    for (;;) {
        const qsizetype cDot = c.indexOf(u'.');
        const qsizetype pDot = p.indexOf(u'.');
        const qint64 cNumber = number(cDot < 0 ? c : c.first(cDot));
        const qint64 pNumber = number(pDot < 0 ? p : p.first(pDot));
        if (cNumber < pNumber)
            return true;
        if (cNumber > pNumber)
            return false;
        // An offered version with fewer parts compares its last part again with the
        // installed version's next one.
        if (cDot < 0)
            return false;
        // When the offered version has no more dots, p stays on its last part. For example, with
        // "1.2.3" installed and "1.2" offered, 3 is compared with 2 and the result is false.
        c = c.sliced(cDot + 1);
        if (pDot >= 0)
            p = p.sliced(pDot + 1);
    }
}

QString TWebFileInfo::versionText() const
{
    return QStringLiteral("Die aktuelle Version ist %1.\nDie Version %2 ist verfügbar.")
        .arg(m_CurrentVersion, m_values.ProductVersion);
}

QString TWebFileInfo::newVersionCaption()
{
    return QStringLiteral("Eine neue Version ist verfügbar");
}

QString TWebFileInfo::downloadQuestion(const QString& current, const QString& offered)
{
    return QStringLiteral("Die aktuelle Version ist %1.\nDie Version %2 ist verfügbar.")
               .arg(current, offered) +
           QStringLiteral("\nSoll die neue Version heruntergeladen werden?");
}

QStringList TWebFileInfo::saveFilterLines()
{
    return {QStringLiteral("Anwendung (*.deb)"), QStringLiteral("Komprimierte Datei (*.tar.gz)"),
            QStringLiteral("Alle Dateien (*)")};
}

QString TWebFileInfo::extensionForFilter(const QString& filterLine)
{
    // The lines are compared by exact text with saveFilterLines(); the third line, "Alle Dateien",
    // adds no extension.
    const QStringList lines = saveFilterLines();
    // A dialog that cannot say which line was chosen stands on the first.
    if (filterLine.isEmpty() || filterLine == lines.at(0))
        return QStringLiteral(".deb");
    if (filterLine == lines.at(1))
        return QStringLiteral(".tar.gz");
    return {};
}

QString TWebFileInfo::safeFileName(const QString& url, const QString& fallback)
{
    QString path = url;
    if (path.left(7).compare(QLatin1String("http://"), Qt::CaseInsensitive) == 0) {
        const qsizetype slash = path.indexOf(u'/', 7);
        path = slash < 0 ? QString() : path.mid(slash);
    }
    // The query or fragment is dropped: "/dl/Setup%20v2.deb".
    const qsizetype query = path.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    if (query >= 0)
        path.truncate(query);
    // Decoding comes after the cut, so an encoded "%3F" stays part of the name: "/dl/Setup
    // v2.deb".
    QString name = QUrl::fromPercentEncoding(path.toUtf8());
    // The text after the last slash or backslash remains, here "Setup v2.deb". With neither
    // present, the whole text stays.
    name = name.mid(std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\')) + 1);
    name.removeIf([](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
    name = name.trimmed();
    // A leading dot would hide the file, and ".." is no file at all.
    while (name.startsWith(u'.'))
        name.remove(0, 1);
    // Trimmed again, because the 200-character cut can end in a space.
    name = name.left(200).trimmed();
    return name.isEmpty() ? fallback : name;
}

bool TWebFileInfo::CheckForUpdate()
{
    // The result flags are reset first, so the accessors report only this run.
    m_downloadedFile.clear();
    m_downloadCancelled = false;
    m_installed = false;
    m_installAttempted = false;
    m_downloadFailed = false;
    m_exitRequested = false;
    // Uses the values from the last FetchInfo; without a fetch the offered version is empty.
    if (!IsNewerVersion()) {
        m_ui.showMessage(MessageKind::Information, QStringLiteral("Keine neue Version vorhanden"),
                         QStringLiteral("Ihre Software ist auf dem neuesten Stand. Es ist zur "
                                        "Zeit keine neuere Version vorhanden."),
                         MessageButtons::Ok);
        return false;
    }
    if (m_Options & wfioDisplayReadMe)
        ShowReadMe();
    if (m_ui.showMessage(MessageKind::Question, newVersionCaption(),
                         downloadQuestion(m_CurrentVersion, m_values.ProductVersion),
                         MessageButtons::YesNo) != MessageAnswer::Yes)
        return false;

    const QStringList lines = saveFilterLines();
    base::FileDialogRequest request;
    request.title = QStringLiteral("Speichern unter");
    request.filter = lines.join(QStringLiteral(";;"));
    // The dialog starts on the archive line when the proposed name ends in ".tar.gz" or ".tgz",
    // and on the package line otherwise.
    const bool archive =
        m_downloadFileName.endsWith(QLatin1String(".tar.gz"), Qt::CaseInsensitive) ||
        m_downloadFileName.endsWith(QLatin1String(".tgz"), Qt::CaseInsensitive);
    request.selectedFilter = archive ? lines.at(1) : lines.at(0);
    request.directory = QDir(m_downloadDirectory.isEmpty() ? QDir::homePath() : m_downloadDirectory)
                            .filePath(m_downloadFileName);
    request.confirmOverwrite = true;
    const std::optional<base::SaveFileChoice> choice = m_ui.getSaveFileChoice(request);
    if (!choice || choice->path.isEmpty())
        return false;
    QString target = choice->path;
    // A typed name without a suffix gets one from the chosen filter, so "neu" with the first line
    // becomes "neu.deb".
    if (QFileInfo(target).suffix().isEmpty())
        target += extensionForFilter(choice->filter);

    if (!DownloadFile(target)) {
        // A cancelled download ends quietly; only a real failure is reported and sets
        // m_downloadFailed.
        if (m_downloadCancelled)
            return false;
        m_downloadFailed = true;
        m_ui.showMessage(
            MessageKind::Error, QStringLiteral("Fehler beim Herunterladen!"),
            m_LastError.isEmpty()
                ? QStringLiteral("Fehler beim Herunterladen der neuen Version.\nUnbekannter "
                                 "Fehler.")
                : QStringLiteral("Fehler beim Herunterladen der neuen Version.\nFehler: "
                                 "\"%1.\"")
                      .arg(m_LastError),
            MessageButtons::Ok);
        return false;
    }
    // From here on the result is true, because the download is complete whether or not it is
    // installed.
    if (!(m_Options & wfioRunUpdate))
        return true;
    const QString question =
        (m_Options & wfioExitDuringUpdate)
            ? QStringLiteral("Soll die neue Version jetzt installiert werden?\nDadurch wird %1 "
                             "beendet.")
                  .arg(base::AppInfo::title())
            : QStringLiteral("Möchten Sie die neue Version jetzt installieren?");
    if (m_ui.showMessage(MessageKind::Question, QStringLiteral("Neue Version installieren"),
                         question, MessageButtons::YesNo) != MessageAnswer::Yes)
        return true;
    // An exit is requested only when the installation succeeded and wfioExitDuringUpdate is set.
    if (install(m_downloadedFile) && (m_Options & wfioExitDuringUpdate))
        m_exitRequested = true;
    return true;
}

// The downloaded file is never run by the program itself: the desktop opens it with the
// handler the user has for it (a package installer for a program package). RunParams have
// no place in that; they are left to the handler's defaults.
bool TWebFileInfo::install(const QString& file)
{
    // Recorded before the attempt, so that InstallFailed reports a failure on either path.
    m_installAttempted = true;
    if (m_installer) {
        // A custom installer informs the user itself; no message is shown here.
        m_installed = m_installer(file);
        return m_installed;
    }
    m_installed = m_ui.openUrl(QUrl::fromLocalFile(file));
    if (!m_installed)
        m_ui.showMessage(MessageKind::Error, QStringLiteral("Fehler"),
                         QStringLiteral("Programm kann nicht gestartet werden!"),
                         MessageButtons::Ok);
    return m_installed;
}

void TWebFileInfo::ShowReadMe()
{
    // With neither a file address nor a text address there is nothing to offer, so no question is
    // asked.
    if (m_values.ProductReadMe.isEmpty() && m_values.ProductReadMeExt.isEmpty())
        return;
    if (m_ui.showMessage(MessageKind::Question, newVersionCaption(),
                         versionText() +
                             QStringLiteral("\nMöchten Sie zuvor die Info-Datei lesen?"),
                         MessageButtons::YesNo) != MessageAnswer::Yes)
        return;
    // The external file is tried first: it is downloaded into the temporary folder under a safe
    // name and opened. If fetching, committing or opening fails, the text page below is tried, if
    // there is one.
    if (!m_values.ProductReadMeExt.isEmpty()) {
        const QString file =
            QDir(QDir::tempPath())
                .filePath(safeFileName(m_values.ProductReadMeExt, QStringLiteral("info.txt")));
        const std::unique_ptr<TransferJob> job = makeJob(m_values.ProductReadMeExt, &file);
        const Transfer fetched =
            transfer(*job, Window::Progress, QStringLiteral("Lade Info-Datei"));
        // The file is opened only after the transfer succeeded and commitFile succeeded.
        if (fetched.ok && job->commitFile()) {
            if (m_ui.openUrl(QUrl::fromLocalFile(file)))
                return;
            m_ui.showMessage(MessageKind::Error, QStringLiteral("Fehler"),
                             QStringLiteral("Programm kann nicht gestartet werden!"),
                             MessageButtons::Ok);
        }
    }
    if (!m_values.ProductReadMe.isEmpty()) {
        const Transfer fetched =
            fetchToMemory(m_values.ProductReadMe, QStringLiteral("Info-Datei wird abgerufen ..."));
        if (fetched.ok)
            m_display.showInfoText(InfoPageParser::decode(fetched.body));
    }
}

bool TWebFileInfo::DownloadFile(QString target)
{
    m_downloadCancelled = false;
    m_downloadedFile.clear();
    // The question before overwriting an existing file belongs to a set of options without
    // wfioDisplayUI, which setOptions never leaves: the save dialog asks it.
    if (target.endsWith(u'/'))
        target += m_downloadFileName;
    m_LastError.clear();
    if (m_values.DownloadURL.isEmpty()) {
        m_LastError = QStringLiteral("Die Informationsseite nennt keine Download-Adresse");
        return false;
    }
    const std::unique_ptr<TransferJob> job = makeJob(m_values.DownloadURL, &target);
    const Transfer fetched =
        transfer(*job, Window::Progress, QStringLiteral("Neue Version wird heruntergeladen"));
    if (fetched.cancelled) {
        m_downloadCancelled = true;
        return false;
    }
    if (!fetched.ok)
        return false;
    // The server closing early is no complete file, even when the status was fine.
    if (fetched.total >= 0 && fetched.received != fetched.total) {
        m_LastError = QStringLiteral("Übertragung unvollständig: %1 von %2 Bytes empfangen")
                          .arg(fetched.received)
                          .arg(fetched.total);
        return false;
    }
    // The download becomes the target file only here; a failure's text from the job becomes
    // LastError.
    if (!job->commitFile()) {
        m_LastError = job->commitError();
        return false;
    }
    // Set only after full success; CheckForUpdate installs from this path.
    m_downloadedFile = target;
    return true;
}

} // namespace pelvaro::updates
