#pragma once

#include "base/UiServices.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

class QTextStream;

namespace pelvaro::cli {

// The UI-services door of the command line: information goes to standard output, warnings
// and errors to standard error. Nobody is there to answer, so questions take their safe
// answer (No, or Cancel) and dialogs are cancelled; each is printed all the same.
class ConsoleUiServices : public base::UiServices
{
public:
    ConsoleUiServices(QTextStream& out, QTextStream& err) : m_out(&out), m_err(err) {}

    // Where information goes from now on: standard error when standard output carries
    // nothing but machine-readable lines.
    void setInformationStream(QTextStream& stream) { m_out = &stream; }

    // The answer to the next question only, for a question the user has already answered by
    // what they did (Ctrl+C asking to abort a run). That question is not printed: the
    // command says in its own words what happens.
    void answerNextQuestion(base::MessageAnswer answer) { m_nextAnswer = answer; }

    // What a step that may refuse the whole command shows waits until the step's outcome is
    // known: printed as the command's errors ("Fehler: ...") when it refused, or as it came
    // when it went on. Warnings and errors are held; with Everything, notes too, for steps
    // whose refusals the program words as notes ("select a service first"). Holding ends
    // with the guard.
    class HeldProblems
    {
    public:
        enum class Scope
        {
            Problems,
            Everything
        };
        explicit HeldProblems(ConsoleUiServices& ui, Scope scope = Scope::Problems) : m_ui(ui)
        {
            m_ui.m_holding = scope;
        }
        ~HeldProblems() { m_ui.release(false); }
        HeldProblems(const HeldProblems&) = delete;
        HeldProblems& operator=(const HeldProblems&) = delete;
        // The step refused: what it said is why.
        void refused() { m_ui.release(true); }

    private:
        ConsoleUiServices& m_ui;
    };

    base::MessageAnswer showMessage(base::MessageKind kind, const QString& title,
                                    const QString& text, base::MessageButtons buttons) override;
    std::optional<QString> getOpenFileName(const base::FileDialogRequest& request) override;
    std::optional<QString> getSaveFileName(const base::FileDialogRequest& request) override;
    std::optional<base::PrintChoice> choosePrinter(const base::PrintRequest&) override
    {
        return std::nullopt;
    }
    std::optional<QString> chooseFont(const QString&, const QString&) override
    {
        return std::nullopt;
    }
    bool openUrl(const QUrl& url) override;
    QString clipboardText() override { return m_clipboard; }
    void setClipboardText(const QString& text) override { m_clipboard = text; }
    void beep() override {}
    void showGeneralError(const QString& text) override;

protected:
    void openWaitWindow(const QString&) override {}
    void closeWaitWindow() override {}
    void showHelpWindow(const base::HelpPage& page) override;

private:
    void show(bool problem, const QString& text);
    void release(bool asErrors);

    QTextStream* m_out;
    QTextStream& m_err;
    QString m_clipboard;
    std::optional<base::MessageAnswer> m_nextAnswer;
    std::optional<HeldProblems::Scope> m_holding;
    // Each with whether it is a warning or error.
    QList<std::pair<bool, QString>> m_held;
};

} // namespace pelvaro::cli
