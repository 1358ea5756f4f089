/*
 * Runs a prepared SendList across a fixed set of worker slots, each owning a THTTPThread, while
 * all scheduling stays on the main thread. startRun gives one entry to each free slot. Workers
 * report through postResult, which queues the result and wakes the main thread through an eventfd
 * or, failing that, a queued call. deliverMessages files each result in ErgebnisVerarbeiten, which
 * hands the freed slot the next entry until the list is exhausted or aborted and then calls
 * endRun. A ticket per slot ties results and progress to their assignment, and IndexNow entries
 * wait behind a key-file check.
 */
#include "submit/SubmissionScheduler.h"

#include "base/AppInfo.h"
#include "base/SettingsStore.h"
#include "base/UiServices.h"
#include "submit/AnswerPage.h"
#include "submit/IndexNowSubmission.h"
#include "submit/RunPreview.h"
#include "submit/THTTPThread.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>

namespace pelvaro::submit {

namespace {

const QString abortCaption = QStringLiteral("Abbrechen");
const QString abortDoneText = QStringLiteral("Ihre Abbruchanforderung wurde durchgeführt!");
const QString startCaption = QStringLiteral("Start");

// A function-local static, so the default is one value for the whole process and
// setDefaultReferringPage changes it for every scheduler.
QString& referringPage()
{
    static QString page = QStringLiteral("http://www.trevanix.example/pelvaro/");
    return page;
}

} // namespace

QString SubmissionScheduler::defaultReferringPage()
{
    return referringPage();
}

void SubmissionScheduler::setDefaultReferringPage(const QString& address)
{
    referringPage() = address;
}

// Integer percentage of failures, rounded down, and 0 when nothing was filed. Example: 31 failures
// and 19 successes give 3100 / 50 = 62.
int SubmissionScheduler::Fehlerquote(int failures, int successes)
{
    return failures + successes == 0 ? 0 : failures * 100 / (failures + successes);
}

// The list and both line lists are references that must outlive the scheduler; filed results are
// appended to the line lists.
SubmissionScheduler::SubmissionScheduler(base::UiServices& ui, const SendList& list,
                                         QStringList& successLines, QStringList& failureLines,
                                         const Settings& settings, QObject* parent)
    : QObject(parent), m_ui(ui), m_list(list), m_successLines(successLines),
      m_failureLines(failureLines), m_connection(settings.connection), m_journal(settings.journal)
{
    // The configured count passes through usableThreadCount; only the first m_threadCount slots
    // are used from here on.
    m_threadCount = base::Settings::usableThreadCount(settings.threadCount);
    m_panels = {QStringLiteral("Aktivierte Threads:"), QStringLiteral("Simultane Threads:"),
                QStringLiteral("Letzte Meldung:")};
    // Timer1 refreshes progress and the running count twice a second; the abort timer fires once,
    // five seconds after a first abort request.
    m_timer1.setInterval(500);
    m_abortTimer.setInterval(5000);
    m_abortTimer.setSingleShot(true);
    connect(&m_timer1, &QTimer::timeout, this, &SubmissionScheduler::Timer1Timer);
    connect(&m_abortTimer, &QTimer::timeout, this,
            &SubmissionScheduler::TimerAbbruchanforderungTimer);
    for (int i = 0; i < SlotCount; ++i)
        SlotAnzeigen(i, SlotState::Deaktiviert);
    // Non-blocking, so a read with nothing pending returns at once. If no descriptor can be made
    // there is no notifier and postResult falls back to a queued call.
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wakeFd >= 0) {
        m_wakeNotifier = std::make_unique<QSocketNotifier>(m_wakeFd, QSocketNotifier::Read);
        connect(m_wakeNotifier.get(), &QSocketNotifier::activated, this,
                &SubmissionScheduler::deliverMessages);
    }
}

