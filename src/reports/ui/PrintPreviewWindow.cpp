/*
 * A modal preview window that paints a document's pages into a QPrintPreviewWidget through a page
 * painter supplied by the caller. The user can zoom, arrange the pages, switch orientation and
 * turn pages, and the window ends either by closing or by asking the caller to print. The window
 * owns a high-resolution QPrinter that the preview draws on. The orientation buttons act on the
 * widget, and orientation() reads the result back from that printer; run() passes it back to the
 * caller. The widget's paintRequested signal calls the painter each time pages are needed, and its
 * previewChanged signal keeps the page label and the page buttons in step.
 */
#include "reports/ui/PrintPreviewWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace pelvaro::reports::ui {

namespace {

// Each step of zooming by hand.
constexpr qreal ZoomStep = 1.25;

} // namespace

// The window flags make a resizable top-level window with minimise and maximise buttons, although
// it runs modal. The painter is moved into m_paint and called only from the preview's
// paintRequested handler.
PrintPreviewWindow::PrintPreviewWindow(const QString& documentName, PagePainter paint,
                                       QPageLayout::Orientation orientation, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
      m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution)), m_paint(std::move(paint))
{
    setObjectName(QStringLiteral("PrintPreviewWindow"));
    setWindowTitle(tr("Seitenansicht – %1").arg(documentName));
    setModal(true);

    // The same printer set-up the print command starts from, so that the pages break where
    // they will break on paper.
    m_printer->setDocName(documentName);
    m_printer->setPageOrientation(orientation);

    // The widget keeps a pointer to the printer owned by m_printer, which is why the destructor
    // deletes the widget before the members go.
    m_preview = new QPrintPreviewWidget(m_printer.get(), this);
    m_preview->setObjectName(QStringLiteral("Preview"));
    // An empty painter is skipped, so the widget gets no page content rather than a call on an
    // empty function.
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* printer) {
        if (m_paint)
            m_paint(*printer);
    });
    // After each repaint the label and the four page buttons are brought in line with the widget's
    // page count and current page.
    connect(m_preview, &QPrintPreviewWidget::previewChanged, this,
            &PrintPreviewWindow::updatePageDisplay);

    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("PreviewToolBar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // createToolBar connects to m_preview and reads orientation() from the printer, so both must
    // already be set up here.
    createToolBar(bar);

    auto* print = new QPushButton(tr("&Drucken ..."), this);
    print->setObjectName(QStringLiteral("PrintButton"));
    print->setToolTip(tr("Schließt die Seitenansicht und öffnet den Druckdialog"));
    // exec() returns this code, which run() compares; Close and the window's close button give
    // reject's result instead.
    connect(print, &QPushButton::clicked, this, [this] { done(PrintRequested); });
    auto* close = new QPushButton(tr("&Schließen"), this);
    close->setObjectName(QStringLiteral("CloseButton"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    // The pages are turned at the foot of the window, beside the buttons, which leaves the
    // tool bar room for its words on a small screen.
    auto* pages = new QToolBar(this);
    pages->setObjectName(QStringLiteral("PageBar"));
    // createPageBar creates m_pageDisplay and the page actions that updatePageDisplay uses, so it
    // must run before the call below.
    createPageBar(pages);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(4, 4, 8, 8);
    buttons->addWidget(pages);
    buttons->addStretch(1);
    buttons->addWidget(print);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(m_preview, 1);
    layout->addLayout(buttons);

    // These match the entries that createToolBar checks at the start: one page, fitted whole.
    m_preview->setViewMode(QPrintPreviewWidget::SinglePageView);
    m_preview->setZoomMode(QPrintPreviewWidget::FitInView);
    // Before the widget has painted, this can show 0 of 0 with all four page buttons disabled;
    // previewChanged corrects it later.
    updatePageDisplay();

    // boundedTo keeps the smaller value in each dimension. For example, an available area of
    // 1280x680 gives 960x680, and 1920x1040 leaves 960x720.
    QSize size(960, 720);
    // Uses the parent's screen, or the primary screen when there is no parent; when neither gives
    // a screen, the default size stays.
    if (const QScreen* screen = parent ? parent->screen() : QApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size());
    resize(size);
    m_preview->setFocus();
}

// Without this delete, the widget would die as a QObject child in the base class destructor, which
// runs after m_printer has already been destroyed.
PrintPreviewWindow::~PrintPreviewWindow()
{
    // The preview widget holds the printer; it goes first.
    delete m_preview;
}

// The window lives on the stack for one exec(). The orientation is written back even when the user
// only closes, so the caller's next print starts from the orientation last chosen. The function
// returns true only for the Print button.
bool PrintPreviewWindow::run(const QString& documentName, const PagePainter& paint,
                             QPageLayout::Orientation& orientation, QWidget* parent)
{
    PrintPreviewWindow window(documentName, paint, orientation, parent);
    const bool print = window.exec() == PrintRequested;
    orientation = window.orientation();
    return print;
}

// Adding the action to the window makes its shortcut work anywhere in the window, not only when a
// tool bar has focus. With no hint, the tool tip repeats the caption.
QAction* PrintPreviewWindow::addCommand(const QString& text, const char* name, const QString& hint)
{
    auto* action = new QAction(text, this);
    action->setObjectName(QLatin1String(name));
    action->setToolTip(hint.isEmpty() ? text : hint);
    addAction(action);
    return action;
}

// Builds the three groups of the upper tool bar: fitting and zoom, page arrangement, and
// orientation.
void PrintPreviewWindow::createToolBar(QToolBar* bar)
{
    m_fitPage = addCommand(tr("Ganze Seite"), "FitPage", tr("Zeigt die ganze Seite"));
    m_fitWidth =
        addCommand(tr("Seitenbreite"), "FitWidth", tr("Zeigt die Seite so breit wie das Fenster"));
    QAction* zoomIn = addCommand(tr("Vergrößern"), "ZoomIn");
    zoomIn->setShortcut(QKeySequence::ZoomIn);
    QAction* zoomOut = addCommand(tr("Verkleinern"), "ZoomOut");
    zoomOut->setShortcut(QKeySequence::ZoomOut);
    // Zooming by hand leaves both fitting modes; the group may then have none checked.
    auto* fitting = new QActionGroup(this);
    fitting->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (QAction* action : {m_fitPage, m_fitWidth}) {
        action->setCheckable(true);
        fitting->addAction(action);
    }
    m_fitPage->setChecked(true);
    // In an ExclusiveOptional group, clicking the checked entry would uncheck it; checking it
    // again keeps a fitting mode shown while it is in force.
    connect(m_fitPage, &QAction::triggered, this, [this] {
        m_fitPage->setChecked(true);
        m_preview->fitInView();
    });
    connect(m_fitWidth, &QAction::triggered, this, [this] {
        m_fitWidth->setChecked(true);
        m_preview->fitToWidth();
    });
    // Clears whichever fitting mode is checked. With none checked, a later change of arrangement
    // keeps the zoom the user chose by hand.
    const auto leaveFitting = [fitting] {
        if (QAction* checked = fitting->checkedAction())
            checked->setChecked(false);
    };
    connect(zoomIn, &QAction::triggered, this, [this, leaveFitting] {
        leaveFitting();
        // Each step multiplies the zoom factor by 1.25, so 100% becomes 125%, then 156.25%;
        // zooming out divides by the same amount.
        m_preview->zoomIn(ZoomStep);
    });
    connect(zoomOut, &QAction::triggered, this, [this, leaveFitting] {
        leaveFitting();
        m_preview->zoomOut(ZoomStep);
    });

    QAction* single = addCommand(tr("Eine Seite"), "SinglePage");
    QAction* facing =
        addCommand(tr("Zwei Seiten"), "FacingPages", tr("Zeigt je zwei Seiten nebeneinander"));
    QAction* all = addCommand(tr("Alle Seiten"), "AllPages");
    auto* modes = new QActionGroup(this);
    // Pairs each arrangement button with the widget mode it selects; the buttons form an exclusive
    // group, so exactly one stays checked.
    const std::pair<QAction*, QPrintPreviewWidget::ViewMode> viewModes[] = {
        {single, QPrintPreviewWidget::SinglePageView},
        {facing, QPrintPreviewWidget::FacingPagesView},
        {all, QPrintPreviewWidget::AllPagesView}};
    for (const auto& [action, mode] : viewModes) {
        action->setCheckable(true);
        modes->addAction(action);
        // The binding is copied into a capture because structured bindings cannot be captured
        // directly before C++20.
        connect(action, &QAction::triggered, this, [this, mode = mode] {
            m_preview->setViewMode(mode);
            // A new arrangement of pages is shown whole, or as wide as the window allows.
            if (m_fitPage->isChecked())
                m_preview->fitInView();
            else if (m_fitWidth->isChecked())
                m_preview->fitToWidth();
        });
    }
    // This matches the single-page mode set in the constructor.
    single->setChecked(true);

    // The checked entry follows the orientation that the constructor gave the printer before this
    // method ran.
    m_portrait = addCommand(tr("Hochformat"), "Portrait");
    m_landscape = addCommand(tr("Querformat"), "Landscape");
    auto* orientations = new QActionGroup(this);
    for (QAction* action : {m_portrait, m_landscape}) {
        action->setCheckable(true);
        orientations->addAction(action);
    }
    (orientation() == QPageLayout::Landscape ? m_landscape : m_portrait)->setChecked(true);
    // The widget changes the printer's orientation and paints again; orientation() then reads the
    // new value.
    connect(m_portrait, &QAction::triggered, m_preview,
            &QPrintPreviewWidget::setPortraitOrientation);
    connect(m_landscape, &QAction::triggered, m_preview,
            &QPrintPreviewWidget::setLandscapeOrientation);

    bar->addActions({m_fitPage, m_fitWidth, zoomIn, zoomOut});
    bar->addSeparator();
    bar->addActions({single, facing, all});
    bar->addSeparator();
    bar->addActions({m_portrait, m_landscape});
}

// Builds the page-turning bar at the foot of the window. The label sits between the back and
// forward arrows, and Ctrl+PageUp and Ctrl+PageDown turn one page.
void PrintPreviewWindow::createPageBar(QToolBar* bar)
{
    m_first = addCommand(tr("Erste Seite"), "FirstPage");
    m_first->setIcon(style()->standardIcon(QStyle::SP_MediaSkipBackward));
    m_previous = addCommand(tr("Vorherige Seite"), "PreviousPage");
    m_previous->setIcon(style()->standardIcon(QStyle::SP_MediaSeekBackward));
    m_previous->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageUp));
    m_next = addCommand(tr("Nächste Seite"), "NextPage");
    m_next->setIcon(style()->standardIcon(QStyle::SP_MediaSeekForward));
    m_next->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageDown));
    m_last = addCommand(tr("Letzte Seite"), "LastPage");
    m_last->setIcon(style()->standardIcon(QStyle::SP_MediaSkipForward));
    connect(m_first, &QAction::triggered, this, [this] { goToPage(1); });
    // goToPage clamps the target, so asking for page 0 from page 1 stays on page 1.
    connect(m_previous, &QAction::triggered, this, [this] { goToPage(currentPage() - 1); });
    connect(m_next, &QAction::triggered, this, [this] { goToPage(currentPage() + 1); });
    connect(m_last, &QAction::triggered, this, [this] { goToPage(pageCount()); });

    // Parented to the bar and added as a widget below, between the arrow pairs.
    m_pageDisplay = new QLabel(bar);
    m_pageDisplay->setObjectName(QStringLiteral("PageDisplay"));
    m_pageDisplay->setAlignment(Qt::AlignCenter);
    m_pageDisplay->setContentsMargins(6, 0, 6, 0);

    // The arrows say enough; their words stay in the tool tips.
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar->addActions({m_first, m_previous});
    bar->addWidget(m_pageDisplay);
    bar->addActions({m_next, m_last});
}

