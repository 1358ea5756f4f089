/*
 * A 240×100 dialog of fixed size with a centred label and one cancel button, shown with the busy
 * pointer. The button's click goes to cancelTransfer(), which the dialog inherits from
 * TransferDialog.
 */
#include "updates/ui/TWebWaitWindow.h"

#include "updates/TransferJob.h"

#include <QLabel>
#include <QPushButton>

namespace pelvaro::updates::ui {

TWebWaitWindow::TWebWaitWindow(const QString& text, QWidget* parent)
    : TransferDialog(parent), m_textLabel(new QLabel(text, this)),
      m_cancelButton(new QPushButton(tr("Abbrechen"), this))
{
    setObjectName(QStringLiteral("TWebWaitWindow"));
    setWindowTitle(tr("Bitte warten ..."));
    // The fixed size is what the hand-placed geometries below are laid out against.
    setFixedSize(240, 100);
    setCursor(Qt::WaitCursor);
    m_textLabel->setObjectName(QStringLiteral("TextLabel"));
    m_textLabel->setAlignment(Qt::AlignCenter);
    m_textLabel->setGeometry(8, 16, 224, 32);
    m_cancelButton->setObjectName(QStringLiteral("CancelButton"));
    m_cancelButton->setGeometry(82, 62, 75, 25);
    // The one control that still does something gets the ordinary pointer.
    m_cancelButton->setCursor(Qt::ArrowCursor);
    connect(m_cancelButton, &QPushButton::clicked, this, &TWebWaitWindow::cancelTransfer);
}

TWebWaitWindow::~TWebWaitWindow() = default;

std::unique_ptr<TWebWaitWindow> TWebWaitWindow::ForPicture(QWidget* parent)
{
    auto window = std::make_unique<TWebWaitWindow>(tr("Suche nach neuer Version ..."), parent);
    window->show();
    return window;
}

} // namespace pelvaro::updates::ui
