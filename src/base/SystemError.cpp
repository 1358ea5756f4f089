/*
 * Turns errno values and system error texts into German messages that keep the system's own
 * wording in brackets. text() looks the number up in a fixed table of 24 common reasons. An
 * unlisted number falls back to "Systemfehler" followed by the number. fromSystemText() recovers a
 * number by comparing the given text with the system wording of each table entry, so only those 24
 * reasons can be recognised from text.
 */
#include "base/SystemError.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

namespace pelvaro::base {

namespace {

// The reasons a file, folder or connection of this program commonly fails for. Anything
// rarer keeps its number, which is what a search needs.
const std::array<std::pair<int, const char*>, 24> germanReasons{{
    {EPERM, "Vorgang nicht erlaubt"},
    {ENOENT, "Datei oder Verzeichnis nicht vorhanden"},
    {EIO, "Ein-/Ausgabefehler"},
    {ENOMEM, "Nicht genügend Speicher"},
    {EACCES, "Zugriff verweigert"},
    {EEXIST, "Die Datei existiert bereits"},
    {ENOTDIR, "Ist kein Verzeichnis"},
    {EISDIR, "Ist ein Verzeichnis"},
    {EINVAL, "Ungültiges Argument"},
    {EMFILE, "Zu viele offene Dateien"},
    {EFBIG, "Die Datei ist zu groß"},
    {ENOSPC, "Kein Platz mehr auf dem Datenträger"},
    {EROFS, "Das Dateisystem ist nur lesbar"},
    {EPIPE, "Die Verbindung wurde unterbrochen"},
    {ENAMETOOLONG, "Der Dateiname ist zu lang"},
    {ENOTEMPTY, "Das Verzeichnis ist nicht leer"},
    {EDQUOT, "Das Speicherkontingent ist erschöpft"},
    {EADDRINUSE, "Die Adresse wird bereits verwendet"},
    {EADDRNOTAVAIL, "Die Adresse ist nicht verfügbar"},
    {ENETUNREACH, "Das Netz ist nicht erreichbar"},
    {ECONNRESET, "Die Verbindung wurde von der Gegenseite zurückgesetzt"},
    {ETIMEDOUT, "Zeitüberschreitung der Verbindung"},
    {ECONNREFUSED, "Verbindung abgelehnt"},
    {EHOSTUNREACH, "Der Host ist nicht erreichbar"},
}};

QString systemWording(int errorNumber)
{
    char buffer[256];
    // The GNU variant: it returns the text, which need not be in the buffer.
    return QString::fromLocal8Bit(strerror_r(errorNumber, buffer, sizeof buffer));
}

} // namespace

QString SystemError::text(int errorNumber)
{
    const QString wording = systemWording(errorNumber);
    for (const auto& [number, german] : germanReasons)
        if (number == errorNumber)
            return QStringLiteral("%1 (%2)").arg(QString::fromUtf8(german), wording);
    // An unlisted number n gives "Systemfehler n (wording)", keeping the number and the system's
    // text.
    return QStringLiteral("Systemfehler %1 (%2)").arg(errorNumber).arg(wording);
}

QString SystemError::fromSystemText(const QString& systemText)
{
    for (const auto& [number, german] : germanReasons)
        if (systemWording(number) == systemText)
            return text(number);
    return systemText;
}

} // namespace pelvaro::base
