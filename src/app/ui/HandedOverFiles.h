#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

class QWidget;

namespace pelvaro::app::ui {

// The files later starts of the program hand over to the window. A dialog, a run or the
// disabled window of a running assistant would have the site changed under it; while one
// holds the window, the files wait for its next activation.
class HandedOverFiles : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HandedOverFiles)

public:
    // `open` opens one file as a start of the program with it would.
    HandedOverFiles(QWidget* window, std::function<void(const QString&)> open);

    void handOver(const QString& path);
    const QStringList& waiting() const { return m_waiting; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openWaiting();

    QWidget* m_window;
    std::function<void(const QString&)> m_open;
    QStringList m_waiting;
};

} // namespace pelvaro::app::ui
