#pragma once

#include <QMetaObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <string>
#include <utility>

class QWidget;

namespace pelvaro::test {

// What happens to a window the action left open.
enum class LeftOpen
{
    Allowed, // the test goes on with it
    Closed,  // closed quietly: rejected when it is a dialog
    Failure, // a test failure; then hidden, so the test does not hang on it
};

// Which modal window a driver waits for beyond its type, and what comes after the action.
class ModalWait
{
public:
    // Only a window of this object name.
    ModalWait& named(const QString& objectName)
    {
        m_objectName = objectName;
        return *this;
    }
    // Only once the window is in the state `ready` looks for.
    ModalWait& when(std::function<bool(QWidget&)> ready)
    {
        m_ready = std::move(ready);
        return *this;
    }
    ModalWait& leftOpen(LeftOpen what)
    {
        m_leftOpen = what;
        return *this;
    }
    // A window that never comes up while the driver exists is no failure; the test asks
    // seen() itself.
    ModalWait& optional()
    {
        m_required = false;
        return *this;
    }

private:
    friend class ModalDriver;
    QString m_objectName;
    std::function<bool(QWidget&)> m_ready;
    LeftOpen m_leftOpen = LeftOpen::Allowed;
    bool m_required = true;
};

// Drives the next modal window of a type: from its construction on it looks at every turn of
// the event loop, which the window's own loop keeps turning, and runs the action once on the
// first matching window. Nothing sleeps; a watchdog turns a window that never comes into a
// failure (closing whatever other modal window blocks the test) shortly before the test's own
// watchdog would end the whole program. Keep the driver alive until the window's caller
// returns.
class ModalDriver
{
public:
    ModalDriver(const QMetaObject& type, std::function<void(QWidget&)> action, ModalWait wait = {});
    ~ModalDriver();
    ModalDriver(const ModalDriver&) = delete;
    ModalDriver& operator=(const ModalDriver&) = delete;

    bool seen() const { return m_seen; }

private:
    bool matches(QWidget* modal) const;
    void look();
    void giveUp();
    std::string wanted() const;

    const QMetaObject& m_type;
    std::function<void(QWidget&)> m_action;
    ModalWait m_wait;
    QTimer m_look;
    QTimer m_watchdog;
    bool m_seen = false;
    bool m_gaveUp = false;
};

// `action` gets the next modal W (QWidget: any modal window) as a W&.
template <typename W = QWidget, typename Action>
[[nodiscard]] ModalDriver onModal(Action action, ModalWait wait = {})
{
    return ModalDriver(
        W::staticMetaObject,
        [action = std::move(action)](QWidget& window) mutable { action(static_cast<W&>(window)); },
        std::move(wait));
}

} // namespace pelvaro::test
