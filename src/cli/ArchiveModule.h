#pragma once

#include "updates/CatalogueSources.h"

#include <QString>

namespace pelvaro::catalogue {
class TDataModule1;
}

namespace pelvaro::cli {

// pelvaro-cli-archive.so, the command line's catalogue archives (CliArchive), found and
// loaded as a CliModule. Each call throws pelvaro::Error with the German reason when the
// module is missing or the archive cannot be read or written.
class ArchiveModule
{
public:
    static QString fileName();
    // Empty when the module is there and fits this program; else why not, in German.
    static QString problem();

    static updates::CatalogueSources::Files read(const QString& archivePath);
    static void write(const QString& archivePath, const updates::CatalogueSources::Files& files,
                      const QString& topFolder);
    // Reads the archive and installs it (CatalogueArchive::install through the module).
    static int install(catalogue::TDataModule1& module, const QString& archivePath);
};

} // namespace pelvaro::cli
