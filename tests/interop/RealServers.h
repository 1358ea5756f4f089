#pragma once

#include <QByteArray>
#include <QMap>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <functional>

namespace pelvaro::test {

// A web server from the distribution's packages (nginx, Apache, lighttpd), started by the
// test as a child process on a free loopback port with its own configuration, document
// folder and logs in a temporary folder. Nothing of the system's own configuration is read.
// When the test runs as root, the server hands its workers to "nobody", as it would in
// production, so the folder is readable by everyone.
//
// Served, the same on every server:
//   /<name>              files written with put() into the document folder
//   /eintragen.cgi       a form's POST target: 200 and a small page
//   /indexnow            an IndexNow endpoint: 202 without a body
//   /gestueckelt/<name>  (nginx) files put there, passed through a filter that takes their
//                        length away, so an HTTP/1.1 client gets them chunked
//
// Or (nginx only) a whole site, written into the document folder before the start, with
// its redirects; files and folders whose name starts with a dot are not served, and a
// connection stays open for many more requests than a crawl makes.
class RealServer
{
public:
    enum class Kind
    {
        Nginx,
        Apache,
        Lighttpd,
    };

    // Writes a site into `folder` for a server at `base` (TestSite::generate, say) and
    // returns its redirects: path -> (status, target).
    using SiteWriter = std::function<QMap<QString, QPair<int, QString>>(const QString& folder,
                                                                        const QString& base)>;

    RealServer(Kind kind, bool tls, const SiteWriter& writeSite = {});
    ~RealServer(); // stop()
    RealServer(const RealServer&) = delete;
    RealServer& operator=(const RealServer&) = delete;

    // Empty when the server runs and accepts connections; otherwise why not (with the
    // server's own error log).
    const QString& problem() const { return m_problem; }
    // "http://127.0.0.1:<port>" or "https://127.0.0.1:<port>", without a trailing "/".
    QString base() const;
    // The document folder.
    QString documentRoot() const { return path(QStringLiteral("www")); }
    // The test authority's certificate that the https servers' certificates chain to.
    QString caFile() const;
    void put(const QString& name, const QByteArray& bytes) const;
    // Ends the server and waits for it (again: nothing).
    void stop();
    // The server's access log as it stands; complete only after stop(), since lighttpd
    // writes it in batches.
    QByteArray accessLog() const;

    static QString name(Kind kind);

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    void writeConfiguration();
    QString nginxConfiguration() const;
    QString apacheConfiguration() const;
    QString lighttpdConfiguration() const;
    QString siteLocations() const;
    QStringList commandLine() const;
    void waitUntilListening();

    Kind m_kind;
    bool m_tls;
    QTemporaryDir m_dir;
    quint16 m_port = 0;
    QProcess m_process;
    QString m_problem;
    bool m_site = false;
    QMap<QString, QPair<int, QString>> m_redirects;
};

} // namespace pelvaro::test