SubmissionScheduler::~SubmissionScheduler()
{
    // Workers go first, then the notifier watching the descriptor, and only then is the descriptor
    // closed, so nothing still watches a closed descriptor.
    for (auto& worker : m_threads)
        worker.reset();
    m_wakeNotifier.reset();
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

QString SubmissionScheduler::labelErfolg() const
{
    return QStringLiteral("Erfolgreiche Anmeldungen: %1").arg(m_successes);
}

QString SubmissionScheduler::labelFehler() const
{
    return QStringLiteral("Nicht gelungene Anmeldungen: %1").arg(m_failures);
}

int SubmissionScheduler::LaufendeThreads() const
{
    // m_running is read and written only under m_threadLock.
    std::lock_guard lock(m_threadLock);
    return m_running;
}

void SubmissionScheduler::changeRunning(int delta)
{
    std::lock_guard lock(m_threadLock);
    m_running += delta;
}

void SubmissionScheduler::setPanel(int index, const QString& text)
{
    m_panels[size_t(index)] = text;
}

// Deaktiviert and Bereit clear label and progress; Belegt changes only the caption, and
// takeProgress fills in the label once a report comes. Captions number slots from 1.
void SubmissionScheduler::SlotAnzeigen(int slot, SlotState state)
{
    Slot& s = m_slots[size_t(slot)];
    const int n = slot + 1;
    s.state = state;
    switch (state) {
    case SlotState::Deaktiviert:
        s.caption = QStringLiteral("Thread %1 deaktiviert").arg(n);
        s.label.clear();
        s.progress = 0;
        break;
    case SlotState::Bereit:
        s.caption = QStringLiteral("Thread %1 bereit").arg(n);
        s.label.clear();
        s.progress = 0;
        break;
    case SlotState::Belegt:
        s.caption = QStringLiteral("Thread %1 belegt").arg(n);
        break;
    }
}

// Every slot is first shown deaktiviert, then the first m_threadCount get workers; a worker that
// already exists is kept, not made again.
void SubmissionScheduler::ThreadsAnlegen()
{
    for (int i = 0; i < SlotCount; ++i)
        SlotAnzeigen(i, SlotState::Deaktiviert);
    for (int i = 0; i < m_threadCount; ++i) {
        if (!m_threads[size_t(i)]) {
            try {
                m_threads[size_t(i)] = std::make_unique<THTTPThread>(*this, i);
            } catch (const std::system_error&) {
                // The system has no more threads to give: this slot stays deaktiviert and
                // the run makes do with the workers it has ("Fehler-Nr. 88219" if none).
                continue;
            }
        }
        SlotAnzeigen(i, SlotState::Bereit);
    }
}

void SubmissionScheduler::FormActivate()
{
    // Once m_activated is set later calls return at once, so counters and run state are reset only
    // on the first call.
    if (m_activated)
        return;
    m_activated = true;
    ThreadsAnlegen();
    m_successes = m_failures = 0;
    {
        std::lock_guard lock(m_threadLock);
        m_running = 0;
    }
    m_inFlight = 0;
    m_allHandedOut = m_abortRequested = false;
    m_state = RunState::Ready;
    // Panel 2 holds the last message and panel 0 the thread count, in the order m_panels was
    // filled.
    setPanel(2, QStringLiteral("Zu übertragen: Einträge %1").arg(m_list.count));
    setPanel(0, QStringLiteral("Aktivierte Threads: %1").arg(m_threadCount));
    emit changed();
}

QString SubmissionScheduler::startButtonCaption() const
{
    switch (m_state) {
    case RunState::Waiting:
        return QStringLiteral("S&tart");
    case RunState::Running:
        return abortCaption;
    case RunState::Ready:
    case RunState::Ended:
        break;
    }
    return startCaption;
}

void SubmissionScheduler::StartenButtonClick()
{
    // endRun clears m_startEnabled, so after a run has ended clicks are ignored unless the button
    // is enabled again.
    if (!m_startEnabled)
        return;
    if (m_state == RunState::Running)
        abortClicked();
    else
        startRun();
}

// During a run the button aborts: the first click asks and lets running exchanges end, the
// second ends them all at once.
void SubmissionScheduler::abortClicked()
{
    // First click: on Yes the abort is marked, so ErgebnisVerarbeiten hands out nothing more while
    // running exchanges finish.
    if (!m_abortRequested) {
        const base::MessageAnswer answer = m_ui.showMessage(
            base::MessageKind::Information, base::AppInfo::title(),
            QStringLiteral("Es kann vorkommen, daß einige Minuten kein Fortschritt angezeigt "
                           "wird, ohne das dies bedeutet, das ein Problem vorliegt.\n\nSind Sie "
                           "sicher, daß Sie die Übertragung abbrechen möchten? \n\n(Ihre "
                           "Abbruchanforderung wird durchgeführt, wenn Sie \"JA\" klicken. Bis "
                           "zum Abbruch können einige Minuten vergehen. Klicken Sie erneut auf "
                           "\"Abbrechen\", um sofort abzubrechen.)"),
            base::MessageButtons::YesNo);
        // The run may have ended while the question was open.
        if (answer != base::MessageAnswer::Yes || finished())
            return;
        m_abortRequested = true;
        setPanel(2, QStringLiteral("Abbruchanforderung wird bearbeitet."));
        // With entries still waiting, the run is cut off five seconds later by
        // TimerAbbruchanforderungTimer; otherwise it ends when the last result is filed.
        if (!m_allHandedOut)
            m_abortTimer.start();
        emit changed();
        return;
    }
    // Second click: zeroed tickets make late results and reports be ignored, then the workers are
    // destroyed.
    m_abortTimer.stop();
    sleepAllWorkers();
    // The window behind the box shows the slots as they are now, not as they were.
    ThreadsBeenden();
    endRun(abortDoneText);
}

void SubmissionScheduler::startRun()
{
    // Creates the workers and resets the counters before anything is checked.
    FormActivate();
    // A CA file that cannot be used would fail every https service one by one; one message
    // before anything is sent says it once, and the run ends without a result.
    if (const QString problem = HttpExchange::checkCaFile(m_connection.caFile);
        !problem.isEmpty()) {
        endRun(problem, Notice::Error);
        return;
    }
    m_inFlight = 0;
    m_timer1.start();
    setPanel(
        2, QStringLiteral("Die Übertragung wird über %1 Threads vorbereitet.").arg(m_threadCount));
    // One entry per worker to begin with. Example: 8 workers and 3 entries start 3; an empty list
    // or no workers gives k = 0 and the warning below.
    const int k = std::min(m_threadCount, m_list.count);
    if (k <= 0) {
        m_timer1.stop();
        const QString message = QStringLiteral("Die Übertragung kann nicht an %1 Suchdienste "
                                               "durchgeführt werden! Vorgang wird abgebrochen!")
                                    .arg(k);
        emit aboutToShowMessage();
        m_ui.warning(message);
        emit changed();
        return;
    }
    m_nextIndex = 0;
    m_deferred.clear();
    m_keyCheckSlot = -1;
    // Pending only if a listed entry is IndexNow; the key check then takes the first free slot as
    // one of the k starts.
    m_keyGate = std::any_of(m_list.entries.begin(), m_list.entries.begin() + m_list.count,
                            [](const TEineEngine& e) { return e.IndexNow; })
                    ? KeyGate::Pending
                    : KeyGate::None;
    setPanel(2, QStringLiteral("Übertragung an %1 Suchdienste.").arg(m_list.count));
    m_busyCursor = true;
    m_state = RunState::Running;
    // If the very first start hands out nothing the run ends at once; a later miss only stops
    // filling slots and the started exchanges carry on.
    for (int i = 0; i < k; ++i) {
        if (NaechstenEintragStarten())
            continue;
        if (i == 0) {
            const QString message = QStringLiteral("Die Übertragung ist abgeschlossen: Es konnten "
                                                   "keine Anmeldungen erfolgreich durchgeführt "
                                                   "werden!");
            endRun(message);
            return;
        }
        break;
    }
    emit changed();
}

std::optional<TEineEngine> SubmissionScheduler::NaechstenEintragHolen()
{
    // m_nextIndex counts entries taken, from 1, so entry n sits at index n - 1; each call after
    // the last entry moves it one further past the end.
    ++m_nextIndex;
    if (m_nextIndex > m_list.count || m_nextIndex > SendList::Capacity) {
        // IndexNow entries still waiting for the key check are yet to be handed out.
        m_allHandedOut = m_deferred.empty() && m_keyGate != KeyGate::Checking;
        return std::nullopt;
    }
    setPanel(2,
             QStringLiteral("Bearbeite Eintrag Nr. %1 von %2").arg(m_nextIndex).arg(m_list.count));
    return m_list.entries[size_t(m_nextIndex - 1)];
}

int SubmissionScheduler::freeSlot() const
{
    // The lowest-numbered ready slot with a live worker; a slot whose worker could not be made is
    // never chosen.
    for (int i = 0; i < m_threadCount; ++i)
        if (m_slots[size_t(i)].state == SlotState::Bereit && m_threads[size_t(i)])
            return i;
    return -1;
}

std::optional<TEineEngine> SubmissionScheduler::nextEntry()
{
    // Once the check has passed, deferred IndexNow entries go out first, in the order they were
    // deferred.
    if (m_keyGate == KeyGate::Passed && !m_deferred.empty()) {
        const int index = m_deferred.front();
        m_deferred.pop_front();
        return m_list.entries[size_t(index)];
    }
    for (;;) {
        std::optional<TEineEngine> entry = NaechstenEintragHolen();
        // Form services go out whatever the gate says. An IndexNow entry is deferred while the
        // check runs, held back after it failed, dropped if it failed and there is no journal, and
        // sent otherwise.
        if (!entry || !entry->IndexNow)
            return entry;
        if (m_keyGate == KeyGate::Checking)
            m_deferred.push_back(m_nextIndex - 1);
        else if (m_keyGate == KeyGate::Failed && m_journal)
            m_journal->heldBack << entry->Nr;
        else if (m_keyGate != KeyGate::Failed)
            return entry;
    }
}

bool SubmissionScheduler::startKeyCheck(int slot)
{
    m_keyGate = KeyGate::Checking;
    m_keyCheckSlot = slot;
    THTTPThread::Assignment assignment;
    // A default TEineEngine gives a request carrying only the connection settings; site address
    // and key travel in the assignment.
    assignment.request = RunPreview::exchangeRequest(TEineEngine(), m_connection);
    assignment.keyCheck = true;
    assignment.siteAddress = m_list.indexNowSite;
    assignment.key = m_list.indexNowKey;
    assignment.name = keyCheckName();
    // Tickets come from one rising counter, so each assignment gets a new one; a slot ticket of 0
    // marks no assignment.
    assignment.ticket = m_nextTicket++;
    TEineEngine shown;
    shown.Name = assignment.name;
    m_work[size_t(slot)] = shown;
    m_tickets[size_t(slot)] = assignment.ticket;
    SlotAnzeigen(slot, SlotState::Belegt);
    setPanel(2, QStringLiteral("Die IndexNow-Schlüsseldatei wird geprüft."));
    m_threads[size_t(slot)]->assign(assignment);
    changeRunning(+1);
    ++m_inFlight;
    // Always true: the key check counts as a started entry.
    return true;
}

QString SubmissionScheduler::keyCheckName()
{
    return QStringLiteral("IndexNow-Schlüsseldatei");
}

bool SubmissionScheduler::NaechstenEintragStarten()
{
    // The key file is fetched first, by the first free worker; the others go on with the
    // form services meanwhile.
    if (m_keyGate == KeyGate::Pending && !m_abortRequested) {
        if (const int slot = freeSlot(); slot >= 0)
            return startKeyCheck(slot);
    }
    const std::optional<TEineEngine> entry = nextEntry();
    // An entry with no URL or the error URL ends this call with false, though it has already been
    // taken from the list.
    if (!entry || entry->URL.isEmpty() || entry->URL == TEineEngine::errorUrl())
        return false;
    const int slot = freeSlot();
    // Reached only when no ready slot has a worker.
    if (slot < 0) {
        m_ui.error(QStringLiteral("Fehler-Nr. 88219"));
        return false;
    }
    THTTPThread::Assignment assignment;
    // Built where the preview builds it, so that the preview shows what goes out.
    assignment.request = RunPreview::exchangeRequest(*entry, m_connection);
    assignment.name = entry->Name;
    // The service's name becomes the answer page's file name, so this check is what keeps
    // a name such as "../x" from writing outside the answer folder. A name that is no file
    // name gets no page; the submission still counts.
    if (AnswerPage::fileNameAllowed(entry->Name))
        assignment.answerFile = entry->AntwortDatei;
    assignment.nr = entry->Nr;
    assignment.ticket = m_nextTicket++;
    m_work[size_t(slot)] = *entry;
    m_tickets[size_t(slot)] = assignment.ticket;
    SlotAnzeigen(slot, SlotState::Belegt);
    // Recorded as sent before the worker has it, so reselectUnsent will not select it again.
    if (m_journal)
        m_journal->sent << entry->Nr;
    m_threads[size_t(slot)]->assign(assignment);
    changeRunning(+1);
    ++m_inFlight;
    return true;
}

void SubmissionScheduler::postProgress(int slot, quint64 ticket, int percent)
{
    // The ticket fills the upper 56 bits and the percent the lowest 8, so both come back in one
    // atomic load. Example: ticket 5 at 40% stores 5 << 8 | 40 = 1320.
    m_progressReports[size_t(slot)].store(ticket << 8 | quint64(percent & 0xff),
                                          std::memory_order_relaxed);
}

void SubmissionScheduler::postResult(int slot, quint64 ticket, ExchangeResult result)
{
    bool wasWoken = false;
    {
        // Called on worker threads. Only the first result after a delivery wakes the main thread;
        // later ones find m_wakePending set and only queue.
        std::lock_guard lock(m_inboxLock);
        wasWoken = m_wakePending;
        m_wakePending = true;
        m_inbox.push_back(WorkerMessage{slot, ticket, std::move(result)});
    }
    if (wasWoken)
        return; // the main thread is already woken and takes this one too
    if (m_wakeFd >= 0) {
        const quint64 one = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_wakeFd, &one, sizeof one);
    } else {
        // With no eventfd the call is queued to the scheduler's own thread instead.
        QMetaObject::invokeMethod(this, &SubmissionScheduler::deliverMessages,
                                  Qt::QueuedConnection);
    }
}

