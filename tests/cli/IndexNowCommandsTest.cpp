// "pelvaro-cli indexnow": the key in the site-info file and the check of the key file, run
// as the real program against a real local server.
#include "base/SettingsStore.h"
#include "site/SiteFile.h"

#include "CliRun.h"
#include "ProcessRunner.h"
#include "TestDirs.h"
#include "TestHttpServer.h"
#include "TestTlsServer.h"

#include <QFile>

#include <gtest/gtest.h>

using pelvaro::base::SettingsStore;
using pelvaro::site::SiteFile;
using pelvaro::site::SiteRecord;
using pelvaro::test::cliProcess;
using pelvaro::test::Output;
using pelvaro::test::ScriptedAnswer;
using pelvaro::test::TestDirs;
using pelvaro::test::TestHttpServer;
using pelvaro::test::TestTlsServer;

namespace {

// Writes a site-info file with a fixed title and the given address and key, and returns its path.
// Every call writes the same path, so a second call replaces the first record. The default empty
// key stores a record without a key. SiteFile::write returns an empty string on success, which is
// what the EXPECT_EQ checks.
QString siteFile(const QString& url, const QString& key = {})
{
    SiteRecord record;
    record.Clear();
    record.TitleEdit = QStringLiteral("Gärtnerei");
    record.URLEdit = url;
    record.indexNowKey = key;
    const QString path = TestDirs::root() + QStringLiteral("/site.sit");
    EXPECT_EQ(SiteFile::write(path, record), QString());
    return path;
}

// Returns the whole file, or an empty array if it can't be opened, so a missing file just compares
// unequal.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Fixed key for the check tests; its key file is served at "/<key>.txt".
const QString key = QStringLiteral("Zx9-Key-4711abcd");

} // namespace

// The first run creates a 32-character key and saves it. The second run reuses that key and prints
// only the key lines.
TEST(IndexNowCommands, KeyIsCreatedOnceSavedAndPrintedWithItsFile)
{
    const QString path = siteFile(QStringLiteral("https://www.example.org/shop/"));
    const QByteArray recordBefore = readAll(path);

    const Output first = cliProcess({QStringLiteral("indexnow"), QStringLiteral("key"), path});
    ASSERT_EQ(first.code, 0) << first.err.toStdString();
    const QString created = SiteFile::read(path).record.indexNowKey;
    ASSERT_EQ(created.size(), 32);
    // Only the leading SiteRecord::ByteSize bytes are compared: the file may grow with the key,
    // but the record part must stay byte for byte the same.
    EXPECT_EQ(readAll(path).left(SiteRecord::ByteSize), recordBefore);
    // The key file address leaves out the "/shop/" path of the site address, so the file sits at
    // the root of the host.
    EXPECT_EQ(first.out,
              QStringLiteral("Neuer IndexNow-Schlüssel erzeugt und in %1 gespeichert.\n"
                             "Schlüssel: %2\n"
                             "Schlüsseldatei: https://www.example.org/%2.txt\n"
                             "Inhalt: %2\n"
                             "Legen Sie im Stammverzeichnis der Site die Datei \"%2.txt\" an, die "
                             "genau den Schlüssel %2 enthält (ohne weitere Zeichen, UTF-8), so "
                             "dass sie unter https://www.example.org/%2.txt abrufbar ist.\n")
                  .arg(path, created));

    // The saved key must be reused, so this output begins with the key line instead of the line
    // saying a key was created.
    const Output second = cliProcess({QStringLiteral("indexnow"), QStringLiteral("key"), path});
    EXPECT_EQ(second.code, 0);
    EXPECT_TRUE(second.out.startsWith(QStringLiteral("Schlüssel: %1\n").arg(created)))
        << second.out.toStdString();
    EXPECT_EQ(SiteFile::read(path).record.indexNowKey, created);
}

// The key is created and saved before the address is checked. A mailto address therefore still
// leaves a saved key and prints it, then fails with exit 1 and the error on standard error.
TEST(IndexNowCommands, KeyWithoutUsableSiteAddressIsStillSavedButFails)
{
    const QString path = siteFile(QStringLiteral("mailto:info@example.org"));
    const Output run = cliProcess({QStringLiteral("indexnow"), QStringLiteral("key"), path});
    EXPECT_EQ(run.code, 1);
    const QString saved = SiteFile::read(path).record.indexNowKey;
    EXPECT_TRUE(run.out.contains(QStringLiteral("Schlüssel: %1\n").arg(saved)));
    EXPECT_TRUE(run.err.startsWith(QStringLiteral("Fehler: Die Adresse der Site "
                                                  "\"mailto:info@example.org\" ist keine")))
        << run.err.toStdString();
}

