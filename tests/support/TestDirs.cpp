/*
 * Gives every test its own temporary directory tree. A gtest listener, added by installTestDirs(),
 * creates the tree when a test starts and deletes it when the test ends. The listener also points
 * PELVARO_HOME and the XDG variables into that tree. The TestDirs accessors build their paths from
 * the directory of the running test.
 */
#include "TestDirs.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace pelvaro::test {

namespace {

// Holds the directory of the running test; it is null between tests, and resetting it removes the
// whole tree from disk.
std::unique_ptr<QTemporaryDir> currentDir;

class TestDirListener : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo&) override
    {
        currentDir = std::make_unique<QTemporaryDir>();
        const QString base = currentDir->path();
        // The subfolders are created up front, because the environment variables below point into
        // them.
        for (const char* sub : {"home", "config", "runtime", "data", "cache"})
            QDir(base).mkpath(QString::fromLatin1(sub));
        qputenv("PELVARO_HOME", QFile::encodeName(base + QStringLiteral("/home")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(base + QStringLiteral("/config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(base + QStringLiteral("/data")));
        // The crawl cache of a site file goes beside the user's other cached data.
        qputenv("XDG_CACHE_HOME", QFile::encodeName(base + QStringLiteral("/cache")));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(base + QStringLiteral("/runtime")));
        // Only the owner gets access to the runtime folder, with read, write and execute set.
        QFile::setPermissions(base + QStringLiteral("/runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // QSettings reads XDG_CONFIG_HOME once per process; the path is set again for
        // every test so no test sees another's settings, let alone the user's.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                           base + QStringLiteral("/config"));
    }
    void OnTestEnd(const ::testing::TestInfo&) override { currentDir.reset(); }
};

} // namespace

QString TestDirs::root()
{
    // Outside a running test there is no directory, so the result is an empty string, and every
    // derived path then starts at "/".
    return currentDir ? currentDir->path() : QString();
}

QString TestDirs::programDir()
{
    return root() + QStringLiteral("/home");
}

QString TestDirs::configDir()
{
    return root() + QStringLiteral("/config");
}

QString TestDirs::runtimeDir()
{
    return root() + QStringLiteral("/runtime");
}

QString TestDirs::cacheDir()
{
    return root() + QStringLiteral("/cache");
}

QString TestDirs::settingsFile()
{
    // A fixed file below configDir(); the tests read it as the program's settings file.
    return configDir() + QStringLiteral("/Trevanix GmbH/Pelvaro! 1.6.1.ini");
}

void installTestDirs()
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new TestDirListener);
}

QString binaryDir()
{
    return QStringLiteral(PELVARO_BINARY_DIR);
}

} // namespace pelvaro::test
