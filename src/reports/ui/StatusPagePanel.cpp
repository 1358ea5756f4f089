/*
 * Shows two lists of submission results side by side, the successes and the failures. The panel
 * keeps copies of the row vectors, so a list position maps back to its row. A double click on
 * either list's viewport is caught by the panel's event filter; like the success list's popup
 * entry, it goes to openCurrent. openCurrent looks up the current row and hands it, or null, to
 * StatusPage inside m_ui.guarded. The failure list carries a fourth, hidden column.
 */
#include "reports/ui/StatusPagePanel.h"

#include "base/UiServices.h"
#include "reports/StatusPage.h"

#include <QAction>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace pelvaro::reports::ui {

// makeView builds a captioned group box holding a flat, single-selection list and gives it equal
// stretch in the row. The filter is installed on the viewport, because that is where mouse clicks
// on the rows arrive.
StatusPagePanel::StatusPagePanel(base::UiServices& ui, QWidget* parent) : QWidget(parent), m_ui(ui)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const auto makeView = [this, layout](const char* frameName, const QString& caption,
                                         const char* viewName, bool failures) {
        auto* frame = new QGroupBox(caption, this);
        frame->setObjectName(QLatin1String(frameName));
        auto* frameLayout = new QVBoxLayout(frame);
        auto* view = new QTreeWidget(frame);
        view->setObjectName(QLatin1String(viewName));
        view->setRootIsDecorated(false);
        view->setUniformRowHeights(true);
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        view->setAllColumnsShowFocus(true);
        QStringList headers{tr("Suchdienst"), tr("Statuscode"), tr("Meldung")};
        if (failures)
            headers << tr("Reserviert");
        view->setHeaderLabels(headers);
        view->setColumnWidth(0, 150);
        view->setColumnWidth(1, 70);
        // The failure list's fourth column is index 3; it receives the row's Reserviert value but
        // is not shown.
        if (failures)
            view->setColumnHidden(3, true);
        view->viewport()->installEventFilter(this);
        frameLayout->addWidget(view);
        layout->addWidget(frame, 1);
        return view;
    };
    m_successView = makeView("GroupBoxSucceeded", StatusPage::successCaption(),
                             "OvcDataReportViewErfolgreich", false);
    m_failureView = makeView("GroupBoxFailed", StatusPage::failureCaption(),
                             "OvcDataReportViewFehlgeschlagen", true);

    m_successView->setContextMenuPolicy(Qt::ActionsContextMenu);
    // With ActionsContextMenu, the list's own actions form its popup menu, so this action is the
    // popup's only entry.
    auto* showAnswer = new QAction(StatusPage::answerPageCommand(), m_successView);
    showAnswer->setObjectName(QStringLiteral("ActionAntwortAnzeigen"));
    m_successView->addAction(showAnswer);
    connect(showAnswer, &QAction::triggered, this, [this] { openCurrent(true); });
}

// The copies are stored before filling, so the list indices and m_successRows/m_failureRows agree.
// Empty input leaves a list empty with no current item.
void StatusPagePanel::showResults(const std::vector<submit::ResultRow>& successRows,
                                  const std::vector<submit::ResultRow>& failureRows)
{
    const auto fill = [](QTreeWidget* view, const std::vector<submit::ResultRow>& rows,
                         bool failures) {
        // Drawing stays off while the list is cleared and all rows are added in one call.
        view->setUpdatesEnabled(false);
        view->clear();
        QList<QTreeWidgetItem*> items;
        items.reserve(qsizetype(rows.size()));
        for (const submit::ResultRow& row : rows) {
            QStringList columns{row.Suchdienst, row.Statuscode, row.Meldung};
            if (failures)
                columns << row.Reserviert;
            items << new QTreeWidgetItem(columns);
        }
        view->addTopLevelItems(items);
        if (!items.isEmpty())
            view->setCurrentItem(items.first());
        view->setUpdatesEnabled(true);
    };
    m_successRows = successRows;
    m_failureRows = failureRows;
    fill(m_successView, m_successRows, false);
    fill(m_failureView, m_failureRows, true);
}

void StatusPagePanel::openCurrent(bool successList)
{
    QTreeWidget* view = successList ? m_successView : m_failureView;
    const std::vector<submit::ResultRow>& rows = successList ? m_successRows : m_failureRows;
    // Gives -1 when no item is current. The bounds check then gives a null row, for example for an
    // empty list, and the null row is passed on as it is.
    const int index = view->currentItem() ? view->indexOfTopLevelItem(view->currentItem()) : -1;
    const submit::ResultRow* row =
        index >= 0 && index < int(rows.size()) ? &rows[size_t(index)] : nullptr;
    m_ui.guarded([&] {
        if (successList)
            StatusPage::showAnswerPage(m_ui, m_answerDirectory, row);
        else
            StatusPage::openFailedAddress(m_ui, row);
    });
}

// Only double clicks on the two viewports are handled. Returning true keeps the list from also
// acting on the double click; every other event passes on.
bool StatusPagePanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == m_successView->viewport()) {
            openCurrent(true);
            return true;
        }
        if (watched == m_failureView->viewport()) {
            openCurrent(false);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace pelvaro::reports::ui
