/*
 * Carries out the two indexnow subcommands on a site file. key makes sure the file holds a usable
 * key, writing a freshly generated one back when needed, and prints the key file's address,
 * content and placement advice. check loads the stored settings with command-line overrides and
 * validates the CA file. It then asks the site's server for the key file through IndexNowKeyCheck
 * and turns the outcome into the command's exit status.
 */
#include "cli/IndexNowCommands.h"

#include "cli/ConnectionOptions.h"

#include "base/SettingsStore.h"
#include "site/SiteFile.h"
#include "submit/IndexNowKey.h"
#include "submit/IndexNowKeyCheck.h"

#include <QCommandLineParser>
#include <QTextStream>

namespace pelvaro::cli {

using submit::IndexNowKey;

QString IndexNowCommands::noKeyText(const QString& path)
{
    return QStringLiteral("Die Datei %1 enthält noch keinen IndexNow-Schlüssel. Legen Sie ihn an "
                          "mit: pelvaro-cli indexnow key %1")
        .arg(path);
}

int IndexNowCommands::run(const QStringList& arguments)
{
    // Anything other than key or check, an empty first argument included, goes to
    // unknownSubcommand.
    const QString sub = arguments.value(0);
    if (sub == QLatin1String("key"))
        return key(arguments.mid(1));
    if (sub == QLatin1String("check"))
        return check(arguments.mid(1));
    return unknownSubcommand(QStringLiteral("indexnow"), arguments,
                             QStringLiteral("indexnow erwartet key, check oder submit."));
}

int IndexNowCommands::key(const QStringList& arguments)
{
    QCommandLineParser parser;
    if (const std::optional<int> end =
            parse(parser, QStringLiteral("indexnow key"), arguments, 1, 1))
        return *end;
    const QString path = parser.positionalArguments().first();
    site::SiteFile::ReadResult read = site::SiteFile::read(path);
    if (read.failure != site::SiteFile::Failure::None)
        return fail(read.message);
    site::SiteRecord& record = read.record;
    if (!IndexNowKey::isValid(record.indexNowKey)) {
        // A key nobody could have published yet (none, or damaged) is simply replaced.
        record.indexNowKey = IndexNowKey::generate();
        // The new key is saved before the site address is checked below, so it stays in the file
        // even when that check fails.
        const QString failure = site::SiteFile::write(path, record);
        if (!failure.isEmpty())
            return fail(QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2")
                            .arg(path, failure));
        m_out << QStringLiteral("Neuer IndexNow-Schlüssel erzeugt und in %1 gespeichert.\n")
                     .arg(path);
    }
    const QString key = record.indexNowKey;
    m_out << QStringLiteral("Schlüssel: %1\n").arg(key);
    const QString keyFileUrl = IndexNowKey::keyFileUrl(record.URLEdit, key);
    // An empty key file address means the site's address cannot carry one; this is reported as a
    // failure after the key has already been printed.
    if (keyFileUrl.isEmpty())
        return fail(IndexNowKey::badSiteAddressText(record.URLEdit));
    m_out << QStringLiteral("Schlüsseldatei: %1\n").arg(keyFileUrl)
          << QStringLiteral("Inhalt: %1\n").arg(key)
          << IndexNowKey::placementText(record.URLEdit, key) << '\n';
    m_out.flush();
    return Done;
}

int IndexNowCommands::check(const QStringList& arguments)
{
    QCommandLineParser parser;
    const ConnectionOptions connectionOptions;
    connectionOptions.addTo(parser);
    if (const std::optional<int> end =
            parse(parser, QStringLiteral("indexnow check"), arguments, 1, 1))
        return *end;
    const QString path = parser.positionalArguments().first();
    const site::SiteFile::ReadResult read = site::SiteFile::read(path);
    if (read.failure != site::SiteFile::Failure::None)
        return fail(read.message);
    // Only an empty key is refused here; a present but invalid one is left to the check, which
    // reports InvalidKey.
    if (read.record.indexNowKey.isEmpty())
        return fail(IndexNowCommands::noKeyText(path));
    base::SettingsStore store(m_settingsFile);
    store.LoadSettings();
    // Stored settings, with the command-line overrides applied on top for this call.
    const submit::ConnectionSettings connection =
        submit::ConnectionSettings::from(store.settings(), connectionOptions.overrides(parser));
    // The CA file is checked before any request, so a bad path fails at once with its own message.
    if (const QString problem = submit::HttpExchange::checkCaFile(connection.caFile);
        !problem.isEmpty())
        return fail(problem);
    const submit::IndexNowKeyCheck::Result result = submit::IndexNowKeyCheck::run(
        read.record.URLEdit, read.record.indexNowKey, submit::plainExchangeRunner(connection));
    using Outcome = submit::IndexNowKeyCheck::Outcome;
    // Address and key problems go to fail(); for every other outcome the message is printed on the
    // output first.
    if (result.outcome == Outcome::BadSiteAddress || result.outcome == Outcome::InvalidKey)
        return fail(result.message);
    m_out << result.message << '\n';
    m_out.flush();
    if (result.ok())
        return Done;
    // A server that answered without the key means a run would hold its IndexNow services
    // back; one that could not be asked is a check that failed.
    const bool answered =
        result.outcome == Outcome::NotFound || result.outcome == Outcome::WrongContent;
    return answered ? outcomeStatus(0, 0, 1) : outcomeStatus(0, 1, 0);
}

} // namespace pelvaro::cli
