/*
 * Queues paths handed over to the window and opens them in arrival order through the callback, but
 * only while no modal window is active and the window is enabled. Otherwise they stay queued, and
 * the window's next activation retries through a zero-delay timer.
 */
#include "app/ui/HandedOverFiles.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace pelvaro::app::ui {

HandedOverFiles::HandedOverFiles(QWidget* window, std::function<void(const QString&)> open)
    : QObject(window), m_window(window), m_open(std::move(open))
{
    window->installEventFilter(this);
}

void HandedOverFiles::handOver(const QString& path)
{
    m_waiting.append(path);
    openWaiting();
}

bool HandedOverFiles::eventFilter(QObject* watched, QEvent* event)
{
    // After the activation has been handled, when the window takes input again.
    if (watched == m_window && event->type() == QEvent::WindowActivate && !m_waiting.isEmpty())
        QTimer::singleShot(0, this, &HandedOverFiles::openWaiting);
    // The event is passed on unchanged; the filter only watches.
    return QObject::eventFilter(watched, event);
}

void HandedOverFiles::openWaiting()
{
    // An early return keeps the queue intact, so nothing handed over is lost while a dialog or a
    // disabled window blocks it.
    if (QApplication::activeModalWidget() || !m_window->isEnabled())
        return;
    while (!m_waiting.isEmpty())
        m_open(m_waiting.takeFirst());
}

} // namespace pelvaro::app::ui
