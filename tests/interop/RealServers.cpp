/*
 * Runs one of three packaged web servers (nginx, apache2 or lighttpd) as a child process on a
 * loopback port, with its configuration, TLS files, CGI scripts, document root and logs all under
 * the object's own folder. The constructor picks the port, lays out the folder, writes the
 * configuration for the chosen kind, starts the program in a new session and polls until the port
 * accepts connections. Any failure along the way is kept as text in m_problem instead of being
 * thrown. Callers then place files with put, and the tests read the access log only after stop.
 */
#include "RealServers.h"

#include "TestTlsServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace pelvaro::test {

namespace {

// A port nobody listens on now. The kernel hands out ephemeral ports in turn, so the
// server that binds it a moment later does not meet a new owner in practice.
quint16 freePort()
{
    // sin_port stays zero from the value-initialisation, so bind lets the kernel choose a port and
    // getsockname reads back which one. If any step fails, port stays 0, which the constructor
    // treats as having no port.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    quint16 port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    // The socket is closed so the server can bind the port itself; from here on the port is only
    // free, not reserved.
    if (fd >= 0)
        ::close(fd);
    return port;
}

bool accepts(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const bool ok =
        fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0)
        ::close(fd);
    return ok;
}

// Files get 0644, or 0755 when executable, so a server that runs as nobody can still read them and
// run the scripts. A failed open is a fatal gtest failure that returns from this helper only; the
// caller carries on.
void writeFile(const QString& path, const QByteArray& bytes, bool executable = false)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
    file.close();
    QFile::Permissions permissions =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    if (executable)
        permissions |= QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    file.setPermissions(permissions);
}

// 0755 for folders: only the owner writes, while everyone can list and enter them, so a server
// running as another user can reach the files inside.
const QFile::Permissions openFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                      QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                      QFile::ExeOther;

// The body every server gives for the POST service: nginx returns it from its configuration, and
// the other servers through postScript.
const QByteArray postAnswer = "<html><body>Eingetragen.</body></html>\n";

// CGI scripts for the servers that have no built-in way to answer a POST with a status. They
// read the body, as a form handler does, before they answer.
const QByteArray postScript = "#!/bin/sh\ncat >/dev/null\nprintf 'Content-Type: "
                              "text/html\\r\\n\\r\\n'\nprintf '%s\\n' '" +
                              postAnswer.trimmed() + "'\n";
// A CGI Status header sets the response code, so apache2 and lighttpd answer 202 with no body,
// like nginx's return 202.
const QByteArray indexNowScript =
    "#!/bin/sh\ncat >/dev/null\nprintf 'Status: 202 Accepted\\r\\n\\r\\n'\n";

// Each LoadModule line appends a file name to this folder, so the path ends with a slash.
const char* const apacheModules = "/usr/lib/apache2/modules/";

} // namespace

// Lighttpd breaks out of the switch so the function also returns on a value outside the enum.
QString RealServer::name(Kind kind)
{
    switch (kind) {
    case Kind::Nginx:
        return QStringLiteral("nginx");
    case Kind::Apache:
        return QStringLiteral("apache2");
    case Kind::Lighttpd:
        break;
    }
    return QStringLiteral("lighttpd");
}

