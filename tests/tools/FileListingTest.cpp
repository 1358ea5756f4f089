/*
 * Exercises FileListing against real folders made under the test root: listFiles reads a folder's
 * entries with their attributes, arrange orders them into rows for each view, and the format and
 * caption helpers turn values into display text. Each disk test builds its own subfolder through
 * makeFolder and writeFile and then checks the listing. The lines and names helpers flatten
 * arranged rows into strings, so one comparison checks order, grouping and attributes together.
 * The tests expect root to see the same "R" attribute as anyone else, because it follows the
 * permission bits.
 */
#include "tools/FileListing.h"

#include "TestDirs.h"
#include "UnreadableFolder.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

using pelvaro::test::TestDirs;
using pelvaro::test::UnreadableFolder;
using pelvaro::tools::FileEntry;
using pelvaro::tools::FileListing;
using pelvaro::tools::FileListRow;
using pelvaro::tools::FileView;

namespace {

// A local time with non-zero seconds and single-digit day, month, hour and minute, so the
// formatting test shows padding: it should appear as "07.05.31 08:09:03", day first with a
// two-digit year.
const QDateTime someTime(QDate(2031, 5, 7), QTime(8, 9, 3));

// mkpath also creates the test root if needed, and succeeds when the folder already exists.
QString makeFolder(const QString& name)
{
    const QString path = TestDirs::root() + QLatin1Char('/') + name;
    QDir().mkpath(path);
    return path;
}

// Writes size bytes of 'x', so each file's size is known exactly, then sets its modification time.
void writeFile(const QString& path, qint64 size, const QDateTime& modified = someTime)
{
    QFile file(path);
    // An ASSERT inside a void helper returns only from this helper, not from the calling test,
    // which then goes on with a missing file.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(QByteArray(size, 'x'));
    file.flush(); // a later flush would stamp the time of writing
    // The file is closed only when it goes out of scope, after the time has been set; the flush
    // above means that close has nothing left to write.
    file.setFileTime(modified, QFileDevice::FileModificationTime);
}

// One line per row in the order the view shows them: a file's name, size, type and
// attributes, or a group's caption.
QStringList lines(const std::vector<FileEntry>& entries, FileView view)
{
    QStringList result;
    // Group rows carry a type and a count, and file rows carry an index into entries; the helper
    // relies on that index being valid for the same vector.
    for (const FileListRow& row : FileListing::arrange(entries, view)) {
        if (row.isGroup()) {
            result << QStringLiteral("# ") +
                          FileListing::groupCaption(row.groupType, row.groupSize);
            continue;
        }
        const FileEntry& e = entries[size_t(row.entry)];
        // The two-argument arg fills %3 and %4 in one step, so an empty type leaves an empty field
        // between the bars, as in ".htaccess|10||H".
        result << QStringLiteral("%1|%2|%3|%4")
                      .arg(e.FileName)
                      .arg(e.FileSize)
                      .arg(e.FileType, e.FileAttr);
    }
    return result;
}

// Builds an entry without touching the disk, taking its type from fileType just as a listed file
// would get it, so the arrange tests need no files.
FileEntry entry(const char* name, const QDateTime& modified = someTime)
{
    FileEntry e;
    e.FileName = QString::fromUtf8(name);
    e.FileType = FileListing::fileType(e.FileName);
    e.FileModified = modified;
    return e;
}

// Unlike lines, shows a group by its raw type rather than its caption, so the group of files
// without a type appears as "# ".
QStringList names(const std::vector<FileEntry>& entries, FileView view)
{
    QStringList result;
    for (const FileListRow& row : FileListing::arrange(entries, view))
        result << (row.isGroup() ? QStringLiteral("# ") + row.groupType
                                 : entries[size_t(row.entry)].FileName);
    return result;
}

} // namespace

