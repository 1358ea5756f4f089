#pragma once

// The parts of an exchange's address work: the target and proxy as the settings and the
// catalogue write them, and the request bytes built from them. Internal to the exchange.

#include "submit/HttpExchange.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace pelvaro::submit::http {

struct HostPort
{
    QByteArray host;   // as written, an IPv6 literal with its brackets (the Host header)
    QByteArray lookup; // what the resolver gets
    std::optional<quint16> port;
    bool ok = false;
};

// The target address, read by hand on its Windows-1252 bytes: a parser that normalises
// would change the bytes the services expect to see.
struct Target
{
    QByteArray wire; // the whole address as sent through a proxy
    HostPort hostPort;
    QByteArray pathAndQuery;               // as sent to the server itself
    std::optional<QByteArray> credentials; // "user:password"
    bool tls = false;

    quint16 port() const { return hostPort.port.value_or(tls ? 443 : 80); }
};

struct ParsedTarget
{
    std::optional<Target> target;
    QString problem;
};

struct ProxySetting
{
    QByteArray host;
    quint16 port = 80;
};

struct ParsedProxy
{
    std::optional<ProxySetting> proxy; // empty with an empty problem: direct
    QString problem;
};

ParsedTarget parseTarget(const QString& url);
ParsedProxy parseProxy(const QString& proxyHost, const QString& proxyPort);
// Over TLS the proxy only carries the tunnel: the request inside is the direct one.
QByteArray buildRequest(const ExchangeRequest& request, const Target& target, bool viaProxy);
bool isIpLiteral(const QByteArray& host);
// Names under ".invalid" never resolve (RFC 6761); answering at once spares a round trip
// to a name server that may not even be reachable.
bool reservedInvalidName(QByteArray host);

} // namespace pelvaro::submit::http
