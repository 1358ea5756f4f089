#include "submit/ConnectionSettings.h"

#include "base/SettingsStore.h"
#include "submit/HttpExchange.h"

namespace pelvaro::submit {

ConnectionSettings ConnectionSettings::from(const base::Settings& settings,
                                            const Overrides& overrides)
{
    ConnectionSettings connection;
    connection.proxyHost = settings.proxyHost;
    connection.proxyPort = settings.proxyPort;
    connection.idleTimeLimit = settings.idleTimeLimit;
    connection.caFile = overrides.caFile.value_or(settings.caFile);
    if (!overrides.proxy.isEmpty()) {
        // The option names the port with the host or not at all: the setting's port would
        // belong to another proxy.
        connection.proxyHost = overrides.proxy;
        connection.proxyPort.clear();
    }
    return connection;
}

void ConnectionSettings::applyTo(ExchangeRequest& request) const
{
    request.proxyHost = proxyHost;
    request.proxyPort = proxyPort;
    request.idleTimeLimit = idleTimeLimit;
    request.caFile = caFile;
    request.reuseTlsSessions = reuseTlsSessions;
}

} // namespace pelvaro::submit
