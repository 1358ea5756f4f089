#include "submit/HttpAddress.h"

#include "base/Windows1252.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstring>

namespace pelvaro::submit::http {

using base::Windows1252;

namespace {

// A line break inside a header value (the Referer, the content type) would end its line
// early and let the rest pose as header lines; escaped, it stays part of the value.
QByteArray escapeLineBreaks(QByteArray address)
{
    if (address.contains('\r') || address.contains('\n'))
        address.replace('\r', "%0D").replace('\n', "%0A");
    return address;
}

// The addresses are built by putting the site's words into the services' form addresses, so
// they hold blanks, umlauts (as Windows-1252 bytes) and other bytes no request target may
// hold; sent raw, a blank ends the target and current servers refuse the request. On the
// wire they go percent-encoded. Whatever a query may hold, "%" with it, stays as it is, so
// what the catalogue or the site had encoded already is not encoded twice.
QByteArray encodeRequestTarget(const QByteArray& target)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    const auto mustEncode = [](unsigned char c) {
        return c <= ' ' || c >= 0x7f || std::strchr("\"<>\\^`{|}", c) != nullptr;
    };
    if (std::none_of(target.begin(), target.end(), [&](char c) { return mustEncode(c); }))
        return target;
    QByteArray out;
    out.reserve(target.size() + 16);
    for (const char c : target) {
        const auto byte = static_cast<unsigned char>(c);
        if (mustEncode(byte)) {
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 0x0f];
        } else {
            out += c;
        }
    }
    return out;
}

bool hasControlOrBlank(const QByteArray& text)
{
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return (c >= 0 && c <= ' ') || c == 0x7f; });
}

std::optional<quint16> parsePort(const QByteArray& digits)
{
    if (digits.isEmpty() || digits.size() > 5)
        return std::nullopt;
    int port = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        port = port * 10 + (c - '0');
    }
    if (port < 1 || port > 65535)
        return std::nullopt;
    return quint16(port);
}

// "host", "host:port", "[v6]" or "[v6]:port"; an empty port (a trailing colon) is no port.
HostPort splitHostPort(const QByteArray& text)
{
    HostPort out;
    QByteArray portText;
    if (text.startsWith('[')) {
        const qsizetype close = text.indexOf(']');
        if (close < 0)
            return out;
        out.host = text.left(close + 1);
        out.lookup = text.mid(1, close - 1);
        const QByteArray rest = text.mid(close + 1);
        if (!rest.isEmpty() && !rest.startsWith(':'))
            return out;
        portText = rest.mid(1);
    } else {
        const qsizetype colon = text.indexOf(':');
        out.host = colon < 0 ? text : text.left(colon);
        out.lookup = out.host;
        portText = colon < 0 ? QByteArray() : text.mid(colon + 1);
    }
    if (out.lookup.isEmpty())
        return out;
    if (!portText.isEmpty()) {
        out.port = parsePort(portText);
        if (!out.port)
            return out;
    }
    out.ok = true;
    return out;
}

bool startsWithHttpScheme(const QByteArray& bytes)
{
    return bytes.left(7).toLower() == "http://";
}

bool startsWithHttpsScheme(const QByteArray& bytes)
{
    return bytes.left(8).toLower() == "https://";
}

} // namespace

bool isIpLiteral(const QByteArray& host)
{
    unsigned char address[sizeof(in6_addr)];
    return ::inet_pton(AF_INET, host.constData(), address) == 1 ||
           ::inet_pton(AF_INET6, host.constData(), address) == 1;
}