bool SubmissionScheduler::takeProgress()
{
    bool shown = false;
    for (int i = 0; i < m_threadCount; ++i) {
        Slot& s = m_slots[size_t(i)];
        const quint64 ticket = m_tickets[size_t(i)];
        // Idle slots and slots whose assignment was cancelled are skipped.
        if (s.state != SlotState::Belegt || ticket == 0)
            continue;
        const quint64 report = m_progressReports[size_t(i)].load(std::memory_order_relaxed);
        // The ticket is cut to 56 bits as postProgress packed it, so a report left from an earlier
        // assignment does not match. Example: 1320 >> 8 is 5, matching ticket 5, with percent 1320
        // & 0xff = 40.
        if (report >> 8 != (ticket << 8) >> 8)
            continue; // nothing yet from this assignment
        const int percent = int(report & 0xff);
        // The label is set only when the percent changed or nothing is shown yet; the result tells
        // the caller whether anything moved.
        if (s.progress == percent && !s.label.isEmpty())
            continue;
        s.progress = percent;
        s.label = m_work[size_t(i)].Name;
        shown = true;
    }
    return shown;
}

void SubmissionScheduler::deliverMessages()
{
    // Every call takes the wake-up it may have been called for, so the event never stays
    // set; a result arriving from here on wakes the main thread again. Results are taken
    // one at a time because filing one may show a box whose event loop comes back here:
    // the inner call then goes on with the next result, in order.
    if (m_wakeFd >= 0) {
        quint64 count = 0;
        // Reading resets the eventfd counter; being non-blocking, it returns at once in a nested
        // call that finds it already reset.
        [[maybe_unused]] const ssize_t got = ::read(m_wakeFd, &count, sizeof count);
    }
    {
        std::lock_guard lock(m_inboxLock);
        // Cleared before draining, so a result posted during the drain sends a fresh wake-up
        // instead of waiting unseen in the queue.
        m_wakePending = false;
    }
    for (;;) {
        WorkerMessage message;
        {
            std::lock_guard lock(m_inboxLock);
            if (m_inbox.empty())
                break;
            message = std::move(m_inbox.front());
            m_inbox.pop_front();
        }
        // Filed outside the lock, so workers keep posting while a result is handled.
        ErgebnisVerarbeiten(message.slot, message.ticket, message.result);
    }
    if (takeProgress())
        emit changed();
}

