#pragma once

#include "base/AppInfo.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>

class QLibrary;

namespace pelvaro::cli {

// A module of pelvaro-cli: a part that only some commands need and that brings libraries the
// others should not map (the reports with QtGui, the catalogue archives with libarchive). It
// is looked for first beside the program (the build tree), then where the installation puts
// it (<bindir>/../lib/.../pelvaro); loaded at the first call and never unloaded. A module
// says which program version it was built for and hands out its one object by a C entry
// point; only the module of this very version is taken, as its classes must be laid out as
// ours.
class CliModule
{
public:
    // `title` names it in the messages ("Das Berichtsmodul"), `without` says what the
    // program cannot do when it is missing.
    CliModule(QString fileName, QString title, QString without, const char* versionEntry,
              const char* entry);
    ~CliModule();
    CliModule(const CliModule&) = delete;
    CliModule& operator=(const CliModule&) = delete;

    const QString& fileName() const { return m_fileName; }
    // The module's entry point, to be called as the type the module defines it with; nullptr
    // when the module is missing, cannot be loaded or belongs to another version of the
    // program, and problem() says why, in German.
    QFunctionPointer entry();
    QString problem();
    // The folders looked in, in their order.
    QStringList folders() const;

    // Looks only in this folder, for every module, for a program that is not where the
    // modules are (a test, a benchmark); before the first entry().
    static void setFolder(const QString& folder);

private:
    void load();

    QString m_fileName;
    QString m_title;
    QString m_without;
    const char* m_versionEntry;
    const char* m_entry;
    bool m_tried = false;
    QFunctionPointer m_resolved = nullptr;
    QString m_problem;
    std::unique_ptr<QLibrary> m_library; // never unloads the module
};

// For a module's version entry: the program version it was built with, as a C string that
// outlives every call.
inline const char* moduleBuildVersion()
{
    static const QByteArray text = base::AppInfo::version().toUtf8();
    return text.constData();
}

} // namespace pelvaro::cli

// A module's two entry points, NAMEVersion() with the program version it was built for and
// NAME() with its one object of class Type (owned by the module, alive until the process
// ends), as its interface.
#define PELVARO_CLI_MODULE_ENTRIES(NAME, Interface, Type)                                          \
    extern "C" __attribute__((visibility("default"))) const char* NAME##Version()                  \
    {                                                                                              \
        return pelvaro::cli::moduleBuildVersion();                                                 \
    }                                                                                              \
    extern "C" __attribute__((visibility("default"))) Interface* NAME()                            \
    {                                                                                              \
        static Type object;                                                                        \
        return &object;                                                                            \
    }
// The version entry as the program calls it.
using PelvaroCliModuleVersionEntry = const char* (*)();
