#pragma once

#include <QString>

#include <optional>

namespace pelvaro::base {
struct Settings;
}

namespace pelvaro::submit {

struct ExchangeRequest;

// Whether https exchanges offer a session from an earlier exchange with the same host and
// port: on, unless the environment variable PELVARO_TLS_SESSIONS is "0" when first asked
// (so a whole run can be measured without resumption).
bool tlsSessionReuseDefault();

// How every exchange of the program reaches its server: the proxy, the idle time limit, the
// extra certificates for https and whether TLS sessions are resumed. Runs, previews, the
// IndexNow window, the key-file check and the update fetch all take them from the settings
// through from(), so that a new setting is added in one place.
struct ConnectionSettings
{
    QString proxyHost;       // IDGlobProxy: empty means no proxy; "host" or "host:port"
    QString proxyPort;       // IDGlobProxyPort: used when proxyHost names no port
    int idleTimeLimit = 120; // IDZeitlimit: seconds without a byte received; 0: none
    QString caFile;          // IDZusatzZertifikate: trusted besides the system's store
    // Whether https exchanges resume earlier TLS sessions with a server.
    bool reuseTlsSessions = tlsSessionReuseDefault();

    // What a command line call sets for itself instead of the settings.
    struct Overrides
    {
        // --proxy HOST[:PORT]: replaces host and port; empty: the setting's proxy.
        QString proxy;
        // --ca-file: given, even empty, it names the file for this call.
        std::optional<QString> caFile;
    };

    static ConnectionSettings from(const base::Settings& settings, const Overrides& overrides = {});
    // Sets the connection fields of `request`, leaving what it asks for as it is.
    void applyTo(ExchangeRequest& request) const;

    bool operator==(const ConnectionSettings&) const = default;
};

} // namespace pelvaro::submit
