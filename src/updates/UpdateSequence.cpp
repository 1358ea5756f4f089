/*
 * Runs the two update menu items on one TWebFileInfo that lives as long as the sequence. Each
 * entry first sets that info's options, default file name and installer. prepare() then sets the
 * connection, download folder, current version and page address, and fetches the page.
 * CheckForUpdate() drives whatever follows, and the entry reads the result back from the info's
 * flags. Because the options and the installer carry over from one call to the next, each entry
 * sets all of them before it calls prepare().
 */
#include "updates/UpdateSequence.h"

#include "base/AppInfo.h"
#include "base/Error.h"
#include "base/SettingsStore.h"
#include "base/UiServices.h"
#include "updates/TransferDisplay.h"

#include <QDir>
#include <QStandardPaths>

namespace pelvaro::updates {

UpdateSequence::UpdateSequence(base::UiServices& ui, base::SettingsStore& settings,
                               TransferDisplay& display)
    : m_ui(ui), m_settings(settings), m_display(display), m_info(ui, display)
{
}

QString UpdateSequence::builtInServer()
{
    return QStringLiteral("http://aktualisierung.pelvaro.example");
}

QString UpdateSequence::serverBase(const QString& setting)
{
    QString base = setting.trimmed();
    while (base.endsWith(u'/'))
        base.chop(1);
    // A setting that is empty or only blanks falls back to the built-in server.
    return base.isEmpty() ? builtInServer() : base;
}

QString UpdateSequence::programVersion()
{
    return base::AppInfo::version();
}

QString UpdateSequence::fetchFailedText(const QString& lastError)
{
    return QStringLiteral("Informationen konnten nicht abgerufen werden. \nFehler: %1")
        .arg(lastError);
}

QString UpdateSequence::downloadDirectory() const
{
    // A folder set explicitly wins; without one the system downloads folder is used, but only if
    // it really exists, otherwise home.
    if (!m_downloadDirectory.isEmpty())
        return m_downloadDirectory;
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return !downloads.isEmpty() && QDir(downloads).exists() ? downloads : QDir::homePath();
}

// The steps both menu items share, up to the fetched page; false when it could not be read.
bool UpdateSequence::prepare(const QString& currentVersion, const QString& infoPath)
{
    const base::Settings& s = m_settings.settings();
    // The guard is released by hand before the warning, so the message box does not come up while
    // the busy state is still shown.
    BusyGuard busy(m_display);
    m_info.setConnection(submit::ConnectionSettings::from(s));
    m_info.setDownloadDirectory(downloadDirectory());
    m_info.setCurrentVersion(currentVersion);
    // m_serverSet decides, not the text: setServer("") gives the built-in server even when the
    // settings name one.
    m_info.setHomeURL(serverBase(m_serverSet ? m_server : s.updateServer) + infoPath);
    const bool fetched = m_info.FetchInfo();
    busy.release();
    if (!fetched)
        m_ui.warning(fetchFailedText(m_info.LastError()));
    return fetched;
}

UpdateResult UpdateSequence::updateCatalogue(catalogue::TDataModule1& module)
{
    UpdateResult result;
    // The program stays open after a catalogue update, so the installation question must
    // not say that it ends.
    m_info.setOptions(wfioDisplayUI | wfioDisplayReadMe | wfioRunUpdate);
    m_info.setDefaultFileName(QStringLiteral("suchdienste.tar.gz"));
    // The lambda holds module and this by reference; it is only called during CheckForUpdate()
    // inside this call. Every Error, including the one for a missing installer, becomes an error
    // box and false, and the count the installer returns is ignored.
    m_info.setInstaller([&](const QString& archive) {
        try {
            const base::WaitNoticeGuard wait(m_ui,
                                             QStringLiteral("Suchdienste werden installiert ..."));
            if (!m_installer)
                throw Error(QStringLiteral("Pelvaro! kann keine Katalog-Archive installieren."));
            m_installer(module, archive);
            return true;
        } catch (const Error& e) {
            m_ui.error(e.message());
            return false;
        }
    });
    const QString recorded = m_settings.settings().catalogueVersion;
    // With no recorded catalogue version, the version built into the program is offered as the
    // current one.
    if (!prepare(recorded.isEmpty() ? base::AppInfo::builtInCatalogueVersion() : recorded,
                 catalogueInfoPath())) {
        result.failed = true;
        return result;
    }
    m_info.CheckForUpdate();
    // Declining leaves both flags false, so it is not counted as a failure.
    result.failed = m_info.DownloadFailed() || m_info.InstallFailed();
    if (m_info.Installed()) {
        // Only a version that was really installed is recorded: declining, a failed download or
        // a broken archive leave the catalogue as it was, so it stays on offer.
        if (!m_info.ProductVersion().isEmpty()) {
            m_settings.settings().catalogueVersion = m_info.ProductVersion();
            m_settings.SaveSettings();
        }
        result.outcome = UpdateOutcome::RefreshCatalogue;
    }
    return result;
}

UpdateResult UpdateSequence::updateProgram()
{
    UpdateResult result;
    // Only the program update adds wfioExitDuringUpdate, which is what can later set
    // ExitRequested().
    m_info.setOptions(wfioDisplayUI | wfioDisplayReadMe | wfioRunUpdate | wfioExitDuringUpdate);
    m_info.setDefaultFileName(QStringLiteral("pelvaro.deb"));
    // This clears any catalogue installer left from an earlier updateCatalogue() call on this
    // sequence, so it is never handed the program package.
    m_info.setInstaller({});
    if (!prepare(programVersion(), programInfoPath())) {
        result.failed = true;
        return result;
    }
    m_info.CheckForUpdate();
    result.failed = m_info.DownloadFailed() || m_info.InstallFailed();
    if (m_info.ExitRequested())
        result.outcome = UpdateOutcome::EndProgram;
    return result;
}

} // namespace pelvaro::updates
