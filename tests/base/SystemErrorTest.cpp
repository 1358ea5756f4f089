#include "base/SystemError.h"
#include "base/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using pelvaro::base::AtomicFile;
using pelvaro::base::SystemError;

namespace {

QString english(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

TEST(SystemError, TellsTheReasonInGermanWithTheSystemsWordsInBrackets)
{
    EXPECT_EQ(SystemError::text(ENOENT),
              QStringLiteral("Datei oder Verzeichnis nicht vorhanden (%1)").arg(english(ENOENT)));
    EXPECT_EQ(SystemError::text(ECONNREFUSED),
              QStringLiteral("Verbindung abgelehnt (%1)").arg(english(ECONNREFUSED)));
    // A rare one keeps its number, which is what a search needs.
    EXPECT_EQ(SystemError::text(EXDEV),
              QStringLiteral("Systemfehler %1 (%2)").arg(EXDEV).arg(english(EXDEV)));

    // A file class's text carries no number: recognised by its words, or left as it is.
    EXPECT_EQ(SystemError::fromSystemText(english(ENOSPC)), SystemError::text(ENOSPC));
    EXPECT_EQ(SystemError::fromSystemText(QStringLiteral("Unknown error")),
              QStringLiteral("Unknown error"));
}

// The reasons a write fails for, as the file commands pass them on.
TEST(SystemError, AnAtomicWriteThatFailsSaysWhyInGerman)
{
    const QTemporaryDir dir;
    const QString missingFolder = dir.filePath(QStringLiteral("fehlt/datei.sit"));
    EXPECT_EQ(AtomicFile::write(missingFolder, "x"), SystemError::text(ENOENT));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("ordner")));
    EXPECT_EQ(AtomicFile::write(dir.filePath(QStringLiteral("ordner")), "x"),
              SystemError::text(EISDIR));
    EXPECT_FALSE(QFile::exists(missingFolder));
    EXPECT_EQ(AtomicFile::write(dir.filePath(QStringLiteral("gut.sit")), "x"), QString());
}
