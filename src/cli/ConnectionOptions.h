#pragma once

#include "submit/ConnectionSettings.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

namespace pelvaro::cli {

// --proxy and --ca-file, which every command that reaches servers takes over the settings.
class ConnectionOptions
{
public:
    void addTo(QCommandLineParser& parser) const { parser.addOptions({m_proxy, m_caFile}); }

    submit::ConnectionSettings::Overrides overrides(const QCommandLineParser& parser) const
    {
        // Given, even empty, --ca-file names the file for this call; else the setting does.
        return {parser.value(m_proxy),
                parser.isSet(m_caFile) ? std::optional(parser.value(m_caFile)) : std::nullopt};
    }

private:
    QCommandLineOption m_proxy{QStringLiteral("proxy"), QString(), QStringLiteral("HOST[:PORT]")};
    QCommandLineOption m_caFile{QStringLiteral("ca-file"), QString(), QStringLiteral("DATEI.pem")};
};

} // namespace pelvaro::cli