void SubmissionScheduler::ErgebnisVerarbeiten(int slot, quint64 ticket,
                                              const ExchangeResult& result)
{
    // A worker discarded since its result was sent files nothing.
    if (m_tickets[size_t(slot)] != ticket || m_slots[size_t(slot)].state != SlotState::Belegt)
        return;
    // Cleared first, so a repeated message for this slot is filed only once.
    m_tickets[size_t(slot)] = 0;
    --m_inFlight;
    changeRunning(-1);

    if (slot == m_keyCheckSlot) {
        m_keyCheckSlot = -1;
        SlotAnzeigen(slot, SlotState::Bereit);
        keyCheckDone(result);
    } else {
        fileAnswer(m_work[size_t(slot)], result);
        SlotAnzeigen(slot, SlotState::Bereit);
    }

    // More than 30 failures at over 60% stops handing out. Example: 31 failures and 19 successes
    // give 62% and trigger it; 31 and 30 give 50% and do not.
    if (m_failures > 30 && Fehlerquote(m_failures, m_successes) > 60)
        m_abortRequested = true;
    if (!m_allHandedOut && !m_abortRequested && NaechstenEintragStarten()) {
        // After the key check, the IndexNow entries it held may fill idle workers too.
        while (!m_allHandedOut && !m_abortRequested && freeSlot() >= 0 &&
               NaechstenEintragStarten()) {
        }
        emit changed();
        return;
    }
    // Exchanges still out will end the run with their results.
    if (LaufendeThreads() != 0 || m_inFlight != 0) {
        emit changed();
        return;
    }

    QString message;
    // Example: a run stopped automatically at 62% gets the plain abort message; the connection
    // hint needs over 70%.
    if (m_allHandedOut && !m_abortRequested) {
        message = QStringLiteral("Die Übertragung ist abgeschlossen!");
    } else if (const int rate = Fehlerquote(m_failures, m_successes); rate > 70) {
        message =
            QStringLiteral("Die Übertragung wurde wegen zu hoher Fehlerquote (%1%) abgebrochen! "
                           "\n\nBitte überprüfen Sie Ihre Internet-Verbindung. \n\nFalls eine "
                           "Verbindung besteht und Sie diese Meldung erhalten, sollten Sie "
                           "überprüfen, ob Sie für Ihre Internet-Verbindung Proxy-Server-"
                           "Einstellungen setzen müssen! Dies können Sie im Hauptmenü über den "
                           "Menüpunkt \"Optionen\" durchführen.")
                .arg(rate);
    } else {
        message = QStringLiteral("Die Übertragung wurde abgebrochen!");
    }
    // The timers stop before the box: while it is open nothing may tick.
    m_timer1.stop();
    m_abortTimer.stop();
    endRun(message);
}

