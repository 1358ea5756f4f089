#pragma once

#include "cli/CliCommand.h"

#include <QString>
#include <QStringList>

#include <optional>

class QTextStream;

namespace pelvaro::cli {

// "indexnow key|check FILE.sit": the site's IndexNow key and its key file.
class IndexNowCommands : public CliCommand
{
public:
    // The key file is fetched with the proxy, time limit and extra certificates of the
    // settings in `settingsFile`, as a run would fetch it.
    IndexNowCommands(QTextStream& out, QTextStream& err, const QString& settingsFile)
        : CliCommand(out, err), m_settingsFile(settingsFile)
    {
    }

    int run(const QStringList& arguments);

    // What a command that needs the site's key says when the file has none.
    static QString noKeyText(const QString& path);

private:
    // Prints the key, creating and saving one when the file has none (or an unusable one).
    int key(const QStringList& arguments);
    // Fetches the key file: Done when it holds the key, PartlyFailed when the server has
    // no such file or another content (the site's IndexNow services would be held back),
    // AllFailed when the server could not be asked.
    int check(const QStringList& arguments);

    QString m_settingsFile;
};

} // namespace pelvaro::cli
