/*
 * Sends the program's messages to the console streams and answers questions without a user. show()
 * is the single path for text: it either prints information to m_out and problems to m_err, or,
 * while a HeldProblems guard is active, queues them in m_held. release() ends the holding and
 * replays the queue, either as "Fehler: " lines on standard error or through show() as they came.
 * A preset answer from answerNextQuestion() is used once, by the next message with question
 * buttons.
 */
#include "cli/ConsoleUiServices.h"

#include <QTextStream>

namespace pelvaro::cli {

using base::MessageAnswer;
using base::MessageButtons;
using base::MessageKind;

MessageAnswer ConsoleUiServices::showMessage(MessageKind kind, const QString&, const QString& text,
                                             MessageButtons buttons)
{
    // Only questions use the preset answer; a plain Ok message is still printed and leaves it in
    // place for the next question.
    if (buttons != MessageButtons::Ok && m_nextAnswer) {
        const MessageAnswer answer = *m_nextAnswer;
        m_nextAnswer.reset();
        return answer;
    }
    show(kind == MessageKind::Warning || kind == MessageKind::Error, text);
    switch (buttons) {
    case MessageButtons::Ok:
        return MessageAnswer::Ok;
    case MessageButtons::YesNo:
        // YesNo gives No; OkCancel and YesNoCancel fall out of the switch to Cancel.
        return MessageAnswer::No;
    case MessageButtons::OkCancel:
    case MessageButtons::YesNoCancel:
        break;
    }
    return MessageAnswer::Cancel;
}

std::optional<QString> ConsoleUiServices::getOpenFileName(const base::FileDialogRequest&)
{
    return std::nullopt;
}

std::optional<QString> ConsoleUiServices::getSaveFileName(const base::FileDialogRequest&)
{
    return std::nullopt;
}

bool ConsoleUiServices::openUrl(const QUrl& url)
{
    *m_out << url.toString() << '\n';
    m_out->flush();
    return true;
}

void ConsoleUiServices::showGeneralError(const QString& text)
{
    show(true, text);
}

void ConsoleUiServices::showHelpWindow(const base::HelpPage& page)
{
    *m_out << page.title << '\n';
    m_out->flush();
}

void ConsoleUiServices::show(bool problem, const QString& text)
{
    // With scope Problems, only warnings and errors are queued and notes still print at once; with
    // Everything, every text is queued.
    if (m_holding && (problem || *m_holding == HeldProblems::Scope::Everything)) {
        m_held.append({problem, text});
        return;
    }
    QTextStream& stream = problem ? m_err : *m_out;
    stream << text << '\n';
    stream.flush();
}

void ConsoleUiServices::release(bool asErrors)
{
    // Holding is reset before the replay, so show() prints the queued texts instead of queuing
    // them again.
    m_holding.reset();
    const QList<std::pair<bool, QString>> held = std::exchange(m_held, {});
    for (const auto& [problem, text] : held) {
        if (asErrors)
            m_err << QStringLiteral("Fehler: ") << text << '\n';
        else
            show(problem, text);
    }
    // Flushed after the loop, because in the error path the lines go straight to m_err without
    // show()'s own flush.
    m_err.flush();
}

} // namespace pelvaro::cli
