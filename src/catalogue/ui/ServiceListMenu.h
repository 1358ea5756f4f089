#pragma once

#include "catalogue/CatalogueLists.h"

#include <QMenu>

namespace pelvaro::catalogue::ui {

// The context menu of the service lists: the details of the marked service, its two
// pages, and taking it out of the selection.
class ServiceListMenu : public QMenu
{
    Q_OBJECT

public:
    explicit ServiceListMenu(QWidget* parent = nullptr);

    // Enables the commands the list allows and opens the menu at `globalPos`; a null point
    // only enables them.
    void showFor(const CatalogueLists::ContextMenuState& state, const QPoint& globalPos);

signals:
    void detailsRequested();
    void homePageRequested();
    void submissionPageRequested();
    void deselectRequested();

private:
    QAction* m_details = nullptr;
    QAction* m_homePage = nullptr;
    QAction* m_submissionPage = nullptr;
    QAction* m_deselect = nullptr;
};

} // namespace pelvaro::catalogue::ui
