#pragma once

#include "cli/CliCommand.h"

#include "pages/PageChanges.h"
#include "submit/ExchangeRunner.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QCommandLineParser;

namespace pelvaro::catalogue {
class TDataModule1;
}

namespace pelvaro::pages {
struct CrawlResult;
struct CrawlSettings;
} // namespace pelvaro::pages

namespace pelvaro::site {
struct SiteRecord;
}

namespace pelvaro::submit {
class ServiceWaits;
}

namespace pelvaro::cli {

class ConnectionOptions;
class InterruptWatch;

// "site crawl" and "indexnow submit": the site's own pages crawled and checked, and the
// pages that changed told to the IndexNow endpoints of the selection.
class CrawlCommands : public CliCommand
{
public:
    using OpenCatalogue = std::function<std::unique_ptr<catalogue::TDataModule1>()>;

    CrawlCommands(QTextStream& out, QTextStream& err, const QString& settingsFile,
                  OpenCatalogue openCatalogue);

    int crawl(const QStringList& arguments);
    int indexNowSubmit(const QStringList& arguments);

private:
    struct CrawlOptions;
    // The crawl options every crawling command takes, read into `settings`; the reason when
    // they are wrong.
    QString crawlSettings(const QCommandLineParser& parser, const CrawlOptions& options,
                          const site::SiteRecord& record, pages::CrawlSettings& settings);
    // Crawls, audits and files the crawl into the record's page history and the cache; Ctrl+C
    // stops it.
    pages::CrawlResult crawlSite(const QString& path, site::SiteRecord& record,
                                 const pages::CrawlSettings& settings, InterruptWatch& interrupts);
    int printCrawl(const pages::CrawlResult& result, bool json);

    struct Endpoint;
    struct EndpointOutcome;
    int sendPages(const QString& path, site::SiteRecord& record, const QList<Endpoint>& endpoints,
                  const pages::CrawlSettings& settings, bool all, bool asJson,
                  InterruptWatch& interrupts);
    // Posts what the endpoint has not accepted yet, 10,000 addresses a post, until one fails
    // or asks to wait; the ledger and the page history learn each answer.
    EndpointOutcome sendTo(const Endpoint& endpoint, site::SiteRecord& record,
                           pages::PageChanges::Selection selection, submit::ServiceWaits& waits,
                           const submit::ExchangeRunner& runner, InterruptWatch& interrupts);
    void printEndpoint(const Endpoint& endpoint, const EndpointOutcome& outcome, bool asJson);
    // Writes the site file; false after saying why.
    bool saveSite(const QString& path, const site::SiteRecord& record);

    QString m_settingsFile;
    OpenCatalogue m_openCatalogue;
};

} // namespace pelvaro::cli
