/*
 * Runs a test action on the next modal window that matches a wanted type, object name and
 * readiness check. Two timers, both owned by the driver, do the work: m_look polls the active
 * modal widget from the event loop, and a single-shot watchdog gives up after HealthyWaitMs. The
 * first match stops both timers and runs the action once. Afterwards the leftOpen setting decides
 * what happens to a window that is still visible.
 */
#include "ModalDriver.h"

#include "TestWaits.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

namespace pelvaro::test {

namespace {

// After the first look, which catches a window already up, later looks leave the loop time
// for the work that brings the window up.
constexpr int LookAgainMs = 5;

} // namespace

ModalDriver::ModalDriver(const QMetaObject& type, std::function<void(QWidget&)> action,
                         ModalWait wait)
    : m_type(type), m_action(std::move(action)), m_wait(std::move(wait))
{
    // An interval of zero makes the first look happen on the next turn of the event loop; look()
    // raises the interval after a miss.
    m_look.setInterval(0);
    QObject::connect(&m_look, &QTimer::timeout, [this] { look(); });
    m_watchdog.setSingleShot(true);
    m_watchdog.setInterval(HealthyWaitMs);
    QObject::connect(&m_watchdog, &QTimer::timeout, [this] { giveUp(); });
    m_look.start();
    m_watchdog.start();
}

ModalDriver::~ModalDriver()
{
    // giveUp() has already reported a required window that never came, so the destructor adds a
    // failure only when neither a match nor the watchdog happened.
    if (m_wait.m_required && !m_seen && !m_gaveUp)
        ADD_FAILURE() << "no modal window " << wanted() << " came up";
}

bool ModalDriver::matches(QWidget* modal) const
{
    if (!modal || !modal->metaObject()->inherits(&m_type))
        return false;
    if (!m_wait.m_objectName.isEmpty() && modal->objectName() != m_wait.m_objectName)
        return false;
    // Type, then name, then the optional ready check must all pass; an empty name or a missing
    // check accepts any window.
    return !m_wait.m_ready || m_wait.m_ready(*modal);
}

void ModalDriver::look()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!matches(modal)) {
        m_look.setInterval(LookAgainMs);
        return;
    }
    m_look.stop();
    m_watchdog.stop();
    m_seen = true;
    // The action may close and delete the window, so a guarded pointer shows whether the window
    // still exists before it is touched again.
    const QPointer<QWidget> window(modal);
    m_action(*modal);
    if (!window || !window->isVisible())
        return;
    switch (m_wait.m_leftOpen) {
    case LeftOpen::Allowed:
        break;
    case LeftOpen::Closed:
        if (auto* dialog = qobject_cast<QDialog*>(window.data()))
            dialog->reject();
        else
            window->close();
        break;
    case LeftOpen::Failure:
        ADD_FAILURE() << wanted() << " was left open";
        // Hiding the window ends its modal loop, so the blocked caller returns and the test can
        // finish.
        window->hide();
        break;
    }
}

void ModalDriver::giveUp()
{
    m_look.stop();
    m_gaveUp = true;
    if (!m_wait.m_required)
        return;
    // Whatever other modal window is up blocks the caller, so it is hidden to let the test go on.
    QWidget* other = QApplication::activeModalWidget();
    ADD_FAILURE() << "no modal window " << wanted() << " came up"
                  << (other ? ", closing " + other->objectName().toStdString() : std::string());
    if (other)
        other->hide();
}

std::string ModalDriver::wanted() const
{
    std::string name = m_type.className();
    if (!m_wait.m_objectName.isEmpty())
        name += " \"" + m_wait.m_objectName.toStdString() + '"';
    return name;
}

} // namespace pelvaro::test
