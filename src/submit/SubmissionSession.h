#pragma once

#include "base/SettingsStore.h"
#include "submit/ConnectionSettings.h"
#include "submit/RunPreview.h"
#include "submit/SubmissionRun.h"
#include "submit/SubmissionScheduler.h"

#include <QStringList>

#include <memory>
#include <optional>

namespace pelvaro::submit {

struct SendList;

// One submission as the window and the command line both hold it: the settings it runs
// with (the command line's options over the stored ones), the waits of earlier 429 answers
// loaded before the preparation and saved after the run, the run's send list, and the
// filing of results, dates and ledger. The window and the command line only drive their
// own way of showing the scheduler around it.
class SubmissionSession
{
public:
    // What one command line call sets for itself instead of the settings.
    struct Overrides
    {
        std::optional<int> threads; // --threads
        ConnectionSettings::Overrides connection;
    };

    // `settings` may be null: the run then uses the defaults and keeps no waits.
    SubmissionSession(base::UiServices& ui, catalogue::TDataModule1& module,
                      QStringList& successLines, QStringList& failureLines,
                      base::SettingsStore* settings, const Overrides& overrides = {},
                      SubmissionRun::Clock today = SubmissionRun::systemClock());
    ~SubmissionSession();
    SubmissionSession(const SubmissionSession&) = delete;
    SubmissionSession& operator=(const SubmissionSession&) = delete;

    SubmissionRun& run() { return m_run; }
    const SubmissionRun& run() const { return m_run; }
    const SendList& list() const { return *m_list; }
    const ConnectionSettings& connection() const { return m_connection; }
    // The settings the session started with.
    const base::Settings& settings() const { return m_settings; }

    // The waits of earlier runs (of any site), then the run's preparation; the number of
    // prepared requests, as SubmissionRun::prepare.
    int prepare(const site::SiteRecord& record, const QString& answerDirectory);
    // What prepare() would send, without a trace in the catalogue, with the same waits.
    RunPreview preview(const site::SiteRecord& record, const QString& answerDirectory) const;
    // What the scheduler runs with: its workers, the connection and this run's journal.
    SubmissionScheduler::Settings schedulerSettings();

    struct Filed
    {
        bool resultsFiled = false;  // the outcome and its dates are in the catalogue
        bool ledgerChanged = false; // the record's ledger took answers of this run
        bool waitsKept = true;      // the waits are saved, or needed no saving
    };
    // After the scheduler, however it ended: the outcome and the dates into the catalogue,
    // the answers into the record's ledger, the waits into the settings when they changed.
    // A step that fails is told through the UI services and does not keep the others from
    // being done.
    Filed fileOutcome(site::SiteRecord& record);

private:
    base::UiServices& m_ui;
    catalogue::TDataModule1& m_module;
    base::SettingsStore* m_store;
    base::Settings m_settings;
    std::optional<int> m_threads;
    ConnectionSettings m_connection;
    SubmissionRun m_run;
    // Large (one entry per catalogue row a run can hold), so on the heap.
    std::unique_ptr<SendList> m_list;
};

} // namespace pelvaro::submit
