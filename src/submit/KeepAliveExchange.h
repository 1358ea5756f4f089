#pragma once

#include "submit/ConnectionSettings.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <atomic>
#include <memory>

namespace pelvaro::submit {

// GET over HTTP/1.1 with one persistent connection: the crawl of a site asks one server for
// page after page, and a new TCP and TLS handshake per page would cost more than the pages.
// The connection is kept while the server keeps it and the next page is on the same scheme,
// host and port; a kept connection the server has closed meanwhile is replaced once,
// without the caller noticing. Bodies come by Content-Length, chunked or until the server
// closes, and are capped. Not thread-safe, except cancel(), which may come from any thread
// and ends the running fetch and every later one.
class KeepAliveExchange
{
public:
    // One page asked for by a crawl.
    struct Request
    {
        QString url; // http:// or https://
        // Asked with when a former fetch saw them: an unchanged page then answers 304.
        QByteArray ifNoneMatch;
        QByteArray ifModifiedSince;
    };

    // A page's answer. `answered` means a whole HTTP answer came, whatever its status.
    struct Answer
    {
        bool answered = false;
        bool cancelled = false;
        int status = 0;
        QString statusText;
        // Header lines as received, names in lower case; a folded line is joined to its head.
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        // The body was longer than the fetch's cap: `body` holds the cap's worth.
        bool truncated = false;
        // Why no answer came (German), when none came.
        QString failure;

        // The value of the first header of that name (lower case), or empty.
        QByteArray header(QByteArrayView name) const;
    };

    KeepAliveExchange(const ConnectionSettings& connection, const QByteArray& userAgent,
                      qsizetype bodyCap);
    ~KeepAliveExchange();
    KeepAliveExchange(const KeepAliveExchange&) = delete;
    KeepAliveExchange& operator=(const KeepAliveExchange&) = delete;

    Answer get(const Request& request);
    void cancel();

    // TCP connections opened so far: what keeping them open saves shows here.
    int connectionsOpened() const { return m_connectionsOpened; }

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    int m_connectionsOpened = 0;
};

} // namespace pelvaro::submit
