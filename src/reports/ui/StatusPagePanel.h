#pragma once

#include "submit/SubmissionRun.h"

#include <QWidget>

#include <vector>

class QTreeWidget;

namespace pelvaro::base {
class UiServices;
}

namespace pelvaro::reports::ui {

// The two result lists of the status page: the services that took the site and those that
// did not. A double click (or the success list's popup entry) opens a success's answer page
// or a failure's address.
class StatusPagePanel : public QWidget
{
    Q_OBJECT

public:
    StatusPagePanel(base::UiServices& ui, QWidget* parent = nullptr);

    void setAnswerDirectory(const QString& folder) { m_answerDirectory = folder; }
    // Fills both lists; the first row of each becomes current.
    void showResults(const std::vector<submit::ResultRow>& successRows,
                     const std::vector<submit::ResultRow>& failureRows);
    const std::vector<submit::ResultRow>& successRows() const { return m_successRows; }
    const std::vector<submit::ResultRow>& failureRows() const { return m_failureRows; }

    // What a double click on a list does with its current row.
    void openCurrent(bool successList);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    base::UiServices& m_ui;
    QString m_answerDirectory;
    QTreeWidget* m_successView = nullptr;
    QTreeWidget* m_failureView = nullptr;
    std::vector<submit::ResultRow> m_successRows;
    std::vector<submit::ResultRow> m_failureRows;
};

} // namespace pelvaro::reports::ui
