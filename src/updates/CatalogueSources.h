#pragma once

#include <QByteArray>
#include <QFileInfo>
#include <QString>

#include <array>

namespace pelvaro::catalogue {
class TDataModule1;
}

namespace pelvaro::updates {

// The catalogue sources a catalogue update carries, dba.csv, dbc.csv and dbd.csv, and their
// installation. Reading them from the archive is CatalogueArchive's part; this one needs no
// archive library, so a program can read archives through a module of its own.
class CatalogueSources
{
public:
    // The contents in the order of names().
    using Files = std::array<QByteArray, 3>;
    static const std::array<QString, 3>& names()
    {
        static const std::array<QString, 3> names{
            QStringLiteral("dba.csv"), QStringLiteral("dbc.csv"), QStringLiteral("dbd.csv")};
        return names;
    }

    // Installs the sources, read from `archivePath`, into the open catalogue in place,
    // keeping each service's Ausgewaehlt, NurManuell and ZuletztRegistriert by Nr; every view
    // reads the new rows. Throws pelvaro::Error with failureText() when they cannot be
    // installed; the old catalogue then stays untouched. Returns the number of services.
    static int install(catalogue::TDataModule1& module, const QString& archivePath,
                       const Files& files);

    // Inline like names(), so that reading an archive does not bring the catalogue.
    static QString failureText(const QString& archivePath, const QString& reason)
    {
        return QStringLiteral("Der neue Katalog aus \"%1\" kann nicht installiert werden. "
                              "Der bisherige Katalog bleibt unverändert.\n%2")
            .arg(QFileInfo(archivePath).fileName(), reason);
    }
};

} // namespace pelvaro::updates
