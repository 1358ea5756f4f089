// "pelvaro-cli submit" with the sample catalogue's real IndexNow endpoints, every one of them
// answered by the demo farm through its proxy over https: the key file check, the posts, the
// site's ledger, a site whose key file is missing, and the run's results as JSON.
#include "cli/DemoServer.h"

#include "CatalogueFixture.h"
#include "CliRun.h"
#include "TestDirs.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <map>
#include <set>

using pelvaro::test::cli;
using pelvaro::test::Output;
using pelvaro::test::TestDirs;

namespace {

// The catalogue numbers of the IndexNow endpoints the tests select; each selection puts number 1
// in front, a service that, as the JSON test shows, gets no address list.
const QString endpoints = QStringLiteral("17,23,169,380,538,587");

// The one further page the test site at `address` announces.
QString furtherPage(const QString& address)
{
    return address + QStringLiteral("neu.html");
}

// The complete test site at `address`, with a key and one further page.
QString writeSite(const QString& address)
{
    // Starts from completeSite and replaces only the address, the IndexNow key and the announced
    // pages; "site new" reads the JSON from standard input.
    QJsonObject site = QJsonDocument::fromJson(pelvaro::test::completeSite).object();
    site.insert(QStringLiteral("URLEdit"), address);
    site.insert(QStringLiteral("indexNowKey"), QStringLiteral("Farm-Schluessel-2026"));
    site.insert(QStringLiteral("indexNowUrls"), QJsonArray{furtherPage(address)});
    // Every call writes the same file, so a test has one site at a time.
    const QString path = TestDirs::root() + QStringLiteral("/site.sit");
    const Output made =
        cli({QStringLiteral("site"), QStringLiteral("new"), path}, QJsonDocument(site).toJson());
    // EXPECT rather than ASSERT, since an ASSERT cannot return from a function with a value; the
    // path comes back even when the site was not made.
    EXPECT_EQ(made.code, 0) << made.err.toStdString();
    return path;
}

// Collects the number in the fifth tab field of each line that starts with `sign` and a tab, e.g.
// "+\tName\tx\ty\t17" gives 17; a non-numeric field gives 0, and duplicates collapse.
std::set<int> numbers(const QString& out, const QString& sign)
{
    std::set<int> found;
    for (const QString& line : out.split(QLatin1Char('\n')))
        if (line.startsWith(sign + QLatin1Char('\t')))
            found.insert(line.section(QLatin1Char('\t'), 4, 4).toInt());
    return found;
}

class CliIndexNowSubmit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test starts from the imported sample catalogue, so selections and the ledger from
        // another test do not carry over.
        ASSERT_EQ(cli({QStringLiteral("catalogue"), QStringLiteral("import"),
                       pelvaro::test::sampleCatalogueSource()})
                      .code,
                  0);
        QString error;
        // The farm must be listening before its port is handed to submit.
        ASSERT_TRUE(farm.listen(0, 0, &error)) << error.toStdString();
        // The QFile closes and flushes when SetUp returns, so the CA file is complete before any
        // submit reads it.
        QFile ca(caFile);
        ASSERT_TRUE(ca.open(QIODevice::WriteOnly));
        ca.write(farm.caCertificatePem());
    }

    Output submit(const QString& site)
    {
        // Every request goes through the farm's proxy on the loopback port it chose, and the run
        // trusts the farm's CA, so the https endpoints are answered by the farm.
        return cli({QStringLiteral("submit"), site, QStringLiteral("--proxy"),
                    QStringLiteral("127.0.0.1:%1").arg(farm.port()), QStringLiteral("--ca-file"),
                    caFile});
    }

    pelvaro::cli::DemoServer farm;
    const QString caFile = TestDirs::root() + QStringLiteral("/farm-ca.pem");
};

} // namespace

TEST_F(CliIndexNowSubmit, EndpointsTakeTheSiteAndTheLedgerKeepsWhatWasSent)
{
    const QString address = QStringLiteral("http://www.muster.example/");
    const QString site = writeSite(address);
    cli({QStringLiteral("catalogue"), QStringLiteral("select"), QStringLiteral("--nr"),
         QStringLiteral("1,") + endpoints});
    const Output run = submit(site);
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    // Seven successes: the form service 1 and all six endpoints.
    EXPECT_EQ(numbers(run.out, QStringLiteral("+")), (std::set<int>{1, 17, 23, 169, 380, 538, 587}))
        << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(numbers(run.out, QStringLiteral("-")).empty());

    // "site show" prints the saved site as JSON, so the key and the ledger are read back from the
    // file the run wrote.
    const QJsonObject shown =
        QJsonDocument::fromJson(
            cli({QStringLiteral("site"), QStringLiteral("show"), site}).out.toUtf8())
            .object();
    EXPECT_EQ(shown.value(QStringLiteral("indexNowKey")).toString(),
              QStringLiteral("Farm-Schluessel-2026"));
    const QJsonArray ledger = shown.value(QStringLiteral("ledger")).toArray();
    // One ledger entry per selected service: 1 plus the six endpoints.
    ASSERT_EQ(ledger.size(), 7);
    for (const QJsonValue& value : ledger) {
        const QJsonObject entry = value.toObject();
        const int nr = entry.value(QStringLiteral("nr")).toInt();
        EXPECT_EQ(entry.value(QStringLiteral("outcome")).toString(), QStringLiteral("accepted"))
            << nr;
        EXPECT_EQ(entry.value(QStringLiteral("status")).toInt(), 200) << nr;
        const QJsonArray sent = entry.value(QStringLiteral("addresses")).toArray();
        // The form service gets an empty address list; each endpoint is sent the site's address
        // and then the announced page, in that order.
        if (nr == 1) {
            EXPECT_TRUE(sent.isEmpty());
        } else {
            EXPECT_EQ(sent, (QJsonArray{address, furtherPage(address)})) << nr;
        }
    }
}

