#pragma once

// The side of pelvaro-cli that reads and writes catalogue archives: libarchive and the
// libraries it brings (compression, XML, crypto) cost every other command memory, so they live
// in a module of their own (pelvaro-cli-archive.so) that only the update commands and the demo
// server load (ArchiveModule). This header is all the two share: Qt Core types only. Failures
// come back as the German text, never as exceptions across the module's edge.

#include "updates/CatalogueSources.h"

#include <QByteArray>
#include <QString>

namespace pelvaro::cli {

class CliArchive
{
public:
    virtual ~CliArchive() = default;

    // The catalogue sources in the archive; false and `problem` when it is broken.
    virtual bool read(const QString& archivePath, updates::CatalogueSources::Files& files,
                      QString& problem) = 0;
    // Writes an archive of the three sources inside `topFolder`; false and `problem` when the
    // file cannot be written.
    virtual bool write(const QString& archivePath, const updates::CatalogueSources::Files& files,
                       const QString& topFolder, QString& problem) = 0;
};

} // namespace pelvaro::cli

// The module's two entry points (CliModule): the program version it was built for, and its
// archive side (owned by the module, alive until the process ends).
#define PELVARO_CLI_ARCHIVE_VERSION_ENTRY "pelvaroCliArchiveVersion"
#define PELVARO_CLI_ARCHIVE_ENTRY "pelvaroCliArchive"
using PelvaroCliArchiveEntry = pelvaro::cli::CliArchive* (*)();
