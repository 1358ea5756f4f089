/*
 * A rich-text report editor: a QTextEdit whose document is handed to ReportEditor for file names,
 * loading, saving and the check before discarding changes. Around it are menus, a command bar, a
 * format bar with font-name and size fields, a ruler for paragraph indents and a three-panel
 * status bar. SelectionChange is the hub: cursor, selection and format changes and each formatting
 * command lead back to it, and it refreshes the ruler, the style buttons, the font fields, the
 * alignment and copy/cut. It sets m_updating while it does so, and the formatting handlers do
 * nothing while that flag is set. The first show fills the document from a generator or a start
 * file, and file-editing mode makes the window a plain-text editor with its own filters and font.
 */
#include "reports/ui/TStatusBerichtFormular.h"

#include "base/UiServices.h"
#include "base/ui/ProgramIcons.h"
#include "reports/ReportEditor.h"
#include "reports/ReportEditorRules.h"
#include "reports/ui/PrintPreviewWindow.h"
#include "reports/ui/PrinterSetup.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPrinter>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextList>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace pelvaro::reports::ui {

using Rules = ReportEditorRules;
using Marker = ReportRuler::Marker;

// The size field with spin buttons. It takes any text, because what a typed text means is
// decided when the user confirms it (Return or leaving the field), not on every keystroke:
// a field emptied to type a new number is not an error yet.
class FontSizeField : public QAbstractSpinBox
{
public:
    // Marks typed edits only. When editing finishes, committed is called only if the text was
    // typed since the last showSize or step, so leaving an untouched field applies nothing.
    explicit FontSizeField(QWidget* parent) : QAbstractSpinBox(parent)
    {
        setButtonSymbols(QAbstractSpinBox::UpDownArrows);
        connect(lineEdit(), &QLineEdit::textEdited, this, [this] { m_edited = true; });
        connect(this, &QAbstractSpinBox::editingFinished, this, [this] {
            if (!m_edited)
                return;
            m_edited = false;
            if (committed)
                committed();
        });
    }

    // Set by the form and cleared in its destructor, before the field itself is destroyed.
    std::function<void()> committed;

    // setText from code does not emit textEdited, so a size shown by the program never counts as
    // the user's edit.
    void showSize(int size)
    {
        m_shownSize = size;
        m_edited = false;
        lineEdit()->setText(QString::number(size));
    }

    // Steps from the typed text if it parses, otherwise from the last shown size. For example, a
    // field showing 12 with "abc" typed and one step up gives 13. Because the result is committed
    // at once with m_edited cleared, the following editingFinished does not commit it a second
    // time.
    void stepBy(int steps) override
    {
        const int base = Rules::parseFontSize(text()).value_or(m_shownSize);
        const int size = std::clamp(base + steps, Rules::MinFontSize, Rules::MaxFontSize);
        m_edited = false;
        lineEdit()->setText(QString::number(size));
        if (committed)
            committed();
    }

    QValidator::State validate(QString&, int&) const override { return QValidator::Acceptable; }

    // Wide enough for five digits, plus 28 pixels for the arrows and frame; the height stays the
    // base class's.
    QSize sizeHint() const override
    {
        const QSize hint = QAbstractSpinBox::sizeHint();
        return {fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 28, hint.height()};
    }

protected:
    // Both arrows stay enabled at all times; stepBy clamps the value to the allowed range instead.
    StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }

private:
    int m_shownSize = 8;
    bool m_edited = false;
};

namespace {

// Returns the first local file among the dropped URLs; other URLs are skipped, and empty or
// missing data gives an empty string.
QString droppedFile(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return {};
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            return url.toLocalFile();
    return {};
}

// Properties the character format leaves unset are taken from the document's default font, so the
// shown family and size are always filled.
QFont effectiveFont(const QTextCharFormat& format, const QTextDocument& document)
{
    return format.font().resolve(document.defaultFont());
}

} // namespace

