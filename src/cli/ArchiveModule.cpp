/*
 * Loads the archive module on first use through one function-local CliModule and forwards read and
 * write to the CliArchive that its entry function returns. A missing entry, or a false result from
 * read or write, becomes an Error carrying the module's or the archive's problem text. install
 * reads the archive first and then hands its files to CatalogueSources.
 */
#include "cli/ArchiveModule.h"

#include "base/Error.h"
#include "cli/CliArchive.h"
#include "cli/CliModule.h"

namespace pelvaro::cli {

namespace {

CliModule& module()
{
    // Created on the first call only, and then shared by every function here.
    static CliModule m(
        QStringLiteral("pelvaro-cli-archive.so"), QStringLiteral("Das Archivmodul"),
        QStringLiteral("Ohne es liest und schreibt pelvaro-cli keine Katalog-Archive."),
        PELVARO_CLI_ARCHIVE_VERSION_ENTRY, PELVARO_CLI_ARCHIVE_ENTRY);
    return m;
}

CliArchive& archive()
{
    const QFunctionPointer entry = module().entry();
    if (!entry)
        throw Error(module().problem());
    // The resolved symbol is called as a PelvaroCliArchiveEntry, and the pointer it returns is
    // dereferenced.
    return *reinterpret_cast<PelvaroCliArchiveEntry>(entry)();
}

} // namespace

QString ArchiveModule::fileName()
{
    return module().fileName();
}

QString ArchiveModule::problem()
{
    return module().problem();
}

updates::CatalogueSources::Files ArchiveModule::read(const QString& archivePath)
{
    updates::CatalogueSources::Files files;
    QString problem;
    if (!archive().read(archivePath, files, problem))
        throw Error(problem);
    return files;
}

void ArchiveModule::write(const QString& archivePath, const updates::CatalogueSources::Files& files,
                          const QString& topFolder)
{
    QString problem;
    if (!archive().write(archivePath, files, topFolder, problem))
        throw Error(problem);
}

int ArchiveModule::install(catalogue::TDataModule1& module, const QString& archivePath)
{
    return updates::CatalogueSources::install(module, archivePath, read(archivePath));
}

} // namespace pelvaro::cli
