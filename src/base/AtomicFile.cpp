#include "base/AtomicFile.h"

#include "base/SystemError.h"

#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>

namespace pelvaro::base {

QString AtomicFile::write(const QString& path, const QByteArray& bytes)
{
    // QSaveFile words these two refusals itself, in English and without a number; the
    // system's reason says the same.
    const QFileInfo target(path);
    if (target.isDir())
        return SystemError::text(EISDIR);
    if (target.exists() && !target.isWritable())
        return SystemError::text(EACCES);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return SystemError::fromSystemText(file.errorString());
    if (file.write(bytes) != bytes.size()) {
        const QString reason = SystemError::fromSystemText(file.errorString());
        file.cancelWriting();
        return reason;
    }
    if (!file.commit())
        return SystemError::fromSystemText(file.errorString());
    return QString();
}

} // namespace pelvaro::base
