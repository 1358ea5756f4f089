#include "app/ui/MenuBarFieldCheck.h"

#include <QEvent>
#include <QMenuBar>

namespace pelvaro::app::ui {

MenuBarFieldCheck::MenuBarFieldCheck(QMenuBar* bar, std::function<bool()> leaveField)
    : QObject(bar), m_leaveField(std::move(leaveField))
{
    bar->installEventFilter(this);
}

bool MenuBarFieldCheck::eventFilter(QObject* watched, QEvent* event)
{
    // The bar is entered by mouse, by Alt alone or by an Alt shortcut, and its first
    // reaction to each of these is one of the events below.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::Shortcut:
        // A user sent back into the field to correct it gets no menu.
        if (m_leaveField())
            return true;
        break;
    case QEvent::FocusIn:
        m_leaveField();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace pelvaro::app::ui