int PrintPreviewWindow::pageCount() const
{
    return m_preview->pageCount();
}

int PrintPreviewWindow::currentPage() const
{
    return m_preview->currentPage();
}

// The orientation is read from the printer, which the preview's orientation buttons change.
QPageLayout::Orientation PrintPreviewWindow::orientation() const
{
    return m_printer->pageLayout().orientation();
}

// Targets outside the document are clamped: page 7 in a five-page document goes to page 5.
void PrintPreviewWindow::goToPage(int page)
{
    // std::clamp needs a lower bound no greater than the upper one; with zero pages the range
    // would be 1..0.
    if (pageCount() == 0)
        return;
    m_preview->setCurrentPage(std::clamp(page, 1, pageCount()));
    // The widget reports a new page only when scrolling brought it there; a page that was
    // already in view would leave the display behind.
    updatePageDisplay();
}

// Reads the state from the widget. For 3 of 5 pages all buttons are enabled; for 1 of 1 all are
// disabled; with no pages the label shows 0 of 0 and all are disabled.
void PrintPreviewWindow::updatePageDisplay()
{
    const int count = pageCount();
    const int page = count > 0 ? currentPage() : 0;
    m_pageDisplay->setText(tr("Seite %1 von %2").arg(page).arg(count));
    m_first->setEnabled(page > 1);
    m_previous->setEnabled(page > 1);
    m_next->setEnabled(page < count);
    m_last->setEnabled(page < count);
}

} // namespace pelvaro::reports::ui
