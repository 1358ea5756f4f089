#pragma once

#include <QObject>

#include <functional>

class QMenuBar;

namespace pelvaro::app::ui {

// The menu bar takes no focus, so a field is not left when a menu opens; but the commands
// behind the menus read the fields, and must see them checked as when the user had gone
// to another field. This watches the bar and runs the field's check as the user enters it.
class MenuBarFieldCheck : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MenuBarFieldCheck)

public:
    // `leaveField` checks the field the user is in; true when it kept him there.
    MenuBarFieldCheck(QMenuBar* bar, std::function<bool()> leaveField);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<bool()> m_leaveField;
};

} // namespace pelvaro::app::ui
