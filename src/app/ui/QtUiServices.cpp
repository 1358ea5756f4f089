/*
 * Implements the UI services with Qt widgets. Each dialog method first checks unattended mode,
 * where it writes one line to standard error and returns the default or cancelled answer.
 * Otherwise it holds a NoticeStepsAside for the dialog's lifetime and runs the dialog modally on
 * dialogParent(). The help window and the wait notice are created on first use and held in
 * QPointers, so their deletion anywhere leaves the pointers null and the next use creates them
 * again.
 */
#include "app/ui/QtUiServices.h"

#include "app/ui/HelpWindow.h"
#include "app/ui/SplashWindow.h"
#include "app/ui/WaitNoticeWindow.h"
#include "base/AppInfo.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFont>
#include <QFontDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTextStream>

#include <memory>

namespace pelvaro::app::ui {

// The wait notice stays on top of every window, so a box or dialog shown while it is up
// would open behind it; so does the splash at start-up. The notice steps aside while the box is up
// and comes back after, unless the work it stood for has ended meanwhile.
class QtUiServices::NoticeStepsAside
{
public:
    // Lives on the stack of each dialog method: the constructor hides, and the destructor restores
    // when the dialog returns.
    explicit NoticeStepsAside(QtUiServices& ui)
        : m_ui(ui), m_hidden(ui.m_wait && ui.m_wait->isVisible())
    {
        if (m_hidden)
            m_ui.m_wait->hide();
        // The splash stays on top as well, and a box during start-up is news the user must
        // read: the splash has had its turn and does not come back.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* splash = qobject_cast<SplashWindow*>(window); splash && splash->isVisible())
                splash->hide();
    }
    ~NoticeStepsAside()
    {
        // m_wait is null if the notice was closed during the dialog; waitNoticeShown() tells
        // whether the work it stood for is still going on.
        if (m_hidden && m_ui.m_wait && m_ui.waitNoticeShown())
            m_ui.m_wait->showNotice(m_ui.m_wait->text());
    }
    NoticeStepsAside(const NoticeStepsAside&) = delete;
    NoticeStepsAside& operator=(const NoticeStepsAside&) = delete;

private:
    QtUiServices& m_ui;
    bool m_hidden;
};

namespace {

// German kind names used only in the unattended report line.
QString kindName(base::MessageKind kind)
{
    switch (kind) {
    case base::MessageKind::Information:
        return QStringLiteral("Information");
    case base::MessageKind::Warning:
        return QStringLiteral("Warnung");
    case base::MessageKind::Error:
        return QStringLiteral("Fehler");
    case base::MessageKind::Question:
        return QStringLiteral("Frage");
    }
    // Reached only for a value outside the enumeration.
    return {};
}

} // namespace

QtUiServices::QtUiServices() = default;

QWidget* QtUiServices::dialogParent() const
{
    QWidget* modal = QApplication::activeModalWidget();
    // A hidden modal widget is skipped; m_parent turns null once its window is destroyed.
    return modal && modal->isVisible() ? modal : m_parent.data();
}

QtUiServices::~QtUiServices()
{
    closeWindows();
}

void QtUiServices::closeWindows()
{
    // Deleting through the QPointers is harmless when a window is already gone, since data() is
    // then null.
    delete m_help.data();
    delete m_wait.data();
}

void QtUiServices::report(const QString& text) const
{
    // Qt::endl flushes, so each line is written at once.
    QTextStream(stderr) << text << Qt::endl;
}

base::MessageAnswer QtUiServices::showMessage(base::MessageKind kind, const QString& title,
                                              const QString& text, base::MessageButtons buttons)
{
    if (m_unattended) {
        // The default button: OK where there is one, else Yes.
        const bool ok =
            buttons == base::MessageButtons::Ok || buttons == base::MessageButtons::OkCancel;
        report(QStringLiteral("%1 \"%2\": %3 -> %4")
                   .arg(kindName(kind), title, text,
                        ok ? QStringLiteral("OK") : QStringLiteral("Ja")));
        return ok ? base::MessageAnswer::Ok : base::MessageAnswer::Yes;
    }
    const NoticeStepsAside aside(*this);
    const std::unique_ptr<QMessageBox> box = messageBox(kind, title, text, buttons, dialogParent());
    box->exec();
    // A RejectRole click on Abbrechen, or no clicked button at all, falls through to the answer
    // derived from the buttons below.
    switch (box->buttonRole(box->clickedButton())) {
    case QMessageBox::YesRole:
        return base::MessageAnswer::Yes;
    case QMessageBox::NoRole:
        return base::MessageAnswer::No;
    case QMessageBox::AcceptRole:
        return base::MessageAnswer::Ok;
    default:
        break;
    }
    // Closed without a button: the box's own escape answer.
    switch (buttons) {
    case base::MessageButtons::Ok:
        return base::MessageAnswer::Ok;
    case base::MessageButtons::YesNo:
        return base::MessageAnswer::No;
    case base::MessageButtons::OkCancel:
    case base::MessageButtons::YesNoCancel:
        break;
    }
    return base::MessageAnswer::Cancel;
}

std::unique_ptr<QMessageBox> QtUiServices::messageBox(base::MessageKind kind, const QString& title,
                                                      const QString& text,
                                                      base::MessageButtons buttons, QWidget* parent)
{
    auto box = std::make_unique<QMessageBox>(parent);
    box->setWindowTitle(title);
    box->setText(text);
    switch (kind) {
    case base::MessageKind::Information:
        box->setIcon(QMessageBox::Information);
        break;
    case base::MessageKind::Warning:
        box->setIcon(QMessageBox::Warning);
        break;
    case base::MessageKind::Error:
        box->setIcon(QMessageBox::Critical);
        break;
    case base::MessageKind::Question:
        box->setIcon(QMessageBox::Question);
        break;
    }
    // German captions are set here rather than left to a translation file, so the buttons
    // read the same on every desktop.
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    QPushButton* yes = nullptr;
    QPushButton* no = nullptr;
    switch (buttons) {
    case base::MessageButtons::Ok:
        ok = box->addButton(QObject::tr("OK"), QMessageBox::AcceptRole);
        break;
    case base::MessageButtons::OkCancel:
        ok = box->addButton(QObject::tr("OK"), QMessageBox::AcceptRole);
        cancel = box->addButton(QObject::tr("Abbrechen"), QMessageBox::RejectRole);
        break;
    case base::MessageButtons::YesNo:
        yes = box->addButton(QObject::tr("&Ja"), QMessageBox::YesRole);
        no = box->addButton(QObject::tr("&Nein"), QMessageBox::NoRole);
        break;
    case base::MessageButtons::YesNoCancel:
        yes = box->addButton(QObject::tr("&Ja"), QMessageBox::YesRole);
        no = box->addButton(QObject::tr("&Nein"), QMessageBox::NoRole);
        cancel = box->addButton(QObject::tr("Abbrechen"), QMessageBox::RejectRole);
        break;
    }
    // Every case sets ok or yes, so there is always a default button: OK if present, else Ja.
    box->setDefaultButton(ok ? ok : yes);
    // Escape prefers Abbrechen, then Nein; an OK-only box gets no escape button from here.
    if (cancel)
        box->setEscapeButton(cancel);
    else if (no)
        box->setEscapeButton(no);
    return box;
}

namespace {

// What an unattended run writes instead of showing a file dialog.
QString cancelledDialogText(const base::FileDialogRequest& request)
{
    // The same line is written for open and save dialogs; only the title tells them apart.
    return QStringLiteral("Dateiauswahl \"%1\" -> Abbrechen").arg(request.title);
}

QFileDialog* makeDialog(QWidget* parent, const base::FileDialogRequest& request)
{
    auto* dialog = new QFileDialog(parent, request.title, request.directory, request.filter);
    dialog->setDefaultSuffix(request.defaultSuffix);
    // The unique_ptr in the caller owns the dialog, so closing it must not delete it a second
    // time.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    return dialog;
}

} // namespace

std::optional<QString> QtUiServices::getOpenFileName(const base::FileDialogRequest& request)
{
    if (m_unattended) {
        report(cancelledDialogText(request));
        return std::nullopt;
    }
    const NoticeStepsAside aside(*this);
    std::unique_ptr<QFileDialog> dialog(makeDialog(dialogParent(), request));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    // Accepted with an empty selection also counts as cancelled.
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return std::nullopt;
    // ExistingFile mode allows one file, so the first entry is the choice.
    return dialog->selectedFiles().constFirst();
}

std::optional<QString> QtUiServices::getSaveFileName(const base::FileDialogRequest& request)
{
    // Shares the save dialog and drops the chosen filter.
    const std::optional<base::SaveFileChoice> choice = getSaveFileChoice(request);
    if (!choice)
        return std::nullopt;
    return choice->path;
}

std::optional<base::SaveFileChoice>
QtUiServices::getSaveFileChoice(const base::FileDialogRequest& request)
{
    if (m_unattended) {
        report(cancelledDialogText(request));
        return std::nullopt;
    }
    const NoticeStepsAside aside(*this);
    std::unique_ptr<QFileDialog> dialog(makeDialog(dialogParent(), request));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // The flag is inverted: confirmOverwrite true leaves Qt's overwrite question on.
    dialog->setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    // Without a requested filter, the dialog keeps its own first filter.
    if (!request.selectedFilter.isEmpty())
        dialog->selectNameFilter(request.selectedFilter);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return std::nullopt;
    // The selected filter is returned beside the path, so the caller can tell which format was
    // chosen.
    return base::SaveFileChoice{dialog->selectedFiles().constFirst(), dialog->selectedNameFilter()};
}

std::optional<base::PrintChoice> QtUiServices::choosePrinter(const base::PrintRequest& request)
{
    if (m_unattended) {
        report(QStringLiteral("Drucken \"%1\" -> Abbrechen").arg(request.jobName));
        return std::nullopt;
    }
    const NoticeStepsAside aside(*this);
    // Only a carrier for the dialog's answer; the caller prints on a printer of its own.
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(request.jobName);
    QPrintDialog dialog(&printer, dialogParent());
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    if (!request.title.isEmpty())
        dialog.setWindowTitle(request.title);
    // With printing to a file allowed, a PDF choice reaches the code below as PdfFormat output.
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    // The selection option is offered only when the caller says a selection exists.
    dialog.setOption(QAbstractPrintDialog::PrintSelection, request.selectionAvailable);
    // The dialog would make its own proposal of the home folder and the job's name, which is
    // the report's whole path: a file that cannot be written. Ours is the report's folder.
    if (!request.pdfFile.isEmpty())
        if (auto* file = dialog.findChild<QLineEdit*>(QStringLiteral("filename")))
            file->setText(request.pdfFile);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    base::PrintChoice choice;
    // Exactly one target is filled: the PDF file or the printer's name.
    if (printer.outputFormat() == QPrinter::PdfFormat)
        choice.outputFile = printer.outputFileName();
    else
        choice.printerName = printer.printerName();
    // The page numbers are set only for a page range; otherwise PrintChoice keeps its own values.
    if (printer.printRange() == QPrinter::PageRange) {
        choice.fromPage = printer.fromPage();
        choice.toPage = printer.toPage();
    }
    choice.selectionOnly = printer.printRange() == QPrinter::Selection;
    choice.copies = printer.copyCount();
    return choice;
}

std::optional<QString> QtUiServices::chooseFont(const QString& title, const QString& current)
{
    if (m_unattended) {
        report(QStringLiteral("Schriftauswahl \"%1\" -> Abbrechen").arg(title));
        return std::nullopt;
    }
    const NoticeStepsAside aside(*this);
    QFont font;
    // If current does not parse, fromString returns false and the dialog starts from a default
    // QFont.
    font.fromString(current);
    QFontDialog dialog(font, dialogParent());
    dialog.setObjectName(QStringLiteral("FontDialog"));
    dialog.setWindowTitle(title);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // The string form is what the next call passes back as current.
    return dialog.selectedFont().toString();
}

bool QtUiServices::openUrl(const QUrl& url)
{
    if (m_unattended) {
        // Unattended runs start no browser and report the address as not opened.
        report(QStringLiteral("Adresse nicht geöffnet: %1").arg(url.toString()));
        return false;
    }
    // Returns whether the desktop could open the URL.
    return QDesktopServices::openUrl(url);
}

QString QtUiServices::clipboardText()
{
    return QGuiApplication::clipboard()->text();
}

void QtUiServices::setClipboardText(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
}

void QtUiServices::beep()
{
    QApplication::beep();
}

void QtUiServices::showGeneralError(const QString& text)
{
    // The title is the program's own; the answer to the single OK button is ignored.
    showMessage(base::MessageKind::Error, base::AppInfo::title(), text, base::MessageButtons::Ok);
}

void QtUiServices::openWaitWindow(const QString& text)
{
    // Created once and reused; after deletion the null QPointer makes the next call create it
    // again.
    if (!m_wait)
        m_wait = new WaitNoticeWindow();
    m_wait->showNotice(text);
}

void QtUiServices::closeWaitWindow()
{
    // Deleting nulls m_wait, which the NoticeStepsAside destructor checks before showing the
    // notice again.
    delete m_wait.data();
}

void QtUiServices::showHelpWindow(const base::HelpPage& page)
{
    // Like the wait notice, the help window is kept and reused until it is destroyed.
    if (!m_help)
        m_help = new HelpWindow();
    m_help->showPage(page);
}

} // namespace pelvaro::app::ui
