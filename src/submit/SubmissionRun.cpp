/*
 * Drives one submission run on the catalogue side. checkStart decides whether a run may begin.
 * prepare resets the report and journal and fills the SendList. After sending,
 * ErgebnisseUebernehmen turns the success and failure lines into rows and dates the services that
 * succeeded. The two line lists are references shared with the caller, and m_journal, m_prepared
 * and the saved previous lines carry state from prepare to the later steps, so prepare must run
 * before ErgebnisseUebernehmen, reselectUnsent and recordInLedger; recordInLedger then writes each
 * journalled outcome into the site record's ledger.
 */
#include "submit/SubmissionRun.h"

#include "base/AppInfo.h"
#include "base/DayNumber.h"
#include "base/UiServices.h"
#include "catalogue/TDataModule1.h"
#include "site/FieldGuidance.h"
#include "site/SiteItemLists.h"
#include "site/SiteRecord.h"
#include "site/SubmissionLedger.h"
#include "submit/IndexNowSubmission.h"
#include "submit/RequestPreparation.h"
#include "submit/TEineEngine.h"

#include <QSet>

#include <optional>

namespace pelvaro::submit {

using site::SiteItemLists;

// Keeps references to the UI, the module and both line lists, so all must outlive the run; today
// is called only when results are taken, to date the successes.
SubmissionRun::SubmissionRun(base::UiServices& ui, catalogue::TDataModule1& module,
                             QStringList& successLines, QStringList& failureLines, Clock today)
    : m_ui(ui), m_module(module), m_successLines(successLines), m_failureLines(failureLines),
      m_today(std::move(today))
{
}

// Collects the 29 texts in a fixed order: edit fields as they are, and each combo field, stored as
// an index, turned into its item's text through SiteItemLists::itemText. A new field means growing
// the array size along with the list.
std::array<QString, 29> SubmissionRun::requiredFieldTexts(const site::SiteRecord& r)
{
    const auto item = [](const QStringList& items, int index) {
        return SiteItemLists::itemText(items, index);
    };
    return {r.TitleEdit,
            r.URLEdit,
            r.DescriptionShortEdit,
            r.DescriptionMemo,
            r.KeywordsMemo,
            item(SiteItemLists::LanguageCombo(), r.LanguageCombo),
            item(SiteItemLists::webtypeCombo(), r.webtypeCombo),
            item(SiteItemLists::CategoryCombo(), r.CategoryCombo),
            r.FirstNameEdit,
            r.LastNameEdit,
            item(SiteItemLists::sexCombo(), r.sexCombo),
            item(SiteItemLists::GreetingCombo(), r.GreetingCombo),
            r.title_personEdit,
            r.ageEdit,
            r.NameVornameWebMasterEdit,
            r.WebmasterEmailEdit,
            r.passwordedit,
            r.CompanyEdit,
            r.emailEdit,
            item(SiteItemLists::countryCombo(), r.countryCombo),
            r.StateEdit,
            r.AddressEdit,
            r.PostcodeEdit,
            r.CityEdit,
            r.phoneEdit,
            r.FaxEdit,
            r.mobileEdit,
            r.tollfreeEdit,
            r.productsEdit};
}

// Accepts any address containing "://" anywhere, so both scheme prefixes pass and so does any
// other text with that marker; an empty result means no problem, otherwise the message quotes the
// address beside FieldGuidance's example.
QString SubmissionRun::siteAddressProblem(const QString& siteAddress)
{
    if (siteAddress.contains(QStringLiteral("://")))
        return {};
    return QStringLiteral("Die Anmeldung kann nicht gestartet werden: Die Adresse im Feld \"URL\" "
                          "(\"%1\") ist unvollständig. Sie muß mit \"http://\" oder "
                          "\"https://\" beginnen, z. B. \"%2\".\n\nBitte korrigieren Sie die "
                          "Adresse auf der Seite \"Kenndaten eingeben\".")
        .arg(siteAddress, site::FieldGuidance::exampleUrl());
}

// The checks run in a fixed order and the first that fails shows its message and returns its Start
// value, so at most one box appears: selection, automatic services, required fields, address, then
// the unsaved report.
SubmissionRun::Start SubmissionRun::checkStart(const RequiredFieldCheck& requiredFieldCheck,
                                               const QString& siteAddress, bool overwriteReport)
{
    const catalogue::SelectionCounters& counters = m_module.counters();
    if (counters.AnzAusgewaehlt <= 0) {
        m_ui.information(QStringLiteral("Bevor die Anmeldung gestartet werden kann, müssen Sie "
                                        "mindestens einen Suchdienst auswählen!"));
        return Start::NothingSelected;
    }
    if (counters.AnzAutomatisch <= 0) {
        m_ui.information(QStringLiteral("Bei keinem der von Ihnen ausgewählten Suchdienste kann "
                                        "automatisch angemeldet. Bitte führen Sie eine manuelle "
                                        "Anmeldung durch!"));
        return Start::NothingAutomatic;
    }
    // A negative result means every field is filled; zero or more stops the start. With no check
    // given this step is skipped.
    if (requiredFieldCheck && requiredFieldCheck() >= 0) {
        m_ui.information(QStringLiteral(
            "Bevor die Anmeldung gestartet werden kann, müssen Sie alle Formularfelder "
            "ausfüllen!\n\nFalls Sie bestimmte Informationen nicht angeben möchten, geben Sie in "
            "das "
            "entsprechende Feld z.B. \"---\" ein."));
        return Start::FieldsMissing;
    }
    if (const QString problem = siteAddressProblem(siteAddress); !problem.isEmpty()) {
        m_ui.information(problem);
        return Start::AddressInvalid;
    }
    // overwriteReport skips the question; otherwise any line left from the last run, success or
    // failure, counts as an unsaved report.
    if (!overwriteReport && (!m_successLines.isEmpty() || !m_failureLines.isEmpty())) {
        const base::MessageAnswer answer = m_ui.showMessage(
            base::MessageKind::Warning, base::AppInfo::title(),
            QStringLiteral("Der aktuelle RTF-Bericht mit dem Protokoll der erfolgten Anmeldungen "
                           "wurde noch nicht gespeichert!\n\nKlicken Sie auf \"Abbrechen\", gehen "
                           "Sie auf \"") +
                QStringLiteral("Statusbericht") +
                QStringLiteral("\" und klicken Sie auf die Schaltfläche \"RTF-Bericht\", um Ihren "
                               "Bericht zu speichern.") +
                QStringLiteral("\n\n") +
                QStringLiteral(
                    "Klicken Sie auf OK, um fortzufahren, ohne den Bericht zu speichern."),
            base::MessageButtons::OkCancel);
        // Any answer but Ok cancels the start, after the list views are refreshed.
        if (answer != base::MessageAnswer::Ok) {
            m_module.refreshListViews();
            return Start::Cancelled;
        }
    }
    return Start::Go;
}

int SubmissionRun::prepare(const site::SiteRecord& record, const QString& answerDirectory,
                           SendList& list)
{
    // The last run's lines are set aside before clearing, so a failed preparation or a run that
    // sends nothing can put them back.
    m_previousSuccessLines = m_successLines;
    m_previousFailureLines = m_failureLines;
    m_successLines.clear();
    m_failureLines.clear();
    m_successRows.clear();
    m_failureRows.clear();
    // The journal is emptied part by part; its waits stay as they are and are handed to the
    // preparation below.
    m_journal.outcomes.clear();
    m_journal.heldBack.clear();
    m_journal.sent.clear();
    m_journal.indexNowStop.clear();
    m_prepared.clear();
    const base::WaitNoticeGuard notice(m_ui, preparationNotice());
    RequestPreparation preparation(m_module, m_ui, record, answerDirectory);
    preparation.setWaits(&m_journal.waits, QDateTime::currentDateTimeUtc());
    try {
        preparation.DatenZumSendenVorbereiten(list, m_failureLines);
    } catch (...) {
        // Nothing was prepared (the catalogue's changes are rolled back): the last run's
        // report stands.
        m_successLines = m_previousSuccessLines;
        m_failureLines = m_previousFailureLines;
        throw;
    }
    // Only the first list.count entries are valid; their numbers become m_prepared, which
    // reselectUnsent later compares with the sent and held-back numbers.
    m_journal.indexNowStop = list.indexNowStop;
    for (int i = 0; i < list.count; ++i)
        m_prepared << list.entries[size_t(i)].Nr;
    return list.count;
}

QString SubmissionRun::preparationNotice()
{
    return QStringLiteral("Übertragung wird vorbereitet, bitte warten ...");
}

void SubmissionRun::announceConnection()
{
    m_ui.information(
        QStringLiteral("Bitte stellen Sie jetzt sicher, daß eine Verbindung zum "
                       "Internet besteht! Falls noch keine Verbindung besteht, sollten "
                       "Sie diese jetzt herstellen und erst dann auf OK klicken."));
}

namespace {

// Takes the text before the separator off the front of `rest`, and the separator with it.
QString takeUntil(QString& rest, QChar separator)
{
    // Example: rest "a\tb\tc" with a tab returns "a" and leaves "b\tc"; with no separator the
    // whole text is returned and rest becomes empty.
    const qsizetype at = rest.indexOf(separator);
    const QString head = at < 0 ? rest : rest.left(at);
    rest = at < 0 ? QString() : rest.mid(at + 1);
    return head;
}

// Name, message and status code: the part of a result line before its CR.
ResultRow takeRowHead(QString& rest)
{
    // Example: "Name\tText\t200\r7\t..." gives Name, Text and 200 and leaves "7\t..."; a line cut
    // short leaves the later fields empty.
    ResultRow row;
    row.Suchdienst = takeUntil(rest, QLatin1Char('\t'));
    row.Meldung = takeUntil(rest, QLatin1Char('\t'));
    row.Statuscode = takeUntil(rest, QLatin1Char('\r'));
    return row;
}

} // namespace

// After the head one more tab-ended field is dropped and Reserviert keeps the rest up to its first
// '?'. Example: rest "7\tpage?x=1" gives Reserviert "page".
ResultRow SubmissionRun::failureRow(const QString& line)
{
    QString rest = line;
    ResultRow row = takeRowHead(rest);
    takeUntil(rest, QLatin1Char('\t'));
    row.Reserviert = rest.section(QLatin1Char('?'), 0, 0);
    return row;
}

// The head only; ErgebnisseUebernehmen reads the service number from the text after the CR itself.
ResultRow SubmissionRun::successRow(const QString& line)
{
    QString rest = line;
    return takeRowHead(rest);
}

void SubmissionRun::ErgebnisseUebernehmen()
{
    base::WaitNoticeGuard notice(m_ui,
                                 QStringLiteral("Statusbericht wird erzeugt, bitte warten..."));
    // finish runs on both the normal and the throwing path, so the notice closes and the views and
    // counts are refreshed either way.
    const auto finish = [this, &notice] {
        notice.close();
        m_module.refreshListViews();
        m_module.recount();
    };
    try {
        // Reckoned once, so every success dated in this call gets the same day.
        const double todayDays = base::DayNumber::fromDate(m_today());
        m_successRows.clear();
        m_failureRows.clear();
        // Only a run that prepared entries and sent none restores the old lines; when nothing was
        // prepared at all, the current lines stay.
        const bool nothingWentOut = !m_prepared.isEmpty() && !somethingSent();
        if (nothingWentOut) {
            // The last run's report stands. Its successes were dated when that run ended.
            m_successLines = m_previousSuccessLines;
            m_failureLines = m_previousFailureLines;
        }
        // Done before the lines are read, so unsent entries are selected again even if reading
        // them throws.
        reselectUnsent();
        QList<qint64> numbers;
        for (const QString& line : std::as_const(m_successLines)) {
            QString rest = line;
            m_successRows.push_back(takeRowHead(rest));
            bool isNumber = false;
            // The number is the field after the CR-ended head, up to the next tab.
            const int nr = takeUntil(rest, QLatin1Char('\t')).toInt(&isNumber);
            // A number that does not parse is skipped silently.
            if (isNumber && !nothingWentOut)
                numbers << nr;
        }
        if (!numbers.isEmpty()) {
            // The services are found by their numbers and dated with one statement; a number
            // that is no longer in the catalogue is told per line, in the lines' order.
            QSet<qint64> known;
            // Only the Nr column is read; missing numbers are told once per line, so a missing
            // number listed twice gives two messages.
            for (const auto& row : m_module.readRowsForNumbers({QStringLiteral("Nr")}, numbers))
                known.insert(row.values.at(0).toLongLong());
            for (const qint64 nr : std::as_const(numbers))
                if (!known.contains(nr))
                    m_ui.error(QStringLiteral("Unkritischer Fehler. Fehler-Nr. 399501"));
            m_module.bulk([&] {
                m_module.setFieldForNumbers(QStringLiteral("ZuletztRegistriert"), todayDays,
                                            numbers);
            });
        }
        // Built from whatever lines now stand, the current run's or the restored ones.
        for (const QString& line : std::as_const(m_failureLines))
            m_failureRows.push_back(failureRow(line));
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void SubmissionRun::reselectUnsent()
{
    // Held back for want of a key file, or never handed to a worker: selected again, so
    // the next run sends them.
    const QSet<qint32> sent(m_journal.sent.begin(), m_journal.sent.end());
    // Example: prepared 1, 2, 3, sent 1 and held back 3 give unsent 3, then 2; a held-back number
    // is not added a second time from m_prepared.
    QList<qint64> unsent;
    for (const qint32 nr : std::as_const(m_journal.heldBack))
        unsent << nr;
    for (const qint32 nr : std::as_const(m_prepared))
        if (!sent.contains(nr) && !m_journal.heldBack.contains(nr))
            unsent << nr;
    if (unsent.isEmpty())
        return;
    m_module.bulk(
        [&] { m_module.setFieldForNumbers(QStringLiteral("Ausgewaehlt"), true, unsent); });
}

// Empty when the key check never stopped IndexNow; otherwise the journal's stop reason is set into
// the explanation.
QString SubmissionRun::indexNowStopText() const
{
    if (m_journal.indexNowStop.isEmpty())
        return {};
    return QStringLiteral("Die IndexNow-Dienste wurden nicht angeschrieben:\n\n%1\n\nSie bleiben "
                          "ausgewählt und werden beim nächsten Lauf gesendet. Das zählt nicht "
                          "als fehlgeschlagene Anmeldung.")
        .arg(m_journal.indexNowStop);
}

bool SubmissionRun::recordInLedger(site::SiteRecord& record) const
{
    // With no outcome journalled the ledger is left alone and false tells the caller so.
    if (m_journal.outcomes.empty())
        return false;
    // Taken once for the whole loop: IndexNow outcomes get the IndexNow fingerprint, all others
    // the site one.
    const QByteArray siteFingerprint = site::SubmissionLedger::siteFingerprint(record);
    const QByteArray indexNowFingerprint = site::SubmissionLedger::indexNowFingerprint(record);
    std::optional<QStringList> addresses;
    for (const ServiceOutcome& outcome : m_journal.outcomes) {
        site::LedgerEntry entry;
        entry.nr = outcome.nr;
        entry.when = outcome.when;
        using Outcome = site::LedgerEntry::Outcome;
        // A success with keyPending becomes AcceptedPending, any other success Accepted; a failure
        // with a valid notBefore becomes TooManyRequests, any other failure Failed.
        entry.outcome = outcome.Erfolg
                            ? (outcome.keyPending ? Outcome::AcceptedPending : Outcome::Accepted)
                        : outcome.notBefore.isValid() ? Outcome::TooManyRequests
                                                      : Outcome::Failed;
        entry.statusCode = outcome.statusCode;
        entry.message = outcome.message;
        entry.notBefore = outcome.notBefore;
        if (outcome.indexNow) {
            // Built on the first IndexNow outcome and reused for the rest; a run with no IndexNow
            // outcome never builds it.
            if (!addresses)
                addresses = IndexNowSubmission::buildBody(record.URLEdit, record.indexNowKey,
                                                          record.indexNowUrls)
                                .urls;
            entry.fingerprint = indexNowFingerprint;
            entry.addresses = *addresses;
        } else {
            entry.fingerprint = siteFingerprint;
        }
        record.ledger.record(entry);
    }
    return true;
}

} // namespace pelvaro::submit
