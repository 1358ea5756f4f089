/*
 * Builds the settings a submission runs with and files what the run produced. Stored settings, or
 * the defaults when there is no store, are combined with one call's overrides. The waits left by
 * earlier 429 answers are loaded into the run's journal before prepare(). schedulerSettings()
 * hands the scheduler a pointer into this session's journal, so the session has to outlive the
 * scheduler. After the run, fileOutcome() writes the results, the ledger and any changed waits
 * back.
 */
#include "submit/SubmissionSession.h"

#include "base/UiServices.h"
#include "submit/ServiceWaits.h"
#include "submit/TEineEngine.h"

#include <QDateTime>

namespace pelvaro::submit {

// Members are initialised in the header's declaration order, so m_settings is filled before
// m_connection is built from it; moving m_connection above m_settings in the header would build it
// from an empty value.
SubmissionSession::SubmissionSession(base::UiServices& ui, catalogue::TDataModule1& module,
                                     QStringList& successLines, QStringList& failureLines,
                                     base::SettingsStore* settings, const Overrides& overrides,
                                     SubmissionRun::Clock today)
    : m_ui(ui), m_module(module), m_store(settings),
      m_settings(settings ? settings->settings() : base::Settings::defaults()),
      m_threads(overrides.threads),
      m_connection(ConnectionSettings::from(m_settings, overrides.connection)),
      m_run(ui, module, successLines, failureLines, std::move(today)),
      m_list(std::make_unique<SendList>())
{
}

SubmissionSession::~SubmissionSession() = default;

int SubmissionSession::prepare(const site::SiteRecord& record, const QString& answerDirectory)
{
    // Services that answered 429 in earlier runs wait as long as they asked.
    m_run.journal().waits = ServiceWaits::fromText(m_settings.serviceWaits);
    // The journal's waits are replaced on every call, so a repeated prepare() starts from the
    // stored waits again, not from those a previous run added.
    return m_run.prepare(record, answerDirectory, *m_list);
}

RunPreview SubmissionSession::preview(const site::SiteRecord& record,
                                      const QString& answerDirectory) const
{
    // A local copy of the waits, so a preview leaves the run's journal as it is.
    const ServiceWaits waits = ServiceWaits::fromText(m_settings.serviceWaits);
    return RunPreview::prepare(m_module, m_ui, record, answerDirectory, m_connection, &waits);
}

SubmissionScheduler::Settings SubmissionSession::schedulerSettings()
{
    SubmissionScheduler::Settings scheduler;
    // --threads wins when given; for example, no override and a stored count of 8 gives 8.
    scheduler.threadCount = m_threads.value_or(m_settings.threadCount);
    scheduler.connection = m_connection;
    scheduler.journal = &m_run.journal();
    return scheduler;
}

SubmissionSession::Filed SubmissionSession::fileOutcome(site::SiteRecord& record)
{
    Filed filed;
    // Whatever this step returns, the ledger and waits steps below still run.
    filed.resultsFiled = m_ui.guarded([this] { m_run.ErgebnisseUebernehmen(); });
    filed.ledgerChanged = m_run.recordInLedger(record);
    // Without a store the waits are dropped and waitsKept stays true.
    if (!m_store)
        return filed;
    // The waits are written as text relative to the current UTC time, and saved only when that
    // text differs from the stored one.
    const QString waits = m_run.journal().waits.toText(QDateTime::currentDateTimeUtc());
    if (waits != m_store->settings().serviceWaits) {
        m_store->settings().serviceWaits = waits;
        // The new text is already in the store's settings in memory, even when writing them fails.
        if (!m_store->SaveSettings()) {
            m_ui.warning(base::SettingsStore::writeErrorText());
            filed.waitsKept = false;
        }
    }
    return filed;
}

} // namespace pelvaro::submit
