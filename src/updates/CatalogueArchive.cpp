/*
 * Reads a catalogue update archive into three in-memory buffers, and writes such an archive from
 * three buffers. The buffers follow the order of CatalogueSources::names(), so the first buffer
 * always belongs to dba.csv, the second to dbc.csv and the third to dbd.csv. Every read failure
 * becomes a pelvaro::Error built with CatalogueSources::failureText. libarchive handles are held
 * in unique_ptrs with matching deleters, so they are freed on every return and every throw.
 */
#include "updates/CatalogueArchive.h"

#include "base/Error.h"

#include <QFile>
#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>

#include <array>
#include <memory>

namespace pelvaro::updates {

namespace {

// Releases a read handle through unique_ptr, so an early throw in read() still frees it.
struct ReaderDeleter
{
    void operator()(archive* a) const { archive_read_free(a); }
};
// Same for a write handle in write().
struct WriterDeleter
{
    void operator()(archive* a) const { archive_write_free(a); }
};

// libarchive may have no message for the last failure; a fixed German text stands in so the reason
// in the error is never empty.
QString archiveError(archive* a)
{
    const char* text = archive_error_string(a);
    return text ? QString::fromLocal8Bit(text) : QStringLiteral("unbekannter Fehler");
}

} // namespace

// The three sources, read into memory by their base name. Entry names are never used as
// paths, so names such as "../x" can do no harm.
CatalogueSources::Files CatalogueArchive::read(const QString& archivePath)
{
    const std::array<QString, 3>& sourceNames = CatalogueSources::names();
    const auto fail = [&archivePath](const QString& reason) {
        return Error(CatalogueSources::failureText(archivePath, reason));
    };
    // Checked before libarchive opens the file, so a missing path gets its own clear reason
    // instead of a generic open error.
    if (!QFileInfo(archivePath).isFile())
        throw fail(QStringLiteral("Die Datei ist nicht vorhanden."));
    std::unique_ptr<archive, ReaderDeleter> reader(archive_read_new());
    // A gzip layer is undone and the contents are read as tar.
    archive_read_support_filter_gzip(reader.get());
    archive_read_support_format_tar(reader.get());
    if (archive_read_open_filename(reader.get(), QFile::encodeName(archivePath).constData(),
                                   64 * 1024) != ARCHIVE_OK)
        throw fail(QStringLiteral("Die Datei ist kein Katalog-Archiv oder beschädigt (%1).")
                       .arg(archiveError(reader.get())));
    // Each source starts empty and is filled only from the entry whose base name matches it.
    CatalogueSources::Files sources;
    // Marks which of the three names have been seen, so that duplicates and missing sources can
    // both be refused.
    std::array<bool, 3> found{};
    // Counts only the bytes of the matched entries; skipped entries are never read, so they do not
    // add to it.
    qint64 total = 0;
    archive_entry* entry = nullptr;
    for (;;) {
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF)
            break;
        // ARCHIVE_WARN is accepted and the entry is still read; any other status besides OK and
        // EOF ends the read.
        if (status != ARCHIVE_OK && status != ARCHIVE_WARN)
            throw fail(
                QStringLiteral("Das Archiv ist beschädigt (%1).").arg(archiveError(reader.get())));
        const char* rawName = archive_entry_pathname(entry);
        // A missing pathname becomes an empty name, which passes the checks below and then matches
        // none of the sources.
        const QString path = QString::fromUtf8(rawName ? rawName : "");
        // Nothing is unpacked under these names, but an archive of ours never holds them: one
        // that does was made elsewhere or tampered with, and is not installed.
        const QString slashed = QString(path).replace(u'\\', u'/');
        // Backslashes are turned into slashes first, so "..\x" is caught as well as "../x". The
        // check runs before the file-type test, so a directory or link with such a name also
        // rejects the whole archive.
        if (slashed.startsWith(u'/') || slashed.split(u'/').contains(QStringLiteral("..")))
            throw fail(
                QStringLiteral("Das Archiv enthält den unzulässigen Dateinamen \"%1\".").arg(path));
        // Only regular files count; directories and links are skipped.
        if (archive_entry_filetype(entry) != AE_IFREG)
            continue;
        // Only the base name is compared, and without regard to case, so "katalog/DBA.csv" fills
        // the dba.csv slot. This matches archives that write() produced with a topFolder.
        const QString name = QFileInfo(path).fileName();
        qsizetype index = -1;
        for (size_t i = 0; i < sourceNames.size(); ++i)
            if (name.compare(sourceNames[i], Qt::CaseInsensitive) == 0)
                index = qsizetype(i);
        if (index < 0)
            continue;
        // Two entries with the same base name in different folders, such as "a/dba.csv" and
        // "b/dba.csv", are refused rather than one silently replacing the other.
        if (found[size_t(index)])
            throw fail(QStringLiteral("Das Archiv enthält die Datei %1 mehrfach.")
                           .arg(sourceNames[size_t(index)]));
        found[size_t(index)] = true;
        QByteArray& bytes = sources[size_t(index)];
        std::array<char, 64 * 1024> block;
        for (;;) {
            const la_ssize_t got = archive_read_data(reader.get(), block.data(), block.size());
            if (got < 0)
                throw fail(QStringLiteral("Das Archiv ist beschädigt (%1).")
                               .arg(archiveError(reader.get())));
            if (got == 0)
                break;
            total += got;
            // The caps are checked before appending, so no buffer ever grows past EntryCap (64
            // MiB) and the three together never pass TotalCap (128 MiB).
            if (bytes.size() + got > CatalogueArchive::EntryCap ||
                total > CatalogueArchive::TotalCap)
                throw fail(QStringLiteral("Die Datei %1 im Archiv ist zu groß.")
                               .arg(sourceNames[size_t(index)]));
            bytes.append(block.data(), qsizetype(got));
        }
    }
    // At EOF all three sources must have been found; the first one missing, in names() order, is
    // the one reported.
    for (size_t i = 0; i < sourceNames.size(); ++i)
        if (!found[i])
            throw fail(QStringLiteral("Das Archiv enthält keine Datei %1.").arg(sourceNames[i]));
    return sources;
}

