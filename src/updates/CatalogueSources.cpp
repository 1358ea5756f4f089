/*
 * Writes the three source buffers as files named by names() into a fresh temporary folder, then
 * has the catalogue module replace its catalogue from that folder. Every failure, including an
 * Error thrown by replaceCatalogue, is thrown again with failureText so the message names the
 * archive.
 */
#include "updates/CatalogueSources.h"

#include "base/Error.h"
#include "catalogue/TDataModule1.h"

#include <QFile>
#include <QTemporaryDir>

namespace pelvaro::updates {

int CatalogueSources::install(catalogue::TDataModule1& module, const QString& archivePath,
                              const Files& files)
{
    // The importer reads files; under our own names in a folder of our own.
    QTemporaryDir folder;
    if (!folder.isValid())
        throw Error(failureText(
            archivePath, QStringLiteral("Kein temporärer Ordner: %1").arg(folder.errorString())));
    for (size_t i = 0; i < files.size(); ++i) {
        // files[i] belongs to names()[i], so each buffer lands under its proper file name.
        QFile file(folder.filePath(names()[i]));
        if (!file.open(QIODevice::WriteOnly) || file.write(files[i]) != files[i].size())
            throw Error(failureText(archivePath, file.errorString()));
    }
    try {
        // The QTemporaryDir is removed when this function returns, so replaceCatalogue must finish
        // reading the files before it returns.
        return module.replaceCatalogue(folder.path());
    } catch (const Error& e) {
        throw Error(failureText(archivePath, e.message()));
    }
}

} // namespace pelvaro::updates
