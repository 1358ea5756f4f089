/*
 * Builds a preview of a submission run. prepare runs a RequestPreparation preview walk into a
 * SendList of its own, then fromPreparation turns each prepared entry into the ExchangeRequest
 * that exchangeRequest builds, together with its exact request bytes. It also splits each failure
 * line into name, reason, number and address. The summary texts read only the counts and IndexNow
 * fields the preview holds.
 */
#include "submit/RunPreview.h"

#include "base/UiServices.h"
#include "base/Windows1252.h"
#include "submit/IndexNowKey.h"
#include "submit/IndexNowSubmission.h"
#include "submit/RequestPreparation.h"
#include "submit/SubmissionRun.h"
#include "submit/SubmissionScheduler.h"

#include <memory>

namespace pelvaro::submit {

QString PreviewRequest::methode() const
{
    return request.post ? QStringLiteral("POST") : QStringLiteral("GET");
}

QString PreviewRequest::requestText() const
{
    // The bytes are read as Windows-1252 text, and CRLF line ends become plain newlines, so each
    // header shows as one line.
    QString text = base::Windows1252::decode(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

RunPreview RunPreview::prepare(catalogue::TDataModule1& module, base::UiServices& ui,
                               const site::SiteRecord& record, const QString& answerDirectory,
                               const ConnectionSettings& settings, const ServiceWaits* waits)
{
    // A list of its own: the run's list is left to the run.
    const auto list = std::make_unique<SendList>();
    QStringList failures;
    {
        // The notice and the preparation live only in this block, so the notice is gone before
        // fromPreparation builds the requests.
        const base::WaitNoticeGuard notice(ui, SubmissionRun::preparationNotice());
        RequestPreparation preparation(module, ui, record, answerDirectory);
        // Waits after a 429 are compared with the moment of the preview, in UTC.
        preparation.setWaits(waits, QDateTime::currentDateTimeUtc());
        preparation.preview(*list, failures);
    }
    return fromPreparation(*list, failures, settings);
}

RunPreview RunPreview::fromPreparation(const SendList& list, const QStringList& failureLines,
                                       const ConnectionSettings& settings)
{
    RunPreview preview;
    preview.failureLines = failureLines;
    preview.indexNowStop = list.indexNowStop;
    // A key file address is set only when the preparation recorded an IndexNow key.
    if (!list.indexNowKey.isEmpty())
        preview.indexNowKeyFile = IndexNowKey::keyFileUrl(list.indexNowSite, list.indexNowKey);
    // Each failure line gives one unprepared service, in the same order as the lines.
    for (const QString& line : failureLines)
        preview.unprepared.push_back(unpreparedService(line));
    preview.requests.reserve(size_t(list.count));
    for (int i = 0; i < list.count; ++i) {
        PreviewRequest prepared;
        // Only the first list.count entries are filled. Each is copied into the preview, so the
        // list can go once prepare returns.
        prepared.entry = list.entries[size_t(i)];
        prepared.request = exchangeRequest(prepared.entry, settings);
        prepared.bytes = HttpExchange::requestBytes(prepared.request);
        preview.requests.push_back(std::move(prepared));
    }
    return preview;
}

ExchangeRequest RunPreview::exchangeRequest(const TEineEngine& entry,
                                            const ConnectionSettings& settings)
{
    ExchangeRequest request;
    request.url = entry.URL;
    // Any PostDaten other than the no-body marker makes a POST that carries it as body.
    request.post = entry.PostDaten != TEineEngine::noBody();
    request.body = request.post ? entry.PostDaten : QString();
    if (entry.IndexNow) {
        // Built as IndexNowSubmission::request builds it: JSON, and no page refers to it.
        request = IndexNowSubmission::request(entry.URL, {});
        // The request built above is discarded for IndexNow entries. Its body is replaced by the
        // entry's own, since the run's body is already in the entry.
        request.body = entry.PostDaten;
    } else {
        // With Ref, the service's own manual page is the referer, otherwise the default page.
        request.referer =
            entry.Ref ? entry.ManuellURL : SubmissionScheduler::defaultReferringPage();
    }
    // Settings are applied last, so they act on the finished request of either kind.
    settings.applyTo(request);
    return request;
}

UnpreparedService RunPreview::unpreparedService(const QString& failureLine)
{
    // name TAB message TAB code CR number TAB address
    UnpreparedService service;
    // Example: "Foo TAB Kein Formular TAB E1 CR 42 TAB addr" gives name Foo, reason "Kein
    // Formular", nr 42 and address addr. The code field is read by no one. section(…, 1) takes
    // everything after the first tab, so tabs inside the address stay. Without a CR, nr is 0 and
    // the address is empty, and a number that does not parse also gives 0.
    const qsizetype cr = failureLine.indexOf(QLatin1Char('\r'));
    const QString head = cr < 0 ? failureLine : failureLine.left(cr);
    const QString tail = cr < 0 ? QString() : failureLine.mid(cr + 1);
    service.name = head.section(QLatin1Char('\t'), 0, 0);
    service.reason = head.section(QLatin1Char('\t'), 1, 1);
    service.nr = tail.section(QLatin1Char('\t'), 0, 0).toInt();
    service.address = tail.section(QLatin1Char('\t'), 1);
    return service;
}

QString RunPreview::summary() const
{
    // Only exactly one request takes the singular; zero gives "0 Suchdienste würden
    // angeschrieben".
    if (requests.size() == 1)
        return QStringLiteral("1 Suchdienst würde angeschrieben");
    return QStringLiteral("%1 Suchdienste würden angeschrieben").arg(requests.size());
}

QString RunPreview::unpreparedSummary() const
{
    if (unprepared.empty())
        return {};
    if (unprepared.size() == 1)
        return QStringLiteral("1 Suchdienst kann nicht angeschrieben werden:");
    return QStringLiteral("%1 Suchdienste können nicht angeschrieben werden:")
        .arg(unprepared.size());
}

QString RunPreview::indexNowNote() const
{
    // A stop reason wins over the key file check; with neither, the note is empty.
    if (!indexNowStop.isEmpty())
        return QStringLiteral("Die IndexNow-Dienste würden nicht angeschrieben: %1")
            .arg(indexNowStop);
    if (!indexNowKeyFile.isEmpty())
        return QStringLiteral("Vor dem ersten IndexNow-Dienst wird geprüft, ob %1 den Schlüssel "
                              "enthält; sonst werden die IndexNow-Dienste nicht angeschrieben.")
            .arg(indexNowKeyFile);
    return {};
}

} // namespace pelvaro::submit