// The check exits with 0 only when the key file holds the key. A different body and a 404 both
// give exit code 2.
TEST(IndexNowCommands, CheckPassesOnlyForTheKey)
{
    TestHttpServer server;
    const QString path = siteFile(server.url(QStringLiteral("/")), key);
    const QByteArray keyPath = "/" + key.toUtf8() + ".txt";
    // The arguments are kept in one array so that all three runs use the same command while the
    // scripted answer changes.
    const QString check[] = {QStringLiteral("indexnow"), QStringLiteral("check"), path};

    // The body ends with CR LF, so the check must accept a line end after the key.
    server.script(keyPath, ScriptedAnswer::ok(key.toUtf8() + "\r\n"));
    Output run = cliProcess({check[0], check[1], check[2]});
    EXPECT_EQ(run.code, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_EQ(run.out, QStringLiteral("Die Schlüsseldatei %1 enthält den Schlüssel: in Ordnung.\n")
                           .arg(server.url(QString::fromUtf8(keyPath))));

    // The server answers, but not with the key: a run would hold its IndexNow services back.
    server.script(keyPath, ScriptedAnswer::ok("ein-anderer-Schluessel"));
    run = cliProcess({check[0], check[1], check[2]});
    EXPECT_EQ(run.code, 2);
    EXPECT_TRUE(run.out.contains(QStringLiteral("sondern \"ein-anderer-Schluessel\"")))
        << run.out.toStdString();

    // A 404 status line with an empty body.
    server.script(keyPath, ScriptedAnswer::status("HTTP/1.0 404 Not Found", {}));
    run = cliProcess({check[0], check[1], check[2]});
    EXPECT_EQ(run.code, 2);
    EXPECT_TRUE(run.out.contains(QStringLiteral("nicht gefunden (HTTP 404")))
        << run.out.toStdString();
}

TEST(IndexNowCommands, CheckGoesThroughTheProxyOfTheSettingsOrTheOptionAndNeedsAKey)
{
    TestHttpServer proxy;
    TestHttpServer settingsProxy;
    for (TestHttpServer* server : {&proxy, &settingsProxy})
        server->script("/" + key.toUtf8() + ".txt", ScriptedAnswer::ok(key.toUtf8()));
    // Written to the default settings path, which the child process reads too.
    SettingsStore store(SettingsStore::defaultFilePath());
    ASSERT_TRUE(store.LoadSettings());
    store.settings().proxyHost = QStringLiteral("127.0.0.1");
    store.settings().proxyPort = QString::number(settingsProxy.port());
    ASSERT_TRUE(store.SaveSettings());
    QString path = siteFile(QStringLiteral("http://www.example.org/"), key);

    Output run = cliProcess({QStringLiteral("indexnow"), QStringLiteral("check"), path});
    EXPECT_EQ(run.code, 0) << run.out.toStdString() << run.err.toStdString();
    run = cliProcess({QStringLiteral("indexnow"), QStringLiteral("check"), path,
                      QStringLiteral("--proxy"), QStringLiteral("127.0.0.1:%1").arg(proxy.port())});
    EXPECT_EQ(run.code, 0) << run.out.toStdString() << run.err.toStdString();
    // Through an HTTP proxy the request line carries the full address, so this prefix shows the
    // key file was fetched through the proxy with HTTP/1.0.
    const QByteArray keyFetch = "GET http://www.example.org/" + key.toUtf8() + ".txt HTTP/1.0\r\n";
    for (TestHttpServer* server : {&proxy, &settingsProxy}) {
        ASSERT_EQ(server->requests().size(), 1);
        EXPECT_TRUE(server->requests().first().startsWith(keyFetch));
    }

    // Replaces the site file with a record that has no key.
    path = siteFile(QStringLiteral("http://www.example.org/"));
    const Output noKey = cliProcess({QStringLiteral("indexnow"), QStringLiteral("check"), path});
    EXPECT_EQ(noKey.code, 1);
    EXPECT_EQ(noKey.err, QStringLiteral("Fehler: Die Datei %1 enthält noch keinen "
                                        "IndexNow-Schlüssel. Legen Sie ihn an mit: pelvaro-cli "
                                        "indexnow key %1\n")
                             .arg(path));
    // The keyless run fails before any fetch, so the two proxies still hold only their one earlier
    // request each.
    EXPECT_EQ(proxy.requests().size() + settingsProxy.requests().size(), 2);
}

// The server's certificate comes from a test authority. Without --ca-file the fetch fails with
// exit 3; with --ca-file the check succeeds; a missing CA file is an input error with exit 1.
TEST(IndexNowCommands, CheckOfAnHttpsSiteTrustsTheGivenCertificates)
{
    TestTlsServer server;
    // A complete raw HTTP response whose body is the key followed by a newline.
    server.setAnswer("HTTP/1.0 200 OK\r\n\r\n" + key.toUtf8() + "\n");
    const QString path = siteFile(server.url(QStringLiteral("/")), key);
    const QString caFile = TestDirs::root() + QStringLiteral("/ca.pem");
    QFile ca(caFile);
    ASSERT_TRUE(ca.open(QIODevice::WriteOnly));
    ca.write(TestTlsServer::caPem());
    // Closing writes the PEM to disk before the child process reads it.
    ca.close();

    // Without the test authority the certificate is refused: the file cannot be fetched.
    Output run = cliProcess({QStringLiteral("indexnow"), QStringLiteral("check"), path});
    EXPECT_EQ(run.code, 3);
    EXPECT_TRUE(run.out.contains(QStringLiteral("konnte nicht abgerufen werden")))
        << run.out.toStdString();

    run = cliProcess({QStringLiteral("indexnow"), QStringLiteral("check"), path,
                      QStringLiteral("--ca-file"), caFile});
    EXPECT_EQ(run.code, 0) << run.out.toStdString() << run.err.toStdString();
    // The printed key file address is https on the loopback address of the test server.
    EXPECT_TRUE(run.out.contains(QStringLiteral("https://127.0.0.1:"))) << run.out.toStdString();

    run =
        cliProcess({QStringLiteral("indexnow"), QStringLiteral("check"), path,
                    QStringLiteral("--ca-file"), TestDirs::root() + QStringLiteral("/fehlt.pem")});
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.err.startsWith(QStringLiteral("Fehler: "))) << run.err.toStdString();
}
