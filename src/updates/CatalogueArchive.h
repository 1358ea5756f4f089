#pragma once

#include "updates/CatalogueSources.h"

#include <QByteArray>
#include <QString>

namespace pelvaro::updates {

// A catalogue update as the product's server offers it: a gzip-compressed tar archive with
// the catalogue sources dba.csv, dbc.csv and dbd.csv. The one place that uses libarchive, in
// a library of its own (pelvaro_catalogue_archive): the command line reaches it through its
// archive module only.
class CatalogueArchive
{
public:
    // The sources in the archive. Throws pelvaro::Error with a German text naming the reason
    // when the archive is broken.
    static CatalogueSources::Files read(const QString& archivePath);
    // Reads the archive and installs its sources (CatalogueSources::install): the old
    // catalogue stays untouched when either fails. Returns the number of services installed.
    // Inline, so that what only reads and writes archives does not bring the catalogue.
    static int install(catalogue::TDataModule1& module, const QString& archivePath)
    {
        return CatalogueSources::install(module, archivePath, read(archivePath));
    }
    // Writes such an archive from the three CSV texts, inside `topFolder` when one is given
    // (for the demo server and tests). Throws pelvaro::Error when the file cannot be written.
    static void write(const QString& archivePath, const QByteArray& dba, const QByteArray& dbc,
                      const QByteArray& dbd, const QString& topFolder = {});

    // Nothing of an archive is ever kept beyond these sizes, so a hostile archive that
    // unpacks to gigabytes is refused instead of filling the memory.
    static constexpr qint64 EntryCap = 64 * 1024 * 1024;
    static constexpr qint64 TotalCap = 128 * 1024 * 1024;
};

} // namespace pelvaro::updates