// An empty message shows no box; either way the run ends, the start button is disabled and
// runEnded carries the message.
void SubmissionScheduler::endRun(const QString& message, Notice notice)
{
    if (!message.isEmpty()) {
        emit aboutToShowMessage();
        if (notice == Notice::Error)
            m_ui.error(message);
        else
            m_ui.information(message);
    }
    m_timer1.stop();
    m_abortTimer.stop();
    m_state = RunState::Ended;
    m_startEnabled = false;
    m_busyCursor = false;
    {
        std::lock_guard lock(m_threadLock);
        m_running = 0;
    }
    m_inFlight = 0;
    m_allHandedOut = m_abortRequested = false;
    emit changed();
    emit runEnded(message);
}

bool SubmissionScheduler::fileAnswer(const TEineEngine& entry, const ExchangeResult& result)
{
    // One timestamp serves the outcome and any wait it sets.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    ServiceOutcome outcome;
    outcome.nr = entry.Nr;
    outcome.indexNow = entry.IndexNow;
    outcome.when = now;
    outcome.Erfolg = result.Erfolg;
    outcome.statusCode = result.StatusCode;
    outcome.message = result.Meldung;
    if (entry.IndexNow) {
        // An endpoint's answer means what the protocol says, not what a form page would.
        const IndexNowSubmission::Outcome judged =
            IndexNowSubmission::evaluate(result, result.retryAfter, now);
        outcome.Erfolg = judged.Erfolg;
        outcome.statusCode = judged.StatusCode;
        outcome.message = judged.Meldung;
        // A 202 from an endpoint counts as success with the key still to be verified.
        outcome.keyPending = judged.Erfolg && judged.StatusCode == 202;
        if (judged.kind == IndexNowSubmission::Outcome::Kind::TooManyRequests)
            outcome.notBefore = judged.notBefore;
    } else if (result.answered && result.StatusCode == 429) {
        outcome.notBefore =
            now.addSecs(IndexNowSubmission::waitFor(result.retryAfter, now).count());
    }
    if (m_journal) {
        // Waits are kept per service URL; without a journal nothing of the outcome is recorded.
        if (outcome.notBefore.isValid())
            m_journal->waits.wait(entry.URL, outcome.notBefore);
        m_journal->outcomes.push_back(outcome);
    }

    const QString line =
        resultLine(entry.Name, outcome.message, outcome.statusCode, entry.Nr, entry.URL);
    // m_successes and m_failures feed the labels and Fehlerquote; the lines are only ever appended
    // here.
    if (outcome.Erfolg) {
        ++m_successes;
        m_successLines << line;
        // Its worker has written the answer page before reporting.
    } else {
        ++m_failures;
        m_failureLines << line;
    }
    emit resultFiled(outcome.Erfolg, line);
    return outcome.Erfolg;
}