TStatusBerichtFormular::TStatusBerichtFormular(base::UiServices& ui,
                                               const QString& programDirectory, QWidget* parent)
    : QDialog(parent), m_ui(ui)
{
    setObjectName(QStringLiteral("TStatusBerichtFormular"));
    setWindowTitle(tr("Bericht"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(false);

    m_editor = new QTextEdit(this);
    m_editor->setObjectName(QStringLiteral("Editor"));
    // The document's default font is also set, because effectiveFont resolves against it.
    m_editor->setFont(Rules::defaultFont());
    m_editor->document()->setDefaultFont(Rules::defaultFont());
    m_editor->setLineWrapMode(QTextEdit::WidgetWidth);
    m_editor->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    updateEditorMargins();

    // ReportEditor works on the editor's own document, so loading and saving act on what the user
    // sees.
    m_document = new ReportEditor(ui, *m_editor->document(), this);
    m_document->setDirectory(programDirectory);
    connect(m_document, &ReportEditor::fileNameChanged, this, &QWidget::setWindowTitle);
    // Every change in the document's state refreshes the modified mark, Undo, and the formatting
    // controls.
    connect(m_document, &ReportEditor::documentStateChanged, this, [this] {
        updateModifiedMark();
        updateUndo();
        SelectionChange();
    });
    connect(m_document, &ReportEditor::fileLoaded, this,
            [this] { m_editor->moveCursor(QTextCursor::Start); });
    // m_kept also becomes true after a successful print; showReport returns it.
    connect(m_document, &ReportEditor::written, this, [this] { m_kept = true; });
    m_document->setFileName(Rules::untitled());

    m_ruler = new ReportRuler(this);
    m_ruler->setObjectName(QStringLiteral("Ruler"));

    // The order matters: the actions must exist before they are connected and placed in the menus
    // and bars. createFormatBar creates m_fontSize, which SelectionChange checks to know the
    // controls are built.
    createActions();
    connectActions();
    createMenus();
    QToolBar* commands = createCommandBar();
    QToolBar* format = createFormatBar();
    createStatusBar();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The menu bar and status bar are found by the object names their create methods gave them;
    // setMenuBar places the menu bar above the other rows.
    layout->setMenuBar(findChild<QMenuBar*>(QStringLiteral("MainMenu")));
    layout->addWidget(commands);
    layout->addWidget(format);
    layout->addWidget(m_ruler);
    layout->addWidget(m_editor, 1);
    layout->addWidget(findChild<QStatusBar*>(QStringLiteral("StatusBar")));

    connect(m_editor, &QTextEdit::cursorPositionChanged, this,
            &TStatusBerichtFormular::SelectionChange);
    connect(m_editor, &QTextEdit::selectionChanged, this, &TStatusBerichtFormular::SelectionChange);
    connect(m_editor, &QTextEdit::currentCharFormatChanged, this,
            &TStatusBerichtFormular::SelectionChange);
    // Copy and Cut follow whether text is selected, as SelectionChange also sets.
    connect(m_editor, &QTextEdit::copyAvailable, m_copy, &QAction::setEnabled);
    connect(m_editor, &QTextEdit::copyAvailable, m_cut, &QAction::setEnabled);
    connect(m_editor, &QTextEdit::undoAvailable, m_undo, &QAction::setEnabled);
    connect(m_editor, &QTextEdit::textChanged, this, &TStatusBerichtFormular::updateModifiedMark);
    connect(m_editor->document(), &QTextDocument::modificationChanged, this,
            &TStatusBerichtFormular::updateModifiedMark);
    // Paste follows the clipboard's content. The clipboard outlives the window, so the destructor
    // cuts this connection.
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this,
            &TStatusBerichtFormular::updatePaste);
    connect(m_ruler, &ReportRuler::markerReleased, this, &TStatusBerichtFormular::rulerReleased);
    // The right indent marker is placed relative to the ruler's width, so a change of width moves
    // it.
    connect(m_ruler, &ReportRuler::widthChanged, this, &TStatusBerichtFormular::SelectionChange);

    // The viewport is watched as well, because drags over the text arrive there; a dropped file is
    // then opened rather than handled by the editor.
    setAcceptDrops(true);
    installEventFilter(this);
    m_editor->viewport()->installEventFilter(this);

    // Brings the controls, Undo, Paste and the modified mark in line with the empty document.
    SelectionChange();
    updateUndo();
    updatePaste();
    updateModifiedMark();
    resize(760, 540);
}

TStatusBerichtFormular::~TStatusBerichtFormular()
{
    // The controls die after this object; what they signal on the way (a field losing the
    // focus) must not reach it any more.
    m_fontSize->committed = nullptr;
    // Cuts every signal that a child sends to this object, including lambdas connected with this
    // as their context.
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
    QApplication::clipboard()->disconnect(this);
}

// A table of entries creates every action in one loop. Each entry names the member pointer that
// receives its action, its translatable caption and hint, its shortcut, its icon and whether it
// can be checked.
void TStatusBerichtFormular::createActions()
{
    using Icon = base::ui::ProgramIcons::Command;
    struct ActionEntry
    {
        QAction* TStatusBerichtFormular::*member;
        const char* caption;
        const char* objectName;
        QKeyCombination shortcut;
        // Null: the caption without its '&'.
        const char* hint;
        // 'Hilfe' stands in the menu bar itself, where a picture would take the place of its
        // word; the style buttons show their letters instead.
        std::optional<Icon> icon;
        bool checkable = false;
    };
    // Key_unknown marks "no shortcut"; the loop checks for it before setting one.
    const QKeyCombination none = Qt::Key_unknown;
    using F = TStatusBerichtFormular;
    // QT_TR_NOOP only marks the strings for translation; tr() in the loop translates them at run
    // time.
    const ActionEntry entries[] = {
        {&F::m_open, QT_TR_NOOP("Ö&ffnen ..."), "FileOpen", Qt::CTRL | Qt::Key_O,
         QT_TR_NOOP("Öffnet einen vorhandenen Bericht"), Icon::Open},
        {&F::m_save, QT_TR_NOOP("&Speichern"), "FileSave", Qt::CTRL | Qt::Key_S,
         QT_TR_NOOP("Speichert den aktuellen Bericht"), Icon::Save},
        {&F::m_saveAs, QT_TR_NOOP("Speichern &unter ..."), "FileSaveAs", none, nullptr,
         Icon::SaveAs},
        {&F::m_print, QT_TR_NOOP("&Drucken"), "FilePrint", Qt::CTRL | Qt::Key_P,
         QT_TR_NOOP("Druckt den aktuellen Bericht"), Icon::Print},
        {&F::m_printPreview, QT_TR_NOOP("Seiten&ansicht ..."), "FilePrintPreview", none,
         QT_TR_NOOP("Zeigt die Seiten, wie sie gedruckt werden"), Icon::PrintPreview},
        {&F::m_exit, QT_TR_NOOP("&Beenden"), "FileExit", Qt::ALT | Qt::Key_X, nullptr, Icon::Exit},
        {&F::m_undo, QT_TR_NOOP("&Rückgängig"), "EditUndo", Qt::CTRL | Qt::Key_Z,
         QT_TR_NOOP("Wiederruft den letzten Vorgang"), Icon::Undo},
        {&F::m_cut, QT_TR_NOOP("A&usschneiden"), "EditCut", Qt::CTRL | Qt::Key_X,
         QT_TR_NOOP("Löscht den markierten Text"), Icon::Cut},
        {&F::m_copy, QT_TR_NOOP("&Kopieren"), "EditCopy", Qt::CTRL | Qt::Key_C,
         QT_TR_NOOP("Kopiert den markierten Text in die Zwischenablage"), Icon::Copy},
        {&F::m_paste, QT_TR_NOOP("E&infügen"), "EditPaste", Qt::CTRL | Qt::Key_V,
         QT_TR_NOOP("Fügt den Inhalt der Zwischenablage ein"), Icon::Paste},
        {&F::m_font, QT_TR_NOOP("&Zeichen ..."), "EditFont", none, nullptr, Icon::Font},
        {&F::m_help, QT_TR_NOOP("&Hilfe"), "HelpContents", none, nullptr, std::nullopt},
        {&F::m_bold, QT_TR_NOOP("F"), "BoldButton", none, QT_TR_NOOP("Fett"), std::nullopt, true},
        {&F::m_italic, QT_TR_NOOP("K"), "ItalicButton", none, QT_TR_NOOP("Kursiv"), std::nullopt,
         true},
        {&F::m_underline, QT_TR_NOOP("U"), "UnderlineButton", none, QT_TR_NOOP("Unterstrichen"),
         std::nullopt, true},
        {&F::m_alignLeft, QT_TR_NOOP("Linksbündig"), "LeftAlign", none, QT_TR_NOOP("Linksbündig"),
         Icon::AlignLeft, true},
        {&F::m_alignCentre, QT_TR_NOOP("Zentriert"), "CenterAlign", none, QT_TR_NOOP("Zentriert"),
         Icon::AlignCentre, true},
        {&F::m_alignRight, QT_TR_NOOP("Rechtsbündig"), "RightAlign", none,
         QT_TR_NOOP("Rechtsbündig"), Icon::AlignRight, true},
        {&F::m_bullets, QT_TR_NOOP("Aufzählung"), "BulletsButton", none,
         QT_TR_NOOP("Wechselt in den Aufzählungsmodus"), Icon::Bullets, true},
    };
    for (const ActionEntry& entry : entries) {
        const QString text = tr(entry.caption);
        auto* action = new QAction(text, this);
        action->setObjectName(QLatin1String(entry.objectName));
        if (entry.shortcut.key() != Qt::Key_unknown)
            action->setShortcut(entry.shortcut);
        // Without a hint, the tool tip is the caption without its mnemonic, so "Speichern &unter
        // ..." becomes "Speichern unter ...".
        action->setToolTip(entry.hint ? tr(entry.hint) : QString(text).remove(QLatin1Char('&')));
        if (entry.icon)
            action->setIcon(base::ui::ProgramIcons::icon(*entry.icon));
        action->setCheckable(entry.checkable);
        addAction(action);
        // Stores the action in the member that the entry names.
        this->*entry.member = action;
    }
    m_open->setIconText(tr("Öffnen"));
    // A QActionGroup is exclusive by default, so exactly one alignment button stays checked.
    auto* alignment = new QActionGroup(this);
    for (QAction* action : {m_alignLeft, m_alignCentre, m_alignRight})
        alignment->addAction(action);
}

void TStatusBerichtFormular::connectActions()
{
    // Wraps a command into a slot that runs it inside m_ui.guarded.
    const auto run = [this](auto command) {
        return [this, command] { m_ui.guarded([command] { command(); }); };
    };
    connect(m_open, &QAction::triggered, this, run([this] {
                if (m_document->open())
                    m_editor->setFocus();
            }));
    connect(m_save, &QAction::triggered, this, run([this] { m_document->save(); }));
    connect(m_saveAs, &QAction::triggered, this, run([this] { m_document->saveAs(); }));
    connect(m_print, &QAction::triggered, this, run([this] { print(); }));
    connect(m_printPreview, &QAction::triggered, this, run([this] { printPreview(); }));
    // Exit goes through close(), which for a dialog ends in done(), where changes may be kept.
    connect(m_exit, &QAction::triggered, this, &QWidget::close);
    connect(m_undo, &QAction::triggered, this, [this] {
        if (m_editor->document()->isUndoAvailable())
            m_editor->undo();
    });
    connect(m_cut, &QAction::triggered, m_editor, &QTextEdit::cut);
    connect(m_copy, &QAction::triggered, m_editor, &QTextEdit::copy);
    connect(m_paste, &QAction::triggered, m_editor, &QTextEdit::paste);
    connect(m_font, &QAction::triggered, this, run([this] { chooseFont(); }));
    connect(m_help, &QAction::triggered, this, [this] { m_ui.ShowHelp(Rules::HelpContext); });

    // Each style button merges a format that carries only its own property, so the other
    // properties of the text stay as they are. Nothing is applied while m_updating is set.
    const auto style = [this](QTextCharFormat format) {
        if (!m_updating)
            applyCharFormat(format);
    };
    // on is the button's new checked state.
    connect(m_bold, &QAction::triggered, this, [style](bool on) {
        QTextCharFormat format;
        format.setFontWeight(on ? QFont::Bold : QFont::Normal);
        style(format);
    });
    connect(m_italic, &QAction::triggered, this, [style](bool on) {
        QTextCharFormat format;
        format.setFontItalic(on);
        style(format);
    });
    connect(m_underline, &QAction::triggered, this, [style](bool on) {
        QTextCharFormat format;
        format.setFontUnderline(on);
        style(format);
    });
    connect(m_alignLeft, &QAction::triggered, this, [this] { setAlignment(Qt::AlignLeft); });
    connect(m_alignCentre, &QAction::triggered, this, [this] { setAlignment(Qt::AlignHCenter); });
    connect(m_alignRight, &QAction::triggered, this, [this] { setAlignment(Qt::AlignRight); });
    connect(m_bullets, &QAction::triggered, this, &TStatusBerichtFormular::toggleBullets);
}

void TStatusBerichtFormular::createMenus()
{
    auto* bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("MainMenu"));
    QMenu* file = bar->addMenu(tr("&Datei"));
    file->setObjectName(QStringLiteral("FileMenu"));
    file->addActions({m_open, m_save, m_saveAs, m_printPreview, m_print});
    file->addSeparator();
    file->addAction(m_exit);
    QMenu* edit = bar->addMenu(tr("&Bearbeiten"));
    edit->setObjectName(QStringLiteral("EditMenu"));
    edit->addActions({m_undo});
    edit->addSeparator();
    edit->addActions({m_cut, m_copy, m_paste});
    edit->addSeparator();
    edit->addAction(m_font);
    // Help is placed directly on the menu bar, with no menu of its own.
    bar->addAction(m_help);
}

