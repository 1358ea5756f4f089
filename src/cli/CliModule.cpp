/*
 * Finds, loads and checks one shared-library module of the command line, and keeps the outcome.
 * folders() gives the search list: either the single folder set by setFolder(), or the program's
 * own folder followed by one derived from it through PELVARO_CLI_MODULE_FROM_BIN. load() takes the
 * first folder that holds the file, loads it, and accepts it only when the entry point resolves
 * and the module's version string equals the program's. entry() runs load() at most once per
 * object, so m_resolved and m_problem are fixed after the first call. The folder override is
 * shared by every CliModule object.
 */
#include "cli/CliModule.h"

#include "base/AppInfo.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace pelvaro::cli {

namespace {

// A function-local static, so it exists on first use from any caller; empty means no override.
QString& folderOverride()
{
    static QString folder;
    return folder;
}

QString programFolder()
{
    // Works before the application object exists: main() asks for a module to make it.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

QString remedy()
{
    return QStringLiteral("So beheben Sie den Fehler: Installieren Sie Pelvaro! erneut.");
}

} // namespace

CliModule::CliModule(QString fileName, QString title, QString without, const char* versionEntry,
                     const char* entry)
    : m_fileName(std::move(fileName)), m_title(std::move(title)), m_without(std::move(without)),
      m_versionEntry(versionEntry), m_entry(entry)
{
}

CliModule::~CliModule() = default;

QStringList CliModule::folders() const
{
    // For example, setFolder("/tmp/t") makes folders() return only {"/tmp/t"}, for every module.
    if (!folderOverride().isEmpty())
        return {folderOverride()};
    const QString program = programFolder();
    // cleanPath folds the ".." of the relative part, so the folder listed in the messages reads as
    // a plain path.
    return {program, QDir::cleanPath(program + QStringLiteral("/" PELVARO_CLI_MODULE_FROM_BIN))};
}

void CliModule::setFolder(const QString& folder)
{
    folderOverride() = folder;
}

QFunctionPointer CliModule::entry()
{
    if (!m_tried) {
        // Set before loading, so a failed load is not retried: later calls return the cached
        // nullptr, and problem() returns the same text.
        m_tried = true;
        load();
    }
    return m_resolved;
}

QString CliModule::problem()
{
    // Makes sure loading was tried, so m_problem is never read before load() has filled it.
    entry();
    return m_problem;
}

void CliModule::load()
{
    QString path;
    // The folders are tried in order, and the first one holding the file wins, even when that file
    // then fails to load.
    for (const QString& folder : folders()) {
        const QString candidate = folder + QLatin1Char('/') + m_fileName;
        if (QFileInfo(candidate).isFile()) {
            path = candidate;
            break;
        }
    }
    if (path.isEmpty()) {
        m_problem = QStringLiteral("%1 %2 fehlt (gesucht in: %3). %4 %5")
                        .arg(m_title, m_fileName, folders().join(QStringLiteral(", ")), m_without,
                             remedy());
        return;
    }
    // Kept in a member so the library stays mapped for the object's lifetime; resolved pointers
    // handed out stay valid.
    m_library = std::make_unique<QLibrary>(path);
    QLibrary& library = *m_library;
    if (!library.load()) {
        m_problem = QStringLiteral("%1 %2 kann nicht geladen werden (%3). %4")
                        .arg(m_title, path, library.errorString(), remedy());
        return;
    }
    const auto version =
        reinterpret_cast<PelvaroCliModuleVersionEntry>(library.resolve(m_versionEntry));
    const QFunctionPointer entry = library.resolve(m_entry);
    // Without a version entry, found stays empty: the check below fails, and the message leaves
    // out the "(es ist von Version ...)" part.
    const QString found = version ? QString::fromUtf8(version()) : QString();
    // Both the entry point and an exact string match of the version are required.
    if (!entry || found != base::AppInfo::version()) {
        m_problem =
            QStringLiteral("%1 %2 gehört nicht zu dieser Version %3 von pelvaro-cli%4. %5")
                .arg(m_title, path, base::AppInfo::version(),
                     found.isEmpty() ? QString()
                                     : QStringLiteral(" (es ist von Version %1)").arg(found),
                     remedy());
        return;
    }
    // Reached only when every check passed; m_problem then stays empty.
    m_resolved = entry;
}

} // namespace pelvaro::cli