// m_site is true exactly when a site writer is given.
RealServer::RealServer(Kind kind, bool tls, const SiteWriter& writeSite)
    : m_kind(kind), m_tls(tls), m_site(bool(writeSite))
{
    m_port = freePort();
    // With no folder or no port nothing is started, and m_process stays not running, so stop does
    // nothing.
    if (!m_dir.isValid() || m_port == 0) {
        m_problem = QStringLiteral("no folder or port for the server");
        return;
    }
    // Both the folder and its subfolders are opened to others so a server that drops to nobody can
    // still walk down to www, cgi and logs.
    QFile::setPermissions(m_dir.path(), openFolder);
    for (const char* folder : {"www", "cgi", "tmp", "run", "logs"}) {
        QDir(m_dir.path()).mkpath(QLatin1String(folder));
        QFile::setPermissions(path(QLatin1String(folder)), openFolder);
    }
    // lighttpd opens its logs after it has become "nobody".
    QFile::setPermissions(path(QStringLiteral("logs")),
                          openFolder | QFile::WriteGroup | QFile::WriteOther);
    // The scripts and TLS files are written for every kind and scheme, whether or not the
    // configuration uses them. ca.pem is the file caFile hands to clients.
    writeFile(path(QStringLiteral("cgi/eintragen.cgi")), postScript, true);
    writeFile(path(QStringLiteral("cgi/indexnow.cgi")), indexNowScript, true);
    writeFile(path(QStringLiteral("server.pem")), TestTlsServer::goodChainPem());
    writeFile(path(QStringLiteral("server.key")), TestTlsServer::leafKeyPem());
    writeFile(path(QStringLiteral("ca.pem")), TestTlsServer::caPem());
    // Only nginx's configuration has a place for a site's redirects, so the other kinds stop here,
    // before any configuration is written.
    if (m_site && m_kind != Kind::Nginx) {
        m_problem = name(m_kind) + QStringLiteral(" serves no generated site");
        return;
    }
    // writeSite fills the document root and returns redirects keyed by path, each with a status
    // and a target, which siteLocations turns into nginx locations.
    if (m_site)
        m_redirects = writeSite(documentRoot(), base());
    writeConfiguration();

    // commandLine's first entry is the executable, and the rest become its arguments.
    QStringList arguments = commandLine();
    const QString program = arguments.takeFirst();
    m_process.setProgram(program);
    m_process.setArguments(arguments);
    m_process.setWorkingDirectory(m_dir.path());
    // With merged channels, waitUntilListening can report the program's own output together with
    // its error log.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // Apache ends by signalling its whole process group: in the test's own it would end
    // the test too.
    m_process.setChildProcessModifier([] { ::setsid(); });
    m_process.start();
    // A server that is not installed shows up here as a start failure, and the message points at
    // the install script.
    if (!m_process.waitForStarted(10000)) {
        m_problem = program + QStringLiteral(" kann nicht gestartet werden: ") +
                    m_process.errorString() +
                    QStringLiteral(" (Paket nicht installiert? scripts/install-deps.sh)");
        return;
    }
    // If the port never accepts connections, this leaves m_problem set; the constructor never
    // asserts on it.
    waitUntilListening();
}

RealServer::~RealServer()
{
    // stop returns at once when the process is not running, so a test that already called stop
    // costs nothing here.
    stop();
}

void RealServer::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // terminate sends SIGTERM so the server can shut down and write its logs; SIGKILL follows only
    // after ten seconds without an end.
    m_process.terminate();
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
}

QString RealServer::base() const
{
    return (m_tls ? QStringLiteral("https://127.0.0.1:%1") : QStringLiteral("http://127.0.0.1:%1"))
        .arg(m_port);
}

QString RealServer::caFile() const
{
    return path(QStringLiteral("ca.pem"));
}

void RealServer::put(const QString& name, const QByteArray& bytes) const
{
    // name is relative to www and may hold subfolders. For example, dateien/x.deb first creates
    // www/dateien with 0755, then writes the file with 0644, replacing any earlier one.
    const QString file = path(QStringLiteral("www/") + name);
    const QString folder = QFileInfo(file).path();
    QDir().mkpath(folder);
    QFile::setPermissions(folder, openFolder);
    writeFile(file, bytes);
}