// The command bar shows short words under the icons; these icon texts replace the longer menu
// captions there.
QToolBar* TStatusBerichtFormular::createCommandBar()
{
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("CommandBar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bar->setIconSize(QSize(16, 16));
    m_save->setIconText(tr("Speichern"));
    m_print->setIconText(tr("Drucken"));
    m_printPreview->setIconText(tr("Seitenansicht"));
    m_undo->setIconText(tr("Rückgängig"));
    m_cut->setIconText(tr("Ausschneiden"));
    m_copy->setIconText(tr("Kopieren"));
    m_paste->setIconText(tr("Einfügen"));
    bar->addActions({m_open, m_save, m_print, m_printPreview});
    bar->addSeparator();
    bar->addAction(m_undo);
    bar->addSeparator();
    bar->addActions({m_cut, m_copy, m_paste});
    return bar;
}

QToolBar* TStatusBerichtFormular::createFormatBar()
{
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("FormatBar"));
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar->setIconSize(QSize(16, 16));

    m_fontName = new QComboBox(bar);
    m_fontName->setObjectName(QStringLiteral("FontName"));
    m_fontName->setToolTip(tr("Erlaubt die Auswahl der Schriftart"));
    m_fontName->setEditable(true);
    m_fontName->setInsertPolicy(QComboBox::NoInsert);
    m_fontName->setMinimumContentsLength(22);
    m_fontName->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Sorted without regard to case, so "a..." comes before "B...".
    QStringList families = QFontDatabase::families();
    std::sort(families.begin(), families.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    m_fontName->addItems(families);
    // Fires when the user picks an entry or confirms a typed name. The name is trimmed; an empty
    // name, the family already in use, or a change made while m_updating is set applies nothing.
    connect(m_fontName, &QComboBox::textActivated, this, [this](const QString& family) {
        const QFont current = effectiveFont(m_editor->currentCharFormat(), *m_editor->document());
        if (m_updating || family.trimmed().isEmpty() || family.trimmed() == current.family())
            return;
        QTextCharFormat format;
        format.setFontFamilies({family.trimmed()});
        applyCharFormat(format);
    });

    m_fontSize = new FontSizeField(bar);
    m_fontSize->setObjectName(QStringLiteral("FontSize"));
    m_fontSize->setToolTip(tr("Erlaubt die Auswahl der Schriftgröße"));
    // A confirmed or stepped size is applied inside m_ui.guarded, except while SelectionChange is
    // showing the current size.
    m_fontSize->committed = [this] {
        if (!m_updating)
            m_ui.guarded([this] { applyFontSize(); });
    };

    bar->addWidget(m_fontName);
    bar->addWidget(m_fontSize);
    bar->addSeparator();
    bar->addActions({m_bold, m_italic, m_underline});
    bar->addSeparator();
    bar->addActions({m_alignLeft, m_alignCentre, m_alignRight});
    bar->addSeparator();
    bar->addAction(m_bullets);

    // The style buttons show their letter in the style they set.
    const std::pair<QAction*, void (QFont::*)(bool)> letters[] = {
        {m_bold, &QFont::setBold},
        {m_italic, &QFont::setItalic},
        {m_underline, &QFont::setUnderline}};
    // The buttons have no icons, so they show their letters; the cast holds because a tool bar
    // shows each action it adds as a QToolButton.
    for (const auto& [action, setStyle] : letters) {
        if (QWidget* button = bar->widgetForAction(action)) {
            QFont font = button->font();
            (font.*setStyle)(true);
            button->setFont(font);
            static_cast<QToolButton*>(button)->setToolButtonStyle(Qt::ToolButtonTextOnly);
            button->setMinimumWidth(24);
        }
    }
    return bar;
}

// Three panels, for the caret position, the modified mark (centred) and a last panel; they are
// kept in m_panels in that order.
void TStatusBerichtFormular::createStatusBar()
{
    auto* bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setSizeGripEnabled(true);
    const int widths[] = {Rules::CaretPanelWidth, Rules::ModifiedPanelWidth, Rules::LastPanelWidth};
    for (int i = 0; i < 3; ++i) {
        auto* panel = new QLabel(bar);
        panel->setObjectName(panelName(i));
        // The widths are the least; a larger desktop font widens a panel rather than cut
        // its text.
        panel->setMinimumWidth(widths[i]);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setAlignment((i == 1 ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
        bar->addWidget(panel);
        m_panels[i] = panel;
    }
}

// Gives "StatusBarPanel0", "StatusBarPanel1" and "StatusBarPanel2" for the three panels.
QString TStatusBerichtFormular::panelName(int index)
{
    return QStringLiteral("StatusBarPanel%1").arg(index);
}

// Makes the window a plain-text editor. The style and bullet buttons are disabled and the
// file-editing font is set. editFile and showFileForPicture call this before loading, so the file
// is read under these settings.
void TStatusBerichtFormular::setFileEditingMode(const QString& openFilter,
                                                const QString& saveFilter)
{
    m_fileEditing = true;
    m_document->setPlainText(true);
    m_document->setFilters(openFilter, saveFilter);
    m_editor->setAcceptRichText(false);
    for (QAction* action : {m_bold, m_italic, m_underline, m_bullets})
        action->setEnabled(false);
    const QFont font = Rules::fileEditingFont();
    m_editor->setFont(font);
    m_editor->document()->setDefaultFont(font);
    SelectionChange();
}

// Returns whether ReportEditor loaded the file; loaded stays false unless that call inside
// m_ui.guarded returns true.
bool TStatusBerichtFormular::loadFile(const QString& path)
{
    bool loaded = false;
    m_ui.guarded([&] { loaded = m_document->loadFile(path); });
    // The meta-tag page loads its file before the window shows; that load leaves the focus
    // where the window puts it.
    if (loaded && (m_shown || !m_fileEditing))
        m_editor->setFocus();
    return loaded;
}

// Runs firstShow only once, on the first show; later shows, such as after minimising, change
// nothing.
void TStatusBerichtFormular::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    firstShow();
}

// The start argument is loaded only when it names an existing file. A generator runs only when no
// file is being edited, and its returned cursor is used unless it is null. File-editing mode sets
// its font again after any load.
void TStatusBerichtFormular::firstShow()
{
    updateCaretDisplay();
    updateUndo();
    m_editor->setFocus();
    updatePaste();
    // The start argument is for the report: a file being edited for the meta-tag page must
    // not be swapped for it behind the user's back.
    if (!m_fileEditing && !m_startArgument.isEmpty() && QFileInfo(m_startArgument).isFile())
        loadFile(m_startArgument);
    if (m_fileEditing) {
        const QFont font = Rules::fileEditingFont();
        m_editor->setFont(font);
        m_editor->document()->setDefaultFont(font);
    } else if (m_generate) {
        m_ui.guarded([this] {
            QTextCursor edit(m_editor->document());
            // One step for undo, however many paragraphs the report writes.
            edit.beginEditBlock();
            // The generator writes into the document and returns where the caret should stand.
            const QTextCursor caret = m_generate(*m_editor->document());
            edit.endEditBlock();
            if (!caret.isNull())
                m_editor->setTextCursor(caret);
        });
    }
    SelectionChange();
    updateModifiedMark();
}

// Every way of closing passes through here: Close, Exit and the window's close button. The window
// stays open unless mayDiscardChanges returns true.
void TStatusBerichtFormular::done(int result)
{
    bool mayClose = false;
    m_ui.guarded([&] { mayClose = m_document->mayDiscardChanges(); });
    if (!mayClose)
        return;
    QDialog::done(result);
}

void TStatusBerichtFormular::keyPressEvent(QKeyEvent* event)
{
    // Escape would close the window like Cancel; in a text editor it is too easily pressed.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Only drags on the window and on the editor's viewport are handled; other watched objects go to
// the base class.
bool TStatusBerichtFormular::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != this && watched != m_editor->viewport())
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both kinds of event.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        // A drag without a local file is not accepted here and goes to the base class.
        if (droppedFile(drag->mimeData()).isEmpty())
            break;
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QString path = droppedFile(drop->mimeData());
        if (path.isEmpty())
            break;
        drop->acceptProposedAction();
        // The questions wait until the drag has ended: a box inside the drop would hold
        // up the program the file came from.
        QMetaObject::invokeMethod(
            this,
            [this, path] {
                m_ui.guarded([this, &path] {
                    if (m_document->dropFile(path))
                        m_editor->setFocus();
                });
            },
            Qt::QueuedConnection);
        return true;
    }
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

// Prints the editor's document on the printer the user chooses. A failure in setting up the
// printer or in printing shows the print error; success counts as keeping the report.
void TStatusBerichtFormular::print()
{
    base::PrintRequest request;
    request.jobName = m_document->fileName();
    request.selectionAvailable = m_editor->textCursor().hasSelection();
    request.pdfFile = Rules::pdfProposal(m_document->fileName(), m_document->directory());
    const std::optional<base::PrintChoice> choice = m_ui.choosePrinter(request);
    if (!choice)
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(request.jobName);
    const bool ready = applyChoice(printer, *choice);
    // The orientation is set after applyChoice, so the one chosen in the preview is used.
    printer.setPageOrientation(m_orientation);
    if (!ready || !printTo(printer))
        m_ui.error(Rules::printFailed());
    else
        m_kept = true;
}

// Only the file name, without its folder, becomes the preview's title. When the user asks to
// print, print() asks for the printer again.
void TStatusBerichtFormular::printPreview()
{
    // The editor's own document, unsaved edits and all, painted as print() paints it.
    const auto paint = [this](QPrinter& printer) { printTo(printer); };
    if (PrintPreviewWindow::run(QFileInfo(m_document->fileName()).fileName(), paint, m_orientation,
                                this))
        print();
}

// QTextEdit::print paints the whole document; a printer left in its Error state counts as failure.
bool TStatusBerichtFormular::printTo(QPrinter& printer)
{
    m_editor->print(&printer);
    return printer.printerState() != QPrinter::Error;
}

// The current font is passed as a string and the choice parsed back. A cancelled or unparsable
// choice changes nothing, and the focus returns to the text either way.
void TStatusBerichtFormular::chooseFont()
{
    const QFont current = effectiveFont(m_editor->currentCharFormat(), *m_editor->document());
    const std::optional<QString> chosen = m_ui.chooseFont(tr("Schriftart"), current.toString());
    QFont font;
    if (chosen && font.fromString(*chosen)) {
        QTextCharFormat format;
        format.setFont(font);
        applyCharFormat(format);
    }
    m_editor->setFocus();
}

void TStatusBerichtFormular::applyCharFormat(const QTextCharFormat& format)
{
    // With a selection the selection changes, without one the text typed next.
    m_editor->mergeCurrentCharFormat(format);
    SelectionChange();
}

// A text that does not parse, such as "1x", shows an error, and SelectionChange puts the current
// size back into the field.
void TStatusBerichtFormular::applyFontSize()
{
    const QString text = m_fontSize->text();
    const std::optional<int> size = Rules::parseFontSize(text);
    if (!size) {
        m_ui.error(Rules::invalidFontSize(text));
        SelectionChange();
        return;
    }
    QTextCharFormat format;
    format.setFontPointSize(*size);
    applyCharFormat(format);
}

// Ignored while SelectionChange sets the checked alignment; otherwise it sets the alignment of the
// cursor's paragraphs.
void TStatusBerichtFormular::setAlignment(Qt::Alignment alignment)
{
    if (m_updating)
        return;
    m_editor->setAlignment(alignment);
    SelectionChange();
}

// Both ways form one undo step. Turning bullets on puts the selected paragraphs into a new disc
// list. Turning them off walks from the paragraph at the selection's start to the one at its end,
// takes each out of its list and sets its indent to 0.
void TStatusBerichtFormular::toggleBullets(bool on)
{
    if (m_updating)
        return;
    QTextCursor cursor = m_editor->textCursor();
    cursor.beginEditBlock();
    if (on) {
        cursor.createList(QTextListFormat::ListDisc);
    } else {
        const QTextDocument& document = *m_editor->document();
        const QTextBlock last = document.findBlock(cursor.selectionEnd());
        for (QTextBlock block = document.findBlock(cursor.selectionStart()); block.isValid();
             block = block.next()) {
            if (QTextList* list = block.textList()) {
                list->remove(block);
                QTextBlockFormat format = block.blockFormat();
                format.setIndent(0);
                QTextCursor(block).setBlockFormat(format);
            }
            // Stops at the selection's last paragraph; with no selection, the start and last
            // paragraph are the same.
            if (block == last)
                break;
        }
    }
    cursor.endEditBlock();
    SelectionChange();
}

// Turns a released marker's position into indents of the cursor's paragraphs. Moving the
// first-line marker also recomputes the left indent, which is worked out relative to it. Only the
// indent properties are merged into the paragraphs.
void TStatusBerichtFormular::rulerReleased(Marker marker, int left, int offset)
{
    QTextCursor cursor = m_editor->textCursor();
    Rules::Indents indents = Rules::indentsOf(cursor.blockFormat());
    switch (marker) {
    case Marker::FirstIndent:
        indents.first = Rules::firstIndentFromMarker(left, offset);
        indents.left = Rules::leftIndentFromMarker(m_ruler->markerLeft(Marker::LeftIndent), offset,
                                                   indents.first);
        break;
    case Marker::LeftIndent:
        indents.left = Rules::leftIndentFromMarker(left, offset, indents.first);
        break;
    case Marker::RightIndent:
        indents.right = Rules::rightIndentFromMarker(left, offset, m_ruler->width());
        break;
    }
    QTextBlockFormat format;
    Rules::applyIndents(format, indents);
    cursor.mergeBlockFormat(format);
    SelectionChange();
}

// Returns early until the format bar exists, because signals reach this method while the
// constructor is still building the controls.
void TStatusBerichtFormular::SelectionChange()
{
    if (!m_fontSize)
        return;
    m_updating = true;
    const QTextCursor cursor = m_editor->textCursor();
    const QTextBlockFormat paragraph = cursor.blockFormat();
    const Rules::Indents indents = Rules::indentsOf(paragraph);
    m_ruler->setMarkerLeft(Marker::FirstIndent, Rules::firstIndentMarkerLeft(indents.first));
    m_ruler->setMarkerLeft(Marker::LeftIndent,
                           Rules::leftIndentMarkerLeft(indents.first, indents.left));
    m_ruler->setMarkerLeft(Marker::RightIndent,
                           Rules::rightIndentMarkerLeft(indents.right, m_ruler->width()));

    const QFont font = effectiveFont(m_editor->currentCharFormat(), *m_editor->document());
    m_bold->setChecked(font.bold());
    m_italic->setChecked(font.italic());
    m_underline->setChecked(font.underline());
    m_bullets->setChecked(cursor.currentList() != nullptr);
    // qRound rounds the point size, so 10.5 shows as 11.
    m_fontSize->showSize(qRound(font.pointSizeF()));
    // An entry of the list becomes the current one, so leaving the field does not take it
    // for a choice of the user's.
    if (const int entry = m_fontName->findText(font.family()); entry >= 0)
        m_fontName->setCurrentIndex(entry);
    // The family is shown even when it is not in the list.
    m_fontName->setEditText(font.family());
    // Centre takes precedence; right or trailing checks Right; anything else, justified text
    // included, checks Left.
    const Qt::Alignment alignment = paragraph.alignment() & Qt::AlignHorizontal_Mask;
    if (alignment & Qt::AlignHCenter)
        m_alignCentre->setChecked(true);
    else if (alignment & (Qt::AlignRight | Qt::AlignTrailing))
        m_alignRight->setChecked(true);
    else
        m_alignLeft->setChecked(true);
    m_copy->setEnabled(cursor.hasSelection());
    m_cut->setEnabled(cursor.hasSelection());
    m_updating = false;
    updateCaretDisplay();
}

// Shows the position of the selection's start, which is the caret when nothing is selected.
void TStatusBerichtFormular::updateCaretDisplay()
{
    m_panels[0]->setText(Rules::caretText(
        Rules::caretPosition(*m_editor->document(), m_editor->textCursor().selectionStart())));
}

void TStatusBerichtFormular::updateModifiedMark()
{
    m_panels[1]->setText(Rules::modifiedText(m_editor->document()->isModified()));
}

void TStatusBerichtFormular::updateUndo()
{
    m_undo->setEnabled(m_editor->document()->isUndoAvailable());
}

void TStatusBerichtFormular::updatePaste()
{
    m_paste->setEnabled(m_editor->canPaste());
}

void TStatusBerichtFormular::updateEditorMargins()
{
    // The text starts 6 pixels inside the editor's edge, where the ruler's markers point.
    // Set while the document is still empty: the margin is part of the document, and its
    // change is no edit of the user's.
    m_editor->document()->setDocumentMargin(std::max(0, 6 - m_editor->frameWidth()));
    // Clearing the undo stack and the modified flag means the margin change can neither be undone
    // nor count as unsaved.
    m_editor->document()->clearUndoRedoStacks();
    m_editor->document()->setModified(false);
}

// Runs the report window maximised and modal. It returns whether the report was saved or printed
// while open.
bool TStatusBerichtFormular::showReport(base::UiServices& ui, const ReportGenerator& generate,
                                        const QString& programDirectory,
                                        const QString& startArgument, QWidget* parent)
{
    TStatusBerichtFormular form(ui, programDirectory, parent);
    form.setReportGenerator(generate);
    form.setStartArgument(startArgument);
    form.setWindowState(Qt::WindowMaximized);
    form.exec();
    return form.kept();
}

// Opens the file, if a path is given, in file-editing mode; an empty path gives an empty document.
void TStatusBerichtFormular::editFile(base::UiServices& ui, const QString& path,
                                      const QString& openFilter, const QString& saveFilter,
                                      const QString& programDirectory, QWidget* parent)
{
    TStatusBerichtFormular form(ui, programDirectory, parent);
    form.setFileEditingMode(openFilter, saveFilter);
    if (!path.isEmpty())
        form.loadFile(path);
    form.setWindowState(Qt::WindowMaximized);
    form.exec();
}

// Returns a shown window without a parent, for the caller to own. The generator runs on its first
// show.
std::unique_ptr<TStatusBerichtFormular>
TStatusBerichtFormular::showReportForPicture(base::UiServices& ui, const ReportGenerator& generate,
                                             const QString& programDirectory, const QSize& size)
{
    auto form = std::make_unique<TStatusBerichtFormular>(ui, programDirectory);
    form->setReportGenerator(generate);
    form->resize(size);
    form->show();
    return form;
}

// Loads the file in file-editing mode with the HTML filter for both opening and saving. The load
// happens before the window is shown, so loadFile leaves the focus where showing puts it.
std::unique_ptr<TStatusBerichtFormular>
TStatusBerichtFormular::showFileForPicture(base::UiServices& ui, const QString& path,
                                           const QString& programDirectory, const QSize& size)
{
    auto form = std::make_unique<TStatusBerichtFormular>(ui, programDirectory);
    form->setFileEditingMode(Rules::htmlFilter(), Rules::htmlFilter());
    form->loadFile(path);
    form->resize(size);
    form->show();
    return form;
}

} // namespace pelvaro::reports::ui
