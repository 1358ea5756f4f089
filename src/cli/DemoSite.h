#pragma once

#include "submit/HttpRequestParser.h"

#include <QByteArray>
#include <QString>

namespace pelvaro::cli {

// A folder the demo farm serves as the web site of one host, as a static web server would:
// files by path ("/" and folders ending in "/" by their index.html), ETag and Last-Modified
// with 304 for a request that already has the file, the content type by the extension, a
// folder named without its "/" redirected to it, and the redirects listed in the folder's
// ".umleitungen" (one "PATH STATUS TARGET" per line, read for every request, so they can be
// changed while it runs). Nothing outside the folder is served: no path segment starting
// with a dot (nor "..", nor the redirect table), no symbolic link leading out.
class DemoSite
{
public:
    using Request = submit::HttpRequestParser::Request;

    struct Answer
    {
        int status = 0;
        QByteArray bytes; // the whole HTTP/1.1 answer
    };

    // `host`: lower case, without port.
    DemoSite(const QByteArray& host, const QString& folder);

    const QByteArray& host() const { return m_host; }
    const QString& folder() const { return m_folder; }

    // Whether the connection stays open after the answer to `request`: HTTP/1.1 unless it
    // says "Connection: close", HTTP/1.0 only when it asks for keep-alive.
    static bool keepsAlive(const Request& request);
    // The answer to a GET or HEAD (405 for anything else); its Connection header says
    // whether `keepAlive`.
    Answer answer(const Request& request, bool keepAlive) const;

private:
    QByteArray m_host;
    QString m_folder;
};

} // namespace pelvaro::cli
