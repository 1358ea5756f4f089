// pelvaro-cli-archive.so: the catalogue archives of the command line, loaded by
// ArchiveModule.
#include "cli/CliArchive.h"
#include "cli/CliModule.h"

#include "base/Error.h"
#include "updates/CatalogueArchive.h"

namespace {

// Both calls forward to CatalogueArchive and turn a thrown pelvaro::Error into false plus its
// message, so the caller across the module's edge only ever sees a result and a text.
class Archive final : public pelvaro::cli::CliArchive
{
public:
    bool read(const QString& archivePath, pelvaro::updates::CatalogueSources::Files& files,
              QString& problem) override
    {
        try {
            files = pelvaro::updates::CatalogueArchive::read(archivePath);
            return true;
        } catch (const pelvaro::Error& e) {
            problem = e.message();
            return false;
        }
    }

    bool write(const QString& archivePath, const pelvaro::updates::CatalogueSources::Files& files,
               const QString& topFolder, QString& problem) override
    {
        try {
            // The three sources go to CatalogueArchive::write in their order in `files`, first to
            // third.
            pelvaro::updates::CatalogueArchive::write(archivePath, files[0], files[1], files[2],
                                                      topFolder);
            return true;
        } catch (const pelvaro::Error& e) {
            problem = e.message();
            return false;
        }
    }
};

} // namespace

// Exports the module's entry points for Archive through the macro, matching the names and the
// PelvaroCliArchiveEntry signature declared in CliArchive.h.
PELVARO_CLI_MODULE_ENTRIES(pelvaroCliArchive, pelvaro::cli::CliArchive, Archive)