TEST_F(CliIndexNowSubmit, AMissingKeyFileKeepsTheEndpointsSelectedWithoutAFailure)
{
    const QString site = writeSite(QStringLiteral("http://www.ohne-schluessel.example/"));
    cli({QStringLiteral("catalogue"), QStringLiteral("select"), QStringLiteral("--nr"),
         QStringLiteral("1,") + endpoints});
    const Output run = submit(site);
    // Done, with the IndexNow services held back.
    ASSERT_EQ(run.code, 2) << run.err.toStdString();
    // Only the form service succeeds; the endpoints are neither successes nor failures.
    EXPECT_EQ(numbers(run.out, QStringLiteral("+")), std::set<int>{1});
    EXPECT_TRUE(numbers(run.out, QStringLiteral("-")).empty()) << run.out.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("Die IndexNow-Dienste wurden nicht angeschrieben")))
        << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("wurde nicht gefunden (HTTP 404")))
        << run.err.toStdString();
    // The 598 and 6 make the 604 services of the sample catalogue; the successful form service 1
    // leaves the selection, while the six held-back endpoints stay selected.
    EXPECT_EQ(cli({QStringLiteral("catalogue"), QStringLiteral("counts")}).out,
              QStringLiteral("AnzNichtAusgewaehlt=598\nAnzAusgewaehlt=6\nAnzAutomatisch=6\n"
                             "AnzManuell=0\n"));
}

// For scripts: one JSON object per result, the addresses each IndexNow endpoint was sent,
// and a summary; nothing else on standard output.
TEST_F(CliIndexNowSubmit, JsonNamesEachResultAndWhatEachEndpointWasSent)
{
    const QString address = QStringLiteral("http://www.muster.example/");
    const QString site = writeSite(address);
    // 81 has incomplete data and fails in the preparation.
    cli({QStringLiteral("catalogue"), QStringLiteral("select"), QStringLiteral("--nr"),
         QStringLiteral("1,81,") + endpoints});
    const Output run = cli({QStringLiteral("submit"), site, QStringLiteral("--proxy"),
                            QStringLiteral("127.0.0.1:%1").arg(farm.port()),
                            QStringLiteral("--ca-file"), caFile, QStringLiteral("--json")});
    EXPECT_EQ(run.code, 2) << run.err.toStdString();
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Eight result objects (1, 81 and the six endpoints) and one summary last.
    ASSERT_EQ(lines.size(), 9) << run.out.toStdString();
    std::map<int, QJsonObject> results;
    for (const QString& line : lines.mid(0, 8)) {
        QJsonParseError error;
        const QJsonObject object = QJsonDocument::fromJson(line.toUtf8(), &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
        EXPECT_EQ(object.value(QStringLiteral("type")).toString(), QStringLiteral("result"));
        // Results are keyed by their number, so the order of the output does not matter.
        results[object.value(QStringLiteral("number")).toInt()] = object;
    }

    const QJsonObject failed = results[81];
    EXPECT_FALSE(failed.value(QStringLiteral("success")).toBool());
    EXPECT_FALSE(failed.value(QStringLiteral("heldBack")).toBool());
    EXPECT_TRUE(failed.value(QStringLiteral("message"))
                    .toString()
                    .startsWith(QStringLiteral("Nicht verfügbar!")))
        << failed.value(QStringLiteral("message")).toString().toStdString();
    const QJsonObject form = results[1];
    EXPECT_EQ(form.value(QStringLiteral("name")).toString(), QStringLiteral("ProbeDeck"));
    EXPECT_TRUE(form.value(QStringLiteral("success")).toBool());
    EXPECT_EQ(form.value(QStringLiteral("status")).toInt(), 200);
    EXPECT_TRUE(form.value(QStringLiteral("address"))
                    .toString()
                    .startsWith(QStringLiteral("http://probedeck.example/")));
    EXPECT_FALSE(form.contains(QStringLiteral("addresses"))) << "a form gets no address list";
    for (const QString& nr : endpoints.split(QLatin1Char(','))) {
        const QJsonObject endpoint = results[nr.toInt()];
        EXPECT_TRUE(endpoint.value(QStringLiteral("success")).toBool()) << nr.toStdString();
        EXPECT_EQ(endpoint.value(QStringLiteral("addresses")).toArray(),
                  (QJsonArray{address, furtherPage(address)}))
            << nr.toStdString();
    }

    const QJsonObject summary = QJsonDocument::fromJson(lines.last().toUtf8()).object();
    // Seven successes, the one preparation failure of 81, nothing held back; exitStatus matches
    // the code the run returned.
    EXPECT_EQ(summary, (QJsonObject{{QStringLiteral("type"), QStringLiteral("summary")},
                                    {QStringLiteral("succeeded"), 7},
                                    {QStringLiteral("failed"), 1},
                                    {QStringLiteral("heldBack"), 0},
                                    {QStringLiteral("interrupted"), false},
                                    {QStringLiteral("exitStatus"), 2}}));
    // What the run says besides its results goes to standard error.
    EXPECT_TRUE(run.err.contains(QStringLiteral("erfolgreich gespeichert")))
        << run.err.toStdString();
}
