#pragma once

#include <QLabel>

namespace pelvaro::app::ui {

// The status bar's one panel: normal look, or white on red while a field is guided.
class StatusPanel : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatusPanel)

public:
    explicit StatusPanel(QWidget* parent = nullptr);

    void showText(const QString& text, bool alarm);
    void setAlarm(bool alarm);
    bool alarm() const { return m_alarm; }

private:
    bool m_alarm = false;
};

} // namespace pelvaro::app::ui