void SubmissionScheduler::keyCheckDone(const ExchangeResult& result)
{
    // The deferred entries stay queued; nextEntry gives them out first from now on.
    if (result.Erfolg) {
        m_keyGate = KeyGate::Passed;
        setPanel(2, QStringLiteral("Die IndexNow-Schlüsseldatei ist in Ordnung."));
        return;
    }
    // The site's key file is missing or wrong: no endpoint would take the addresses, and
    // none of them is to blame. The IndexNow services go back into the selection.
    m_keyGate = KeyGate::Failed;
    if (m_journal) {
        m_journal->indexNowStop = result.Meldung;
        // Each deferred entry's number is held back; without a journal they are only dropped.
        for (const int index : m_deferred)
            m_journal->heldBack << m_list.entries[size_t(index)].Nr;
    }
    m_deferred.clear();
    // If every list entry has already been taken, nothing remains to hand out.
    if (m_nextIndex >= m_list.count)
        m_allHandedOut = true;
    setPanel(2, QStringLiteral("IndexNow angehalten: die Schlüsseldatei ist nicht in Ordnung."));
}

void SubmissionScheduler::Timer1Timer()
{
    takeProgress();
    setPanel(1, QStringLiteral("Simultane Threads: %1").arg(LaufendeThreads()));
    emit changed();
}

