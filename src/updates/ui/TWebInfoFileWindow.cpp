/*
 * Shows a read-only text without wrapping in a dialog with one OK button that accepts it. The
 * constructor sizes the dialog from the screen of its parent, or from the primary screen if there
 * is none, and centres it. resizeEvent() then places both controls by hand, in pixels, from the
 * current size.
 */
#include "updates/ui/TWebInfoFileWindow.h"

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

namespace pelvaro::updates::ui {

TWebInfoFileWindow::TWebInfoFileWindow(const QString& text, QWidget* parent)
    : QDialog(parent), m_memo(new QPlainTextEdit(this)),
      m_okButton(new QPushButton(tr("&Ok"), this))
{
    setObjectName(QStringLiteral("TWebInfoFileWindow"));
    setWindowTitle(tr("Info-Datei"));
    m_memo->setObjectName(QStringLiteral("InfoText"));
    m_memo->setReadOnly(true);
    m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memo->setPlainText(text);
    m_okButton->setObjectName(QStringLiteral("OkButton"));
    m_okButton->setDefault(true);
    connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);

    const QScreen* screen =
        parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
    // Without any screen an 800×600 area is assumed, which gives a 640×480 dialog.
    const QRect available = screen ? screen->geometry() : QRect(0, 0, 800, 600);
    resize(available.width() * 4 / 5, available.height() * 4 / 5);
    // The dialog is centred with its size already set, since rect() reflects the resize just
    // above.
    move(available.center() - rect().center());
}

TWebInfoFileWindow::~TWebInfoFileWindow() = default;

void TWebInfoFileWindow::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Example at 640×480: the text gets 615×400 from (10,10), leaving 70 pixels below it; the
    // 68×22 button sits at (286,424).
    m_memo->setGeometry(10, 10, width() - 25, height() - 80);
    m_okButton->setGeometry((width() - 68) / 2, height() - 56, 68, 22);
}

// Shows a fixed sample text without a modal loop; the window stays open for as long as the caller
// keeps the returned pointer.
std::unique_ptr<TWebInfoFileWindow> TWebInfoFileWindow::ForPicture(QWidget* parent)
{
    auto window = std::make_unique<TWebInfoFileWindow>(
        tr("Pelvaro! 1.7.0\n"
           "==============\n\n"
           "Neu in dieser Version:\n\n"
           "- 42 weitere Suchdienste im Katalog\n"
           "- Meta-Tag-Generator: Angaben zur Zielgruppe\n"
           "- schnellere Anmeldung mit bis zu 24 gleichzeitigen Verbindungen\n\n"
           "Die Installation übernimmt Ihre Einstellungen und Auswahldateien.\n"),
        parent);
    window->show();
    return window;
}

} // namespace pelvaro::updates::ui