// Builds a folder holding plain files, read-only files, hidden files, a FIFO, symlinks and a
// subfolder, then checks which entries are listed and what attributes each one gets.
TEST(FileListing, ListsEveryEntryThatIsNotAFolderWithItsAttributes)
{
    const QString folder = makeFolder(QStringLiteral("site"));
    const auto at = [&folder](const char* name) -> QString {
        return folder + QLatin1Char('/') + QString::fromUtf8(name);
    };
    writeFile(at("index.html"), 1234);
    writeFile(at(".htaccess"), 10);
    writeFile(at("Schreibgeschützt.TXT"), 3);
    // A hidden, empty, read-only file, expected to get both "R" and "H".
    writeFile(at(".alt.htm"), 0);
    ::chmod(QFile::encodeName(at("Schreibgeschützt.TXT")).constData(), 0444);
    ::chmod(QFile::encodeName(at(".alt.htm")).constData(), 0444);
    // A FIFO is expected to be listed with size 0 and the "S" attribute.
    ASSERT_EQ(::mkfifo(QFile::encodeName(at("pipe")).constData(), 0644), 0);
    // A dangling link is listed as the link itself, and its size is that of the link: the length
    // of its target "nirgends", which is 8.
    ASSERT_TRUE(QFile::link(QStringLiteral("nirgends"), at("verwaist")));
    // A link to a file takes on the target's size and type: 1234 bytes, HTML.
    ASSERT_TRUE(QFile::link(at("index.html"), at("zu-index.html")));
    QDir(folder).mkdir(QStringLiteral("unter"));
    // The subfolder "unter" and the link to it must both be left out of the listing.
    ASSERT_TRUE(QFile::link(at("unter"), at("zu-unter")));

    const std::vector<FileEntry> entries = FileListing::listFiles(folder);

    // "R" follows the permission bits even for root; links count as what they point at,
    // a dangling one as itself.
    EXPECT_EQ(
        lines(entries, FileView::Default),
        (QStringList{QStringLiteral(".alt.htm|0|HTM|RH"), QStringLiteral(".htaccess|10||H"),
                     QStringLiteral("index.html|1234|HTML|"), QStringLiteral("pipe|0||S"),
                     QStringLiteral("Schreibgeschützt.TXT|3|TXT|R"), QStringLiteral("verwaist|8||"),
                     QStringLiteral("zu-index.html|1234|HTML|")}));
    for (const FileEntry& e : entries) {
        // FilePath holds the containing folder, not the full path of the file.
        EXPECT_EQ(e.FilePath, folder);
        if (e.FileName == QStringLiteral("index.html")) {
            // Shows that listFiles reads back the time that setFileTime wrote.
            EXPECT_EQ(e.FileModified, someTime);
        }
    }
}

TEST(FileListing, TypeIsTheLastExtensionInUpperCase)
{
    // Only the text after the last dot counts, in upper case. A leading dot alone does not start
    // an extension, a trailing dot gives an empty type, and non-ASCII letters are upper-cased too
    // ("ä.öl" gives "ÖL").
    const std::pair<const char*, const char*> cases[] = {
        {"index.html", "HTML"}, {"Seite.Htm", "HTM"},     {"archiv.tar.gz", "GZ"}, {"README", ""},
        {".htaccess", ""},      {".config.json", "JSON"}, {"punkt.", ""},          {"ä.öl", "ÖL"},
    };
    for (const auto& [name, type] : cases)
        EXPECT_EQ(FileListing::fileType(QString::fromUtf8(name)), QString::fromUtf8(type)) << name;
}

TEST(FileListing, FormatsSizesWithGermanGroupingAndDatesDayFirst)
{
    // Dots group the thousands; 5000000000 does not fit in 32 bits, so that case checks that the
    // full qint64 is used.
    const std::pair<qint64, const char*> sizes[] = {{0, "0"},
                                                    {999, "999"},
                                                    {1000, "1.000"},
                                                    {1234567, "1.234.567"},
                                                    {5000000000LL, "5.000.000.000"}};
    for (const auto& [size, text] : sizes)
        EXPECT_EQ(FileListing::formatSize(size), QString::fromLatin1(text));
    EXPECT_EQ(FileListing::formatModified(someTime), QStringLiteral("07.05.31 08:09:03"));
    // The same instant expressed in UTC must still print as the local clock time.
    EXPECT_EQ(FileListing::formatModified(someTime.toUTC()), QStringLiteral("07.05.31 08:09:03"))
        << "shown in local time whatever the time's zone";
}