// Zeroed tickets make any result or progress still coming from these workers be ignored; slots
// with a worker show ready and the running count drops to 0.
void SubmissionScheduler::sleepAllWorkers()
{
    for (int i = 0; i < m_threadCount; ++i) {
        m_tickets[size_t(i)] = 0;
        if (m_threads[size_t(i)])
            SlotAnzeigen(i, SlotState::Bereit);
    }
    std::lock_guard lock(m_threadLock);
    m_running = 0;
}

void SubmissionScheduler::TimerAbbruchanforderungTimer()
{
    // Fires five seconds after a first abort that found entries still waiting; the run ends
    // without a box and runEnded gets an empty message.
    m_abortTimer.stop();
    sleepAllWorkers();
    ThreadsBeenden();
    endRun(QString());
}

// Marks the run Ended but emits nothing; both abort paths call endRun after it, FormClose does
// not.
void SubmissionScheduler::ThreadsBeenden()
{
    for (int i = 0; i < m_threadCount; ++i) {
        m_tickets[size_t(i)] = 0;
        SlotAnzeigen(i, SlotState::Deaktiviert);
    }
    // Each worker abandons its exchange at once; none leaves a result line.
    for (auto& worker : m_threads)
        worker.reset();
    m_inFlight = 0;
    m_state = RunState::Ended;
    m_startEnabled = false;
    m_busyCursor = false;
    m_timer1.stop();
}

bool SubmissionScheduler::SchliessenButtonClick()
{
    const int running = LaufendeThreads();
    if (running <= 0) {
        // With nothing running the close is allowed and the run counts as fully handed out.
        m_allHandedOut = true;
        return true;
    }
    m_ui.information(
        QStringLiteral("Bitte warten Sie, bis alle %1 laufenden Threads beendet sind, "
                       "oder klicken Sie auf \"Abbrechen\", um den Vorgang abzubrechen!")
            .arg(running));
    return false;
}

// Same check as the close button, leaving the run state untouched.
bool SubmissionScheduler::FormCloseQuery()
{
    const int running = LaufendeThreads();
    if (running <= 0)
        return true;
    m_ui.information(QStringLiteral("Bitte warten Sie, bis alle %1 laufenden Threads beendet sind, "
                                    "oder klicken Sie auf \"Abbrechen\"!")
                         .arg(running));
    return false;
}

void SubmissionScheduler::FormClose()
{
    ThreadsBeenden();
}

} // namespace pelvaro::submit