QByteArray RealServer::accessLog() const
{
    // A missing or unreadable log gives empty bytes, so a later contains check fails instead of
    // raising an error.
    QFile file(path(QStringLiteral("logs/access.log")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString RealServer::nginxConfiguration() const
{
    const QString dir = m_dir.path();
    // Placeholders: %1 is the folder, %2 the port, %3 either " ssl" or nothing, %4 the POST
    // answer, and %5 the site's locations. daemon off keeps nginx a child of m_process, and every
    // temp path lies under tmp. The sub_filter in /gestueckelt/ replaces </title> with itself, so
    // the content stays the same but nginx drops the length and sends the page chunked.
    QString text = QStringLiteral("worker_processes 1;\n"
                                  "daemon off;\n"
                                  "pid %1/run/nginx.pid;\n"
                                  "error_log %1/logs/error.log notice;\n"
                                  "events { worker_connections 64; }\n"
                                  "http {\n"
                                  "  access_log %1/logs/access.log;\n"
                                  "  client_body_temp_path %1/tmp/body;\n"
                                  "  proxy_temp_path %1/tmp/proxy;\n"
                                  "  fastcgi_temp_path %1/tmp/fastcgi;\n"
                                  "  uwsgi_temp_path %1/tmp/uwsgi;\n"
                                  "  scgi_temp_path %1/tmp/scgi;\n"
                                  "  types { text/html html; text/plain txt; application/xml xml;\n"
                                  "          application/gzip gz; application/octet-stream deb;\n"
                                  "          application/pdf pdf; }\n"
                                  "  default_type application/octet-stream;\n"
                                  "  server {\n"
                                  "    listen 127.0.0.1:%2%3;\n"
                                  "    server_name 127.0.0.1;\n"
                                  "    root %1/www;\n"
                                  "    ssl_certificate %1/server.pem;\n"
                                  "    ssl_certificate_key %1/server.key;\n"
                                  "    location = /eintragen.cgi {\n"
                                  "      default_type text/html;\n"
                                  "      return 200 \"%4\";\n"
                                  "    }\n"
                                  "    location = /indexnow { return 202; }\n"
                                  "    location /gestueckelt/ {\n"
                                  "      sub_filter_types text/html;\n"
                                  "      sub_filter '</title>' '</title>';\n"
                                  "    }\n"
                                  "%5"
                                  "  }\n"
                                  "}\n")
                       .arg(dir)
                       .arg(m_port)
                       .arg(m_tls ? QStringLiteral(" ssl") : QString(),
                            QString::fromLatin1(postAnswer.trimmed()) + QStringLiteral("\\n"),
                            siteLocations());
    return text;
}

QString RealServer::apacheConfiguration() const
{
    const QString dir = m_dir.path();
    // Only a root process can change user, so User and Group are written only when the tests run
    // as root.
    const bool root = ::geteuid() == 0;
    const QString modules = QLatin1String(apacheModules);
    // The MPM and the modules are loaded one by one from apacheModules. The common LogFormat
    // records the request line in quotes followed by the status, which is what the tests search
    // the access log for.
    QString text = QStringLiteral("ServerRoot \"%1\"\n"
                                  "ServerName 127.0.0.1\n"
                                  "Listen 127.0.0.1:%2\n"
                                  "PidFile %1/run/apache.pid\n"
                                  "DefaultRuntimeDir %1/run\n"
                                  "Mutex file:%1/run default\n"
                                  "ErrorLog %1/logs/error.log\n"
                                  "LogLevel warn\n"
                                  "LoadModule mpm_prefork_module %3mod_mpm_prefork.so\n"
                                  "LoadModule authz_core_module %3mod_authz_core.so\n"
                                  "LoadModule mime_module %3mod_mime.so\n"
                                  "LoadModule alias_module %3mod_alias.so\n"
                                  "LoadModule cgi_module %3mod_cgi.so\n"
                                  "StartServers 2\nMinSpareServers 1\nMaxSpareServers 4\n"
                                  "TypesConfig /etc/mime.types\n"
                                  "LogFormat \"%h %l %u %t \\\"%r\\\" %>s %b\" common\n"
                                  "CustomLog %1/logs/access.log common\n"
                                  "DocumentRoot \"%1/www\"\n"
                                  "<Directory \"%1/www\">\n  Require all granted\n</Directory>\n"
                                  "ScriptAlias /eintragen.cgi \"%1/cgi/eintragen.cgi\"\n"
                                  "ScriptAlias /indexnow \"%1/cgi/indexnow.cgi\"\n"
                                  "<Directory \"%1/cgi\">\n  Require all granted\n</Directory>\n")
                       .arg(dir)
                       .arg(m_port)
                       .arg(modules);
    if (root)
        text += QStringLiteral("User nobody\nGroup nogroup\n");
    // SSL is switched on for the whole server with no session cache, so no cache module has to be
    // loaded.
    if (m_tls)
        text += QStringLiteral("LoadModule ssl_module %2mod_ssl.so\n"
                               "SSLEngine on\n"
                               "SSLSessionCache none\n"
                               "SSLCertificateFile %1/server.pem\n"
                               "SSLCertificateKeyFile %1/server.key\n")
                    .arg(dir, modules);
    return text;
}

QString RealServer::lighttpdConfiguration() const
{
    const QString dir = m_dir.path();
    const bool root = ::geteuid() == 0;
    // There are no TLS settings here, so lighttpd serves only http. cgi.assign with an empty
    // handler runs .cgi files directly, which relies on the executable bit set by writeFile.
    QString text =
        QStringLiteral(
            "server.document-root = \"%1/www\"\n"
            "server.bind = \"127.0.0.1\"\n"
            "server.port = %2\n"
            "server.pid-file = \"%1/run/lighttpd.pid\"\n"
            "server.errorlog = \"%1/logs/error.log\"\n"
            "server.modules = (\"mod_alias\", \"mod_cgi\", \"mod_accesslog\")\n"
            "accesslog.filename = \"%1/logs/access.log\"\n"
            "alias.url = (\"/eintragen.cgi\" => \"%1/cgi/eintragen.cgi\",\n"
            "             \"/indexnow\" => \"%1/cgi/indexnow.cgi\")\n"
            "cgi.assign = (\".cgi\" => \"\")\n"
            "mimetype.assign = (\".html\" => \"text/html\", \".txt\" => \"text/plain\",\n"
            "                   \".xml\" => \"application/xml\",\n"
            "                   \".gz\" => \"application/gzip\",\n"
            "                   \".deb\" => \"application/octet-stream\")\n")
            .arg(dir)
            .arg(m_port);
    if (root)
        text += QStringLiteral("server.username = \"nobody\"\nserver.groupname = \"nogroup\"\n");
    return text;
}

// Whatever the kind, the file is server.conf, the path that commandLine passes to every program.
void RealServer::writeConfiguration()
{
    QString text;
    switch (m_kind) {
    case Kind::Nginx:
        text = nginxConfiguration();
        break;
    case Kind::Apache:
        text = apacheConfiguration();
        break;
    case Kind::Lighttpd:
        text = lighttpdConfiguration();
        break;
    }
    writeFile(path(QStringLiteral("server.conf")), text.toUtf8());
}

// The site's part of nginx's server block: its redirects, nothing hidden, and a connection
// for a whole crawl.
QString RealServer::siteLocations() const
{
    // Without a site, nginx's server block gets no extra lines.
    if (!m_site)
        return {};
    QString text = QStringLiteral("    charset utf-8;\n"
                                  "    etag on;\n"
                                  "    keepalive_timeout 75s;\n"
                                  "    keepalive_requests 100000;\n"
                                  "    location ~ /\\. { return 404; }\n");
    // Each redirect becomes an exact-match location. For example, key /alt.html with (301,
    // /neu.html) gives "location = /alt.html { return 301 /neu.html; }".
    for (auto it = m_redirects.cbegin(); it != m_redirects.cend(); ++it)
        text += QStringLiteral("    location = %1 { return %2 %3; }\n")
                    .arg(it.key())
                    .arg(it->first)
                    .arg(it->second);
    return text;
}

QStringList RealServer::commandLine() const
{
    const QString conf = path(QStringLiteral("server.conf"));
    switch (m_kind) {
    case Kind::Nginx:
        // -e: the log of the start itself, before the configuration names one.
        return {QStringLiteral("/usr/sbin/nginx"),
                QStringLiteral("-p"),
                m_dir.path(),
                QStringLiteral("-e"),
                path(QStringLiteral("logs/error.log")),
                QStringLiteral("-c"),
                conf};
    // -D FOREGROUND keeps apache2 attached to m_process instead of detaching.
    case Kind::Apache:
        return {QStringLiteral("/usr/sbin/apache2"), QStringLiteral("-f"), conf,
                QStringLiteral("-D"), QStringLiteral("FOREGROUND")};
    case Kind::Lighttpd:
        break;
    }
    // -D keeps lighttpd in the foreground as m_process's child.
    return {QStringLiteral("/usr/sbin/lighttpd"), QStringLiteral("-D"), QStringLiteral("-f"), conf};
}

// None of the three tells when it listens. Each attempt to connect answers at once on
// loopback, and between attempts the wait is for the server to end (which ends the wait).
void RealServer::waitUntilListening()
{
    // The limit is twenty seconds in all. Each 25 ms wait returns early if the process ends, and
    // the next turn of the loop then reports it along with the program's output and its error log.
    const QDeadlineTimer deadline(20000);
    while (!accepts(m_port)) {
        if (m_process.state() == QProcess::NotRunning || deadline.hasExpired()) {
            QFile log(path(QStringLiteral("logs/error.log")));
            const QByteArray logged = log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
            m_problem = name(m_kind) + QStringLiteral(" lauscht nicht auf Port %1: ").arg(m_port) +
                        QString::fromLocal8Bit(m_process.readAll() + logged);
            return;
        }
        m_process.waitForFinished(25);
    }
}

} // namespace pelvaro::test
