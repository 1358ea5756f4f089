/*
 * A status label that shows its text in the standard colours or in white on red. showText sets the
 * text and the state in one call, and setAlarm changes only the colours.
 */
#include "app/ui/StatusPanel.h"

#include <QApplication>

namespace pelvaro::app::ui {

StatusPanel::StatusPanel(QWidget* parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("StatusPanel"));
    setAutoFillBackground(true);
    setContentsMargins(4, 0, 4, 0);
}

void StatusPanel::showText(const QString& text, bool alarm)
{
    setText(text);
    setAlarm(alarm);
}

void StatusPanel::setAlarm(bool alarm)
{
    m_alarm = alarm;
    QPalette colours = palette();
    const QPalette standard = QApplication::palette(this);
    // The normal background uses the application palette's Button colour, not its Window colour.
    colours.setColor(QPalette::Window, alarm ? QColor(Qt::red) : standard.color(QPalette::Button));
    colours.setColor(QPalette::WindowText,
                     alarm ? QColor(Qt::white) : standard.color(QPalette::WindowText));
    setPalette(colours);
}

} // namespace pelvaro::app::ui