// Writes one entry per source in names() order, each as a regular file with mode 0644 and its
// exact size, into a gzip-compressed ustar archive.
void CatalogueArchive::write(const QString& archivePath, const QByteArray& dba,
                             const QByteArray& dbc, const QByteArray& dbd, const QString& topFolder)
{
    std::unique_ptr<archive, WriterDeleter> writer(archive_write_new());
    archive_write_add_filter_gzip(writer.get());
    archive_write_set_format_ustar(writer.get());
    // The lambda reads the writer's error text when it is called, so each throw reports the
    // failure of the step that just failed.
    const auto fail = [&] {
        return Error(QStringLiteral("Das Katalog-Archiv %1 kann nicht geschrieben werden: %2")
                         .arg(archivePath, archiveError(writer.get())));
    };
    if (archive_write_open_filename(writer.get(), QFile::encodeName(archivePath).constData()) !=
        ARCHIVE_OK)
        throw fail();
    // Pointers in the order of names(), so dba is stored as dba.csv and so on.
    const std::array<const QByteArray*, 3> contents{&dba, &dbc, &dbd};
    const std::array<QString, 3>& sourceNames = CatalogueSources::names();
    for (size_t i = 0; i < sourceNames.size(); ++i) {
        std::unique_ptr<archive_entry, void (*)(archive_entry*)> entry(archive_entry_new(),
                                                                       archive_entry_free);
        // With topFolder "demo" the entry is named "demo/dba.csv"; with an empty topFolder it is
        // plain "dba.csv". read() accepts both, because it compares only base names.
        const QString name =
            topFolder.isEmpty() ? sourceNames[i] : topFolder + QLatin1Char('/') + sourceNames[i];
        archive_entry_set_pathname(entry.get(), name.toUtf8().constData());
        // A tar header records the size before the data, so the size must be set before the header
        // is written.
        archive_entry_set_size(entry.get(), contents[i]->size());
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_perm(entry.get(), 0644);
        // A short write counts as a failure just like an error return.
        if (archive_write_header(writer.get(), entry.get()) != ARCHIVE_OK ||
            archive_write_data(writer.get(), contents[i]->constData(),
                               size_t(contents[i]->size())) != la_ssize_t(contents[i]->size()))
            throw fail();
    }
    // Closing writes out the last gzip and tar blocks; if that fails, the archive is incomplete
    // and the function throws.
    if (archive_write_close(writer.get()) != ARCHIVE_OK)
        throw fail();
}

} // namespace pelvaro::updates