TEST(FileListing, ArrangesByNameByTypeAndByTime)
{
    // All entries share someTime except b.htm (one day earlier), Zebra (one second later) and
    // a.htm (one day later), which makes the ByTime order visible.
    const std::vector<FileEntry> entries{entry("b.htm", someTime.addDays(-1)),
                                         entry("Ärger.html"),
                                         entry("Zebra", someTime.addSecs(1)),
                                         entry("apfel.HTML"),
                                         entry("index.html"),
                                         entry("Index.html"),
                                         entry("a.htm", someTime.addDays(1)),
                                         entry("bild.png")};

    // German dictionary order: Ä beside A, case ignored, the exact name breaking the tie.
    EXPECT_EQ(names(entries, FileView::Default),
              (QStringList{QStringLiteral("a.htm"), QStringLiteral("apfel.HTML"),
                           QStringLiteral("Ärger.html"), QStringLiteral("b.htm"),
                           QStringLiteral("bild.png"), QStringLiteral("Index.html"),
                           QStringLiteral("index.html"), QStringLiteral("Zebra")}));
    // Groups come in type order, with the empty type last; within a group, entries keep name
    // order. "apfel.HTML" joins the HTML group because types are upper-cased.
    EXPECT_EQ(
        names(entries, FileView::ByType),
        (QStringList{QStringLiteral("# HTM"), QStringLiteral("a.htm"), QStringLiteral("b.htm"),
                     QStringLiteral("# HTML"), QStringLiteral("apfel.HTML"),
                     QStringLiteral("Ärger.html"), QStringLiteral("Index.html"),
                     QStringLiteral("index.html"), QStringLiteral("# PNG"),
                     QStringLiteral("bild.png"), QStringLiteral("# "), QStringLiteral("Zebra")}));
    // Newest first: a.htm (+1 day) and Zebra (+1 second), then the five entries with equal times
    // in name order, then b.htm (−1 day).
    EXPECT_EQ(names(entries, FileView::ByTime),
              (QStringList{QStringLiteral("a.htm"), QStringLiteral("Zebra"),
                           QStringLiteral("apfel.HTML"), QStringLiteral("Ärger.html"),
                           QStringLiteral("bild.png"), QStringLiteral("Index.html"),
                           QStringLiteral("index.html"), QStringLiteral("b.htm")}));

    const std::vector<FileListRow> byType = FileListing::arrange(entries, FileView::ByType);
    // Row 3 is the HTML group header (rows 0–2 are "# HTM", a.htm, b.htm), and it counts four
    // files.
    EXPECT_EQ(FileListing::groupCaption(byType[3].groupType, byType[3].groupSize),
              QStringLiteral("HTML (4 Dateien)"));
    // An empty type gets its own caption, and a count of one uses the singular "Datei".
    EXPECT_EQ(FileListing::groupCaption(QString(), 1), QStringLiteral("Ohne Typ (1 Datei)"));
    // With no entries there are no rows, and so no empty group headers either.
    EXPECT_TRUE(FileListing::arrange({}, FileView::ByType).empty());
}

// Expects hidden folders and links to folders to be listed, and files and dangling links to be
// left out. The order is German dictionary order, which puts "Ü" among the U's, after "b".
TEST(FileListing, SubfoldersAreTheFoldersAndLinksToFoldersInNameOrder)
{
    const QString folder = makeFolder(QStringLiteral("baum"));
    for (const char* name : {"b", "A", ".versteckt", "Ü"})
        QDir(folder).mkdir(QString::fromUtf8(name));
    writeFile(folder + QStringLiteral("/datei.html"), 1);
    ASSERT_TRUE(QFile::link(folder + QStringLiteral("/b"), folder + QStringLiteral("/zu-b")));
    ASSERT_TRUE(QFile::link(QStringLiteral("nirgends"), folder + QStringLiteral("/verwaist")));

    EXPECT_EQ(FileListing::listSubfolders(folder),
              (QStringList{QStringLiteral(".versteckt"), QStringLiteral("A"), QStringLiteral("b"),
                           QStringLiteral("Ü"), QStringLiteral("zu-b")}));
    // Joining to the root adds no second slash.
    EXPECT_EQ(FileListing::childPath(QStringLiteral("/"), QStringLiteral("etc")),
              QStringLiteral("/etc"));
    EXPECT_EQ(FileListing::childPath(folder, QStringLiteral("b")), folder + QStringLiteral("/b"));
}

TEST(FileListing, AFolderThatCannotBeReadHasNoEntriesAndNoSubfolders)
{
    const QString folder = makeFolder(QStringLiteral("gesperrt"));
    QDir(folder).mkdir(QStringLiteral("innen"));
    writeFile(folder + QStringLiteral("/index.html"), 1);
    {
        // The guard lasts only for this block; once it is gone, the folder can be listed again.
        const UnreadableFolder locked(folder);
        EXPECT_TRUE(FileListing::listFiles(folder).empty());
        EXPECT_TRUE(FileListing::listSubfolders(folder).isEmpty());
    }
    EXPECT_EQ(FileListing::listFiles(folder).size(), 1u) << "the guard gave the folder back";

    // A folder that does not exist, and a path that names a file, both give empty results.
    EXPECT_TRUE(FileListing::listFiles(folder + QStringLiteral("/fehlt")).empty());
    EXPECT_TRUE(FileListing::listSubfolders(folder + QStringLiteral("/index.html")).isEmpty());
}
