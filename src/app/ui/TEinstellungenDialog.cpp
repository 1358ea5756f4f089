/*
 * Builds the program options dialog: a thread-count field, a report-overwrite check box, and a
 * proxy group of four radio buttons with host and port fields. The constructor fills the widgets
 * once from ProgramOptions::opening(settings). entries() reads them back into a
 * ProgramOptions::Entries, and accept() hands those with the settings to ProgramOptions::accept,
 * closing only when that returns true. An event filter on the thread-count field checks each typed
 * character against ProgramOptions' rule and, when focus moves to another control, asks
 * ProgramOptions whether to keep, refuse or clear the text. OpenSettings runs the dialog modally
 * and writes the store only after OK.
 */
#include "app/ui/TEinstellungenDialog.h"

#include "base/SettingsStore.h"
#include "base/UiServices.h"
#include "base/ui/DialogButtons.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

#include <optional>

namespace pelvaro::app::ui {

namespace {

// The desktop's colour for the caption of an inactive window, which the closed proxy
// edits wear so that they read as out of use even when they still hold text.
QColor inactiveCaptionColour()
{
    return QColor(191, 205, 219);
}

// The character a key types into the thread-count field, as the field's rule sees it.
// Keys that type nothing or steer the dialog (Enter, Tab, Delete, arrows) and shortcuts
// are no typing and pass unchecked.
std::optional<QChar> typedCharacter(const QKeyEvent& event)
{
    // Backspace and Escape reach the rule as the control characters a text field would see, so the
    // rule, not this function, decides whether they pass.
    switch (event.key()) {
    case Qt::Key_Backspace:
        return QChar(u'\b');
    case Qt::Key_Escape:
        return QChar(u'\x1b');
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Delete:
        return std::nullopt;
    default:
        break;
    }
    // With Ctrl, Alt or Meta held the key counts as a shortcut and is not judged as typing.
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return std::nullopt;
    const QString text = event.text();
    // Only the first character of the event text is judged; a key with empty text, such as Shift
    // alone, or a non-printing character gives nothing to check.
    if (text.isEmpty() || !text.at(0).isPrint())
        return std::nullopt;
    return text.at(0);
}

} // namespace

TEinstellungenDialog::TEinstellungenDialog(base::UiServices& ui, base::Settings& settings,
                                           QWidget* parent)
    : QDialog(parent), m_ui(ui), m_settings(settings)
{
    setObjectName(QStringLiteral("TEinstellungenDialog"));
    setWindowTitle(tr("Programmoptionen"));

    auto* general = new QGroupBox(tr("Sonstige Einstellungen"), this);
    general->setObjectName(QStringLiteral("OtherGroupBox"));
    // The event filter installed below sends this field's key presses and focus losses to
    // eventFilter.
    m_threads = new QLineEdit(general);
    m_threads->setObjectName(QStringLiteral("EditAnzThreads"));
    m_threads->setFixedWidth(40);
    m_threads->installEventFilter(this);
    // The ampersand gives the label a mnemonic, and setBuddy makes it move the focus into the
    // field.
    auto* threadsLabel = new QLabel(tr("&Maximale Anzahl Threads (1 - 24):"), general);
    threadsLabel->setBuddy(m_threads);
    m_overwrite = new QCheckBox(tr("Proto&kolle ohne Rückfrage überschreiben"), general);
    m_overwrite->setObjectName(QStringLiteral("CheckBoxBerichtUeberschreiben"));

    auto* threadsRow = new QHBoxLayout;
    threadsRow->addWidget(threadsLabel);
    threadsRow->addWidget(m_threads);
    threadsRow->addStretch(1);
    auto* generalLayout = new QVBoxLayout(general);
    generalLayout->addLayout(threadsRow);
    generalLayout->addWidget(m_overwrite);

    QGroupBox* proxy = createProxyGroup();

    const base::ui::DialogButtons buttons(this);
    connect(buttons.ok, &QPushButton::clicked, this, &TEinstellungenDialog::accept);
    // Help opens the dialog's help context without closing the dialog.
    connect(buttons.help, &QPushButton::clicked, this,
            [this] { m_ui.ShowHelp(ProgramOptions::HelpContext); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(general);
    layout->addWidget(proxy);
    layout->addSpacing(4);
    layout->addLayout(buttons.row);
    // SetFixedSize keeps the dialog at its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Filled once: filling again whenever the dialog becomes active would throw away what
    // the user typed before looking at the help window.
    fill(ProgramOptions::opening(m_settings));
}

QGroupBox* TEinstellungenDialog::createProxyGroup()
{
    auto* proxy = new QGroupBox(tr("Proxy"), this);
    proxy->setObjectName(QStringLiteral("ProxyGroupBox"));
    // Each button's id is its ProgramOptions choice, so checkedId() and idClicked give the choice
    // back directly.
    m_choices = new QButtonGroup(this);
    auto* choicesRow = new QHBoxLayout;
    const struct
    {
        int choice;
        const char* objectName;
        QString caption;
    } choiceButtons[] = {
        {ProgramOptions::NoProxy, "RadioButtonOHNEProxy", tr("Ohne")},
        {ProgramOptions::AolProxy, "RadioButtonAOL", tr("AOL")},
        {ProgramOptions::TOnlineProxy, "RadioButtonTOnline", tr("T-Online")},
        {ProgramOptions::OtherProxy, "RadioButtonAndere", tr("Andere")},
    };
    for (const auto& button : choiceButtons) {
        auto* radio = new QRadioButton(button.caption, proxy);
        radio->setObjectName(QLatin1String(button.objectName));
        // The id given here is the choice constant from the table above.
        m_choices->addButton(radio, button.choice);
        choicesRow->addWidget(radio);
    }
    choicesRow->addStretch(1);
    connect(m_choices, &QButtonGroup::idClicked, this, &TEinstellungenDialog::chooseProxy);

    m_proxyHost = new QLineEdit(proxy);
    m_proxyHost->setObjectName(QStringLiteral("EditProxy"));
    m_proxyHost->setMinimumWidth(240);
    m_proxyPort = new QLineEdit(proxy);
    m_proxyPort->setObjectName(QStringLiteral("EditProxyPort"));
    m_proxyPort->setFixedWidth(60);
    auto* hostLabel = new QLabel(tr("Pro&xy:"), proxy);
    hostLabel->setBuddy(m_proxyHost);
    auto* portLabel = new QLabel(tr("Proxy-&Port:"), proxy);
    portLabel->setBuddy(m_proxyPort);
    auto* address = new QGridLayout;
    address->addWidget(hostLabel, 0, 0);
    address->addWidget(m_proxyHost, 0, 1);
    address->addWidget(portLabel, 1, 0);
    address->addWidget(m_proxyPort, 1, 1, Qt::AlignLeft);
    address->setColumnStretch(1, 1);
    auto* proxyLayout = new QVBoxLayout(proxy);
    proxyLayout->addLayout(choicesRow);
    proxyLayout->addLayout(address);
    return proxy;
}

bool TEinstellungenDialog::OpenSettings(base::UiServices& ui, base::SettingsStore& store,
                                        QWidget* parent)
{
    // The dialog works on the store's settings by reference, and ProgramOptions::accept gets them
    // from accept().
    TEinstellungenDialog dialog(ui, store.settings(), parent);
    dialog.centreOnScreen();
    // Cancel or closing the window returns false, and the store is not written.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // A failed write is reported, but true is still returned because the entries were already
    // taken over.
    if (!store.SaveSettings())
        ui.error(base::SettingsStore::writeErrorText());
    return true;
}

void TEinstellungenDialog::centreOnScreen()
{
    // adjustSize first, so frameGeometry has the dialog's final size before it is centred.
    adjustSize();
    const QScreen* screen =
        parentWidget() ? parentWidget()->screen() : QApplication::primaryScreen();
    // Without a screen the dialog keeps its default position.
    if (!screen)
        return;
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

void TEinstellungenDialog::fill(const ProgramOptions::Entries& entries)
{
    m_threads->setText(entries.threadCount);
    // If no button has this choice, the radio buttons stay as they are, but the edit state below
    // still follows the choice.
    if (QAbstractButton* checked = m_choices->button(entries.proxyChoice))
        checked->setChecked(true);
    m_proxyHost->setText(entries.proxyHost);
    m_proxyPort->setText(entries.proxyPort);
    setProxyEditState(entries.proxyChoice);
    m_overwrite->setChecked(entries.overwriteReport);
}

ProgramOptions::Entries TEinstellungenDialog::entries() const
{
    ProgramOptions::Entries entries;
    entries.threadCount = m_threads->text();
    // checkedId() gives -1 when no radio button is checked, and the clamp turns that into 0.
    entries.proxyChoice = std::max(m_choices->checkedId(), 0);
    entries.proxyHost = m_proxyHost->text();
    entries.proxyPort = m_proxyPort->text();
    entries.overwriteReport = m_overwrite->isChecked();
    return entries;
}

void TEinstellungenDialog::chooseProxy(int choice)
{
    m_ui.guarded([this, choice] {
        // Checking the button changes nothing after a real click, but it is needed when
        // chooseProxy is called directly.
        if (QAbstractButton* button = m_choices->button(choice))
            button->setChecked(true);
        setProxyEditState(choice);
        // Only the choices ProgramOptions names move the focus into the host field.
        if (ProgramOptions::focusesProxyHost(choice))
            m_proxyHost->setFocus(Qt::OtherFocusReason);
    });
}

void TEinstellungenDialog::setProxyEditState(int choice)
{
    const bool enabled = ProgramOptions::proxyEditsEnabled(choice);
    // The normal background is the application palette's active Base colour for the host edit.
    // Every other background uses the inactive-caption colour, and both edits get the same colour.
    const QColor background =
        ProgramOptions::proxyEditBackground(choice) == ProgramOptions::EditBackground::Normal
            ? QApplication::palette(m_proxyHost).color(QPalette::Active, QPalette::Base)
            : inactiveCaptionColour();
    for (QLineEdit* edit : {m_proxyHost, m_proxyPort}) {
        edit->setEnabled(enabled);
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Base, background);
        edit->setPalette(palette);
    }
}

bool TEinstellungenDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Objects other than the thread-count field go straight to the base class.
    if (watched != m_threads)
        return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        const std::optional<QChar> typed = typedCharacter(*static_cast<QKeyEvent*>(event));
        // Returning true swallows a refused character, so the field never receives it; the beep
        // tells the user.
        if (typed && !threadKeyPasses(*typed)) {
            m_ui.beep();
            return true;
        }
    } else if (event->type() == QEvent::FocusOut) {
        // Only a move to another control leaves the field, not another window coming up.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // These two reasons mean a window or popup took the focus, for example the help window or
        // a message box. The check runs only when the focus moved within the dialog.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            m_ui.guarded([this] { leaveThreadCount(); });
    }
    return QDialog::eventFilter(watched, event);
}

bool TEinstellungenDialog::threadKeyPasses(QChar typed) const
{
    // passes starts true, so the key passes unless the guarded rule stores its result.
    bool passes = true;
    m_ui.guarded([&] {
        // The rule gets whether text is selected, because a typed character replaces a selection
        // instead of adding to the text.
        passes =
            ProgramOptions::threadKeyPasses(m_threads->text(), m_threads->hasSelectedText(), typed);
    });
    return passes;
}

void TEinstellungenDialog::leaveThreadCount()
{
    switch (ProgramOptions::threadLeaveCheck(m_threads->text())) {
    case ProgramOptions::LeaveAction::Keep:
        break;
    case ProgramOptions::LeaveAction::RefuseNumber:
        refuseThreadCount();
        break;
    case ProgramOptions::LeaveAction::Clear:
        m_threads->clear();
        break;
    }
}

void TEinstellungenDialog::refuseThreadCount()
{
    m_ui.beep();
    // Clearing and then refocusing sends the user back into the now-empty field.
    m_threads->clear();
    m_threads->setFocus(Qt::OtherFocusReason);
}

void TEinstellungenDialog::accept()
{
    // taken changes only if the guarded call completes, so otherwise the dialog stays open.
    bool taken = false;
    m_ui.guarded([this, &taken] { taken = ProgramOptions::accept(entries(), m_settings); });
    if (taken) {
        QDialog::accept();
        return;
    }
    // A beep alone does not tell the user what the dialog wants of him.
    m_ui.information(ProgramOptions::threadCountRangeText());
    refuseThreadCount();
}

} // namespace pelvaro::app::ui