ParsedTarget parseTarget(const QString& url)
{
    ParsedTarget out;
    Target t;
    t.wire = Windows1252::encode(url);
    t.tls = startsWithHttpsScheme(t.wire);
    if (!t.tls && !startsWithHttpScheme(t.wire)) {
        out.problem = QStringLiteral("Nicht unterstützte Adresse: ") + url;
        return out;
    }
    const qsizetype start = t.tls ? 8 : 7;
    qsizetype end = start;
    while (end < t.wire.size() && t.wire.at(end) != '/' && t.wire.at(end) != '?')
        ++end;
    QByteArray authority = t.wire.mid(start, end - start);
    const qsizetype at = authority.lastIndexOf('@');
    if (at >= 0) {
        const QByteArray userInfo = authority.left(at);
        const qsizetype colon = userInfo.indexOf(':');
        if (colon > 0)
            t.credentials = userInfo;
        authority = authority.mid(at + 1);
    }
    t.hostPort = splitHostPort(authority);
    // The host goes into the Host line as it is written.
    if (!t.hostPort.ok || hasControlOrBlank(t.hostPort.host)) {
        out.problem = QStringLiteral("Ungültige Zieladresse: ") + url;
        return out;
    }
    const QByteArray rest = encodeRequestTarget(t.wire.mid(end));
    t.pathAndQuery = rest.startsWith('/') ? rest : '/' + rest;
    // The user part of an address sent through a proxy is encoded as well: a line break
    // in it must not end the request line.
    t.wire = t.wire.left(start) + encodeRequestTarget(t.wire.mid(start, end - start)) + rest;
    out.target = t;
    return out;
}

ParsedProxy parseProxy(const QString& proxyHost, const QString& proxyPort)
{
    ParsedProxy out;
    QByteArray text = proxyHost.trimmed().toUtf8();
    if (text.isEmpty())
        return out;
    // People paste the proxy as an address; its host and port are what is meant.
    if (startsWithHttpScheme(text))
        text = text.mid(7);
    const qsizetype slash = text.indexOf('/');
    if (slash >= 0)
        text = text.left(slash);
    const HostPort hp = splitHostPort(text);
    std::optional<quint16> port = hp.port;
    const QByteArray portSetting = proxyPort.trimmed().toUtf8();
    if (!port)
        port = portSetting.isEmpty() ? std::optional<quint16>(80) : parsePort(portSetting);
    if (!hp.ok || !port) {
        out.problem = QStringLiteral("Ungültige Proxy-Einstellung: ") + proxyHost;
        if (!hp.port)
            out.problem += QStringLiteral(", Port ") + proxyPort;
        return out;
    }
    out.proxy = ProxySetting{hp.lookup, *port};
    return out;
}

QByteArray buildRequest(const ExchangeRequest& request, const Target& target, bool viaProxy)
{
    viaProxy = viaProxy && !target.tls;
    const QByteArray crlf = "\r\n";
    QByteArray out;
    out += request.post ? "POST " : "GET ";
    out += viaProxy ? target.wire : target.pathAndQuery;
    out += " HTTP/1.0" + crlf;
    out += "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*" + crlf;
    if (!request.referer.isEmpty())
        out += "Referer: " + escapeLineBreaks(Windows1252::encode(request.referer)) + crlf;
    if (request.post)
        out += "Content-Type: " +
               (request.contentType.isEmpty() ? QByteArray("application/x-www-form-urlencoded")
                                              : escapeLineBreaks(request.contentType)) +
               crlf;
    out += "User-Agent: Mozilla/3.0 (compatible)" + crlf;
    out += "Host: " + target.hostPort.host + crlf;
    // After Host, so the lines every request carries keep their order with or without it.
    if (target.credentials)
        out += "Authorization: Basic " + target.credentials->toBase64() + crlf;
    const QByteArray body = request.post ? Windows1252::encode(request.body) : QByteArray();
    if (request.post)
        out += "Content-Length: " + QByteArray::number(body.size()) + crlf;
    out += crlf;
    out += body;
    return out;
}

bool reservedInvalidName(QByteArray host)
{
    host = host.toLower();
    while (host.endsWith('.'))
        host.chop(1);
    return host == "invalid" || host.endsWith(".invalid");
}

} // namespace pelvaro::submit::http
