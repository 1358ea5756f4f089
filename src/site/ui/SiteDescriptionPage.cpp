/*
 * The site description tab builds one control per FieldGuidance tag, arranges them in three group
 * boxes, copies between the controls and a SiteRecord, and runs the per-field guidance as the
 * focus enters and leaves. An event filter on every control turns focus changes into enterControl
 * and leaveControl; these emit hints and call FieldGuidance::leave, which may rewrite the text or
 * send the focus back. The flags m_showing, m_limiting and m_checking mark changes the page makes
 * itself, so they count neither as user edits nor as field visits. Keywords change only through
 * KeywordsDialog, and the keyword memo just shows the result.
 */
#include "site/ui/SiteDescriptionPage.h"

#include "base/UiServices.h"
#include "site/SiteComboFields.h"
#include "site/SiteRecord.h"
#include "site/ui/KeywordsDialog.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QScopedValueRollback>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace pelvaro::site::ui {

namespace {

// The one-line fields, named and ordered by the record; its capacities are their maximum
// lengths.
using EditField = SiteRecord::TextField;

using ComboField = SiteComboFields::Field;

// Returns a pointer into the array kept by SiteRecord::textFields, so it stays valid. For a name
// that is not one of the 21 edit fields it returns null, which sends createControls on to the
// combo branch.
const EditField* findEditField(const QString& name)
{
    for (const EditField& field : SiteRecord::editFields())
        if (name == QLatin1String(field.name))
            return &field;
    return nullptr;
}

// Starts with no selection (-1), which matches the record's "no choice".
QComboBox* createCombo(const ComboField& field, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->addItems(field.items());
    box->setCurrentIndex(-1);
    box->setMaxVisibleItems(16);
    // Long category names must not widen the page; the open list shows them in full.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(8);
    // The open list is as wide as its widest item plus 24 pixels.
    box->view()->setMinimumWidth(box->view()->sizeHintForColumn(0) + 24);
    return box;
}

// Captions by tag.
constexpr std::array<const char*, FieldGuidance::TagCount> captions{
    QT_TRANSLATE_NOOP("pelvaro::site::ui::SiteDescriptionPage", "Titel"),
    QT_TRANSLATE_NOOP("pelvaro::site::ui::SiteDescriptionPage", "URL"),
    QT_TRANSLATE_NOOP("pelvaro::site::ui::SiteDescriptionPage", "Beschreibung (kurz)"),
    QT_TRANSLATE_NOOP("pelvaro::site::ui::SiteDescriptionPage", "Beschreibung (lang)"),
    QT_TRANSLATE_NOOP("pelvaro::site::ui::SiteDescriptionPage", "Schlüssel- wörter"),
    QT_TRANSLATE_NOOP("pelvaro::site::ui::SiteDescriptionPage", "Sprache"),
    QT_TRANSLATE_NOOP("pelvaro::site::ui::SiteDescriptionPage", "Web-Typ"),
    QT_TRANSLATE_NOOP("pelvaro::site::ui::SiteDescriptionPage", "Kategorie"),
    QT_TRANSLATE_NOOP("pelvaro::site::ui::SiteDescriptionPage", "Vorname"),
    QT_TRANSLATE_NOOP("pelvaro::site::ui::SiteDescriptionPage", "Nachname"),
    QT_TRANSLATE_NOOP("pelvaro::site::ui::SiteDescriptionPage", "Geschlecht"),
    QT_TRANSLATE_NOOP("pelvaro::site::ui::SiteDescriptionPage", "Anrede"),
    QT_TRANSLATE_NOOP("pelvaro::site::ui::SiteDescriptionPage", "Titel"),
    QT_TRANSLATE_NOOP("pelvaro::site::ui::SiteDescriptionPage", "Alter"),
    QT_TRANSLATE_NOOP("pelvaro::site::ui::SiteDescriptionPage", "Name und Vorname"),
    QT_TRANSLATE_NOOP("pelvaro::site::ui::SiteDescriptionPage", "E-Mail"),
    QT_TRANSLATE_NOOP("pelvaro::site::ui::SiteDescriptionPage", "Paßwort"),
    QT_TRANSLATE_NOOP("pelvaro::site::ui::SiteDescriptionPage", "Firma"),
    QT_TRANSLATE_NOOP("pelvaro::site::ui::SiteDescriptionPage", "Allg. E-Mail"),
    QT_TRANSLATE_NOOP("pelvaro::site::ui::SiteDescriptionPage", "Land"),
    QT_TRANSLATE_NOOP("pelvaro::site::ui::SiteDescriptionPage", "Bundesland"),
    QT_TRANSLATE_NOOP("pelvaro::site::ui::SiteDescriptionPage", "Straße"),
    QT_TRANSLATE_NOOP("pelvaro::site::ui::SiteDescriptionPage", "Postleitzahl"),
    QT_TRANSLATE_NOOP("pelvaro::site::ui::SiteDescriptionPage", "Ort"),
    QT_TRANSLATE_NOOP("pelvaro::site::ui::SiteDescriptionPage", "Telefon"),
    QT_TRANSLATE_NOOP("pelvaro::site::ui::SiteDescriptionPage", "Fax"),
    QT_TRANSLATE_NOOP("pelvaro::site::ui::SiteDescriptionPage", "Handy"),
    QT_TRANSLATE_NOOP("pelvaro::site::ui::SiteDescriptionPage", "Gebührenfrei"),
    QT_TRANSLATE_NOOP("pelvaro::site::ui::SiteDescriptionPage", "Produkte"),
};

// The record keeps memo lines joined by CR LF; the control knows only line feeds.
QString recordTextOf(const QPlainTextEdit* memo)
{
    // For example, "a\nb" becomes "a\r\nb".
    return memo->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

// For example, with a line spacing of 16, three lines, a document margin of 4 and a frame of 1,
// the height is 48 + 2 × (4 + 1) = 58 pixels.
int memoHeight(const QPlainTextEdit* memo, int lines)
{
    const auto margin = int(memo->document()->documentMargin());
    return memo->fontMetrics().lineSpacing() * lines + 2 * (margin + memo->frameWidth());
}

} // namespace

// Order matters: createLayout places the controls and memos that createControls made, and
// connectChanges looks the controls up by name.
SiteDescriptionPage::SiteDescriptionPage(base::UiServices& ui, QWidget* parent)
    : QWidget(parent), m_ui(ui)
{
    setObjectName(QStringLiteral("TabSiteDescriptionContent"));
    createControls();
    createLayout();
    connectChanges();
}

void SiteDescriptionPage::createControls()
{
    // Created in tag order, so the focus chain runs as the tab order should from the start.
    for (int tag = 0; tag < FieldGuidance::TagCount; ++tag) {
        const QString name = FieldGuidance::controlName(tag);
        QWidget* control = nullptr;
        // The two memos are picked out by tag; every other name is either an edit field or a
        // combo.
        if (tag == FieldGuidance::DescriptionMemoTag) {
            m_descriptionMemo = new QPlainTextEdit(this);
            m_descriptionMemo->setTabChangesFocus(true);
            m_descriptionMemo->setMinimumHeight(memoHeight(m_descriptionMemo, 3));
            control = m_descriptionMemo;
        } else if (tag == FieldGuidance::KeywordsMemoTag) {
            control = createKeywordsMemo();
        } else if (const EditField* field = findEditField(name)) {
            auto* edit = new QLineEdit(this);
            // The edit's maximum length is the record's capacity; PostcodeEdit, for example, takes
            // 15 characters.
            edit->setMaxLength(SiteRecord::capacityOf(field->member));
            control = edit;
        } else {
            // Every tag that is neither a memo nor an edit field must name a combo in
            // SiteComboFields, as find's result is dereferenced directly.
            control = createCombo(*SiteComboFields::find(name), this);
        }
        control->setObjectName(name);
        // eventFilter sees focus and key events only for controls filtered here and listed in
        // m_controls.
        control->installEventFilter(this);
        m_controls[size_t(tag)] = control;
    }

    // Digits only; whether the number lies in range is decided when the field is left.
    QLineEdit* age = lineEdit("ageEdit");
    age->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,2}")), age));
    // Wide enough for three zeros plus 12 pixels, which leaves room for the two digits and the
    // frame.
    age->setFixedWidth(age->fontMetrics().horizontalAdvance(QStringLiteral("000")) + 12);
}

QWidget* SiteDescriptionPage::createKeywordsMemo()
{
    // The button comes first: the keyword list itself is passed by the tab key, as its
    // text comes from the keyword dialog only.
    m_keywordsButton = new QToolButton(this);
    m_keywordsButton->setObjectName(QStringLiteral("OvcAttachedButton1"));
    m_keywordsButton->setText(QStringLiteral("..."));
    m_keywordsButton->setToolTip(tr("Klicken Sie hier, um die Schlüsselwörter einzugeben"));
    m_keywordsButton->setFocusPolicy(Qt::StrongFocus);
    connect(m_keywordsButton, &QToolButton::clicked, this,
            [this] { m_ui.guarded([this] { editKeywords(); }); });

    m_keywordsMemo = new QPlainTextEdit(this);
    // The memo cannot be typed into, and it takes the focus only by a click; eventFilter also
    // answers key presses there with a message.
    m_keywordsMemo->setReadOnly(true);
    m_keywordsMemo->setFocusPolicy(Qt::ClickFocus);
    m_keywordsMemo->setMinimumHeight(memoHeight(m_keywordsMemo, 3));
    return m_keywordsMemo;
}

// Moves the URL edit into a row with the check button, so it must run after createControls has
// made the edit.
QWidget* SiteDescriptionPage::createUrlRow()
{
    m_checkUrlButton = new QToolButton(this);
    m_checkUrlButton->setObjectName(QStringLiteral("OvcAttachedButton2"));
    m_checkUrlButton->setText(tr("URL prüfen"));
    m_checkUrlButton->setToolTip(
        tr("Prüft, ob der Web-Server der eingegebenen Adresse erreichbar ist"));
    // Reached by the mouse: the tab key goes on from the address to the next field.
    m_checkUrlButton->setFocusPolicy(Qt::ClickFocus);
    // The page only signals the request; the check itself is done wherever checkUrlRequested is
    // connected.
    connect(m_checkUrlButton, &QToolButton::clicked, this, &SiteDescriptionPage::checkUrlRequested);

    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_controls[size_t(FieldGuidance::UrlTag)], 1);
    layout->addWidget(m_checkUrlButton);
    return row;
}

void SiteDescriptionPage::createLayout()
{
    // Each group column uses two grid columns: the label at column*2 and the field at column*2+1.
    // A label's object name is its control's name plus "Label", which is how the keyword label is
    // found again below.
    const auto addRow = [this](QGridLayout* grid, int row, int column, int tag, QWidget* field,
                               int rowSpan = 1) {
        auto* label = new QLabel(tr(captions[size_t(tag)]), this);
        label->setObjectName(m_controls[size_t(tag)]->objectName() + QStringLiteral("Label"));
        label->setBuddy(m_controls[size_t(tag)]);
        // Keeps a second column of a group clear of the fields of the first.
        if (column > 0)
            label->setContentsMargins(8, 0, 0, 0);
        // A label beside a field that spans several rows sits at the top, not in the middle.
        const Qt::Alignment top = rowSpan > 1 ? Qt::AlignTop : Qt::AlignVCenter;
        grid->addWidget(label, row, column * 2, rowSpan, 1, Qt::AlignLeft | top);
        grid->addWidget(field, row, column * 2 + 1, rowSpan, 1);
    };
    const auto makeGrid = [](QGroupBox* group, int columns) {
        auto* grid = new QGridLayout(group);
        grid->setContentsMargins(6, 4, 6, 6);
        grid->setHorizontalSpacing(6);
        grid->setVerticalSpacing(3);
        for (int column = 0; column < columns; ++column)
            grid->setColumnStretch(column * 2 + 1, 1);
        return grid;
    };

    auto* siteGroup = new QGroupBox(tr("Angaben zur Web-Site"), this);
    siteGroup->setObjectName(QStringLiteral("WebSiteGroupBox"));
    QGridLayout* siteGrid = makeGrid(siteGroup, 2);
    // Tags 0 to 2 fill rows 0 to 2 of the left column, and the URL tag gets its row with the check
    // button.
    for (int tag = 0; tag <= 2; ++tag)
        addRow(siteGrid, tag, 0, tag,
               tag == FieldGuidance::UrlTag ? createUrlRow() : m_controls[size_t(tag)]);
    // The description memo spans rows 3 and 4.
    addRow(siteGrid, 3, 0, FieldGuidance::DescriptionMemoTag, m_descriptionMemo, 2);

    auto* keywords = new QWidget(this);
    auto* keywordsRow = new QHBoxLayout(keywords);
    keywordsRow->setContentsMargins(0, 0, 0, 0);
    keywordsRow->setSpacing(0);
    keywordsRow->addWidget(m_keywordsMemo);
    keywordsRow->addWidget(m_keywordsButton, 0, Qt::AlignTop);
    // The keyword list fills rows 0 and 1 of the right column, and tags 5 to 7 follow in rows 2 to
    // 4 (tag − 3).
    addRow(siteGrid, 0, 1, FieldGuidance::KeywordsMemoTag, keywords, 2);
    for (int tag = 5; tag <= 7; ++tag)
        addRow(siteGrid, tag - 3, 1, tag, m_controls[size_t(tag)]);
    // The label of the keyword list breaks after its hyphen, as the caption is written.
    auto* keywordsLabel = findChild<QLabel*>(QStringLiteral("KeywordsMemoLabel"));
    // "Schlüssel- wörter" becomes "Schlüssel-\nwörter"; this works only while the translated
    // caption contains a blank.
    keywordsLabel->setText(keywordsLabel->text().replace(QLatin1Char(' '), QLatin1Char('\n')));

    auto* personGroup = new QGroupBox(tr("Ansprechpartner und Webmaster"), this);
    personGroup->setObjectName(QStringLiteral("WebmasterGroupBox"));
    QGridLayout* personGrid = makeGrid(personGroup, 1);
    // Tags 8 to 16 fill rows 0 to 8 of a single column.
    for (int tag = 8; tag <= 16; ++tag)
        addRow(personGrid, tag - 8, 0, tag, m_controls[size_t(tag)]);

    auto* companyGroup = new QGroupBox(tr("Firma und Kontakt"), this);
    companyGroup->setObjectName(QStringLiteral("CompanyGroupBox"));
    QGridLayout* companyGrid = makeGrid(companyGroup, 2);
    // Twelve fields in two columns of six; for example, tag 23 gives row (6 % 6) = 0 of column (6
    // / 6) = 1.
    for (int tag = 17; tag <= 28; ++tag)
        addRow(companyGrid, (tag - 17) % 6, (tag - 17) / 6, tag, m_controls[size_t(tag)]);
    // The empty row 6 takes the spare height, so the fields stay packed at the top.
    companyGrid->setRowStretch(6, 1);

    auto* lower = new QHBoxLayout;
    lower->setSpacing(6);
    // The two lower groups share the width 4 to 6.
    lower->addWidget(personGroup, 4);
    lower->addWidget(companyGroup, 6);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(4);
    // Spare height goes to the memos, which are the fields that can use it.
    layout->addWidget(siteGroup, 1);
    layout->addLayout(lower);
    setTagTabOrder();
}

// Tab order follows the tags; the keyword button stands in for the list it fills.
void SiteDescriptionPage::setTagTabOrder()
{
    // Chains every control in tag order and inserts the keyword button just before the keyword
    // list; the list's click-only focus keeps the tab key off it.
    QWidget* previous = m_controls[0];
    for (int tag = 1; tag < FieldGuidance::TagCount; ++tag) {
        if (tag == FieldGuidance::KeywordsMemoTag) {
            setTabOrder(previous, m_keywordsButton);
            previous = m_keywordsButton;
        }
        setTabOrder(previous, m_controls[size_t(tag)]);
        previous = m_controls[size_t(tag)];
    }
}

void SiteDescriptionPage::connectChanges()
{
    // textEdited fires only on user edits, never on setText, so showRecord does not mark the
    // record as modified through the line edits.
    for (const EditField& field : SiteRecord::editFields())
        connect(lineEdit(field.name), &QLineEdit::textEdited, this,
                &SiteDescriptionPage::userModified);
    for (const ComboField& field : SiteComboFields::fields()) {
        // Combos whose choiceModifies is false never report a modification.
        if (!field.choiceModifies)
            continue;
        // currentIndexChanged also fires on setCurrentIndex, hence the m_showing check.
        connect(combo(field.name), &QComboBox::currentIndexChanged, this, [this] {
            if (!m_showing)
                emit userModified();
        });
    }
    QTextDocument* description = m_descriptionMemo->document();
    // Remembers where the latest insertion ended and how many characters it added;
    // limitDescription cuts back from there.
    connect(description, &QTextDocument::contentsChange, this,
            [this](int position, int, int added) {
                m_lastInsertEnd = position + added;
                m_lastInsertLength = added;
            });
    connect(m_descriptionMemo, &QPlainTextEdit::textChanged, this, [this] {
        // m_limiting keeps the removal in limitDescription from re-entering it and from counting
        // as an edit.
        if (m_showing || m_limiting)
            return;
        limitDescription();
        emit userModified();
    });
}

// An unchecked cast: the name must be the tag of a line edit.
QLineEdit* SiteDescriptionPage::lineEdit(const char* name) const
{
    return static_cast<QLineEdit*>(
        m_controls[size_t(FieldGuidance::tagOf(QString::fromLatin1(name)))]);
}

QComboBox* SiteDescriptionPage::combo(const char* name) const
{
    return static_cast<QComboBox*>(
        m_controls[size_t(FieldGuidance::tagOf(QString::fromLatin1(name)))]);
}

void SiteDescriptionPage::limitDescription()
{
    // The loop counts a paragraph separator as two characters, as a line break is stored as CR LF.
    // For example, an excess of 3 after pasting "ab\ncd" ending at position 20: 'd' brings it to
    // 2, 'c' to 1, and the separator to −1, so cut = 3 and positions 17 to 20 are removed.
    qsizetype excess = FieldGuidance::memoLength(m_descriptionMemo->toPlainText()) -
                       FieldGuidance::DescriptionMemoLimit;
    // Nothing is cut when the text is within the limit or the last change only deleted; an
    // over-long text set by showRecord therefore stays until the next insertion.
    if (excess <= 0 || m_lastInsertLength <= 0)
        return;
    // Take back the end of what was just typed or pasted, as a length-limited field would
    // not have let it in.
    QTextDocument* document = m_descriptionMemo->document();
    int cut = 0;
    while (excess > 0 && cut < m_lastInsertLength) {
        const QChar c = document->characterAt(m_lastInsertEnd - 1 - cut);
        excess -= c == QChar::ParagraphSeparator ? 2 : 1;
        ++cut;
    }
    QTextCursor cursor(document);
    cursor.setPosition(m_lastInsertEnd - cut);
    cursor.setPosition(m_lastInsertEnd, QTextCursor::KeepAnchor);
    m_limiting = true;
    cursor.removeSelectedText();
    m_limiting = false;
}

bool SiteDescriptionPage::eventFilter(QObject* watched, QEvent* event)
{
    // Events for objects that are not page controls are passed on untouched.
    const auto found = std::find(m_controls.cbegin(), m_controls.cend(), watched);
    if (found == m_controls.cend())
        return QWidget::eventFilter(watched, event);
    const int tag = int(found - m_controls.cbegin());

    switch (event->type()) {
    case QEvent::FocusIn: {
        // A list's own drop-down taking and giving back the focus is no visit of the field;
        // coming back from a menu that was opened after the field had been left is one.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // While m_checking is set, focus moves caused by the check's own questions are ignored.
        if (!m_checking && (reason != Qt::PopupFocusReason || m_currentTag != tag))
            enterControl(tag);
        break;
    }
    case QEvent::FocusOut: {
        // Nor is another window becoming active: the field is left only within the page.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // The check runs through m_ui.guarded, as it may show messages and move the focus.
        if (!m_checking && reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            m_ui.guarded([this, tag] { leaveControl(tag); });
        break;
    }
    case QEvent::KeyPress:
        // In the keyword list, any key other than Tab, Backtab or a modifier is swallowed with a
        // message; returning true keeps it from reaching the memo.
        if (tag == FieldGuidance::KeywordsMemoTag) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            const bool passes = key == Qt::Key_Tab || key == Qt::Key_Backtab ||
                                key == Qt::Key_Shift || key == Qt::Key_Control ||
                                key == Qt::Key_Alt || key == Qt::Key_AltGr || key == Qt::Key_Meta;
            if (!passes) {
                m_ui.information(KeywordEditor::directEditMessage());
                return true;
            }
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void SiteDescriptionPage::enterControl(int tag)
{
    m_currentTag = tag;
    emit hintShown(FieldGuidance::hint(tag));
}

void SiteDescriptionPage::leaveControl(int tag)
{
    // The tag is cleared before the check, so it is set again only when enterControl runs below;
    // leaveCurrentField reads that to learn whether the focus was sent back.
    m_currentTag = -1;
    emit hintFinished();
    QWidget* control = m_controls[size_t(tag)];
    auto* box = qobject_cast<QComboBox*>(control);
    FieldGuidance::ExitCheck result;
    {
        // The check may ask the user and move the focus; none of that is the user leaving
        // or entering a field.
        const QScopedValueRollback checking(m_checking, true);
        // Controls that are not combos pass −1 as their index.
        result = FieldGuidance::leave(tag, controlText(tag), box ? box->currentIndex() : -1, m_ui);
        // Only line edits are rewritten, and only when the text changed; setText does not emit
        // textEdited, so this is not reported as a user edit.
        if (auto* edit = qobject_cast<QLineEdit*>(control); edit && edit->text() != result.text)
            edit->setText(result.text);
        if (result.focusBack)
            control->setFocus(Qt::OtherFocusReason);
    }
    // Runs after the rollback has cleared m_checking, so the field counts as entered again and its
    // hint is shown anew.
    if (result.focusBack)
        enterControl(tag);
}

// Returns true when the check kept the user in the field by sending the focus back, and false when
// the field was left or none was current.
bool SiteDescriptionPage::leaveCurrentField()
{
    // A page the user cannot see has no field he is in.
    if (m_currentTag < 0 || m_checking || !isVisible())
        return false;
    const int tag = m_currentTag;
    leaveControl(tag);
    return m_currentTag == tag;
}

QString SiteDescriptionPage::controlText(int tag) const
{
    QWidget* control = m_controls[size_t(tag)];
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        return edit->text();
    if (auto* memo = qobject_cast<QPlainTextEdit*>(control))
        return memo->toPlainText();
    // The remaining controls are combos; a combo with index −1 gives an empty text.
    return static_cast<QComboBox*>(control)->currentText();
}

// Returns the tag of the first required field that is still empty, after moving the focus to it,
// or a negative value when none is empty.
int SiteDescriptionPage::RequiredFieldCheck()
{
    std::array<QString, FieldGuidance::TagCount> texts;
    for (int tag = 0; tag < FieldGuidance::TagCount; ++tag)
        texts[size_t(tag)] = controlText(tag);
    const int tag = FieldGuidance::firstEmptyRequired(texts);
    if (tag >= 0)
        focusField(tag);
    return tag;
}

void SiteDescriptionPage::focusField(int tag)
{
    // Tags out of range are ignored.
    if (tag < 0 || tag >= FieldGuidance::TagCount)
        return;
    // The signal goes out before the focus moves.
    emit requiredFieldFocused(tag);
    m_controls[size_t(tag)]->setFocus(Qt::OtherFocusReason);
}

// Writes only the texts and indexes of this page; the rest of the record keeps its values. Memos
// are stored with CR LF line breaks.
void SiteDescriptionPage::readInto(SiteRecord& record) const
{
    for (const EditField& field : SiteRecord::editFields())
        record.*field.member = lineEdit(field.name)->text();
    record.KeywordsMemo = recordTextOf(m_keywordsMemo);
    record.DescriptionMemo = recordTextOf(m_descriptionMemo);
    for (const ComboField& field : SiteComboFields::fields())
        record.*field.member = combo(field.name)->currentIndex();
}

void SiteDescriptionPage::setMemoText(QPlainTextEdit* memo, const QString& recordText)
{
    QString text = recordText;
    memo->setPlainText(text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void SiteDescriptionPage::showRecord(const SiteRecord& record)
{
    // m_showing silences the combos' and the description memo's change handlers during the copy.
    m_showing = true;
    for (const EditField& field : SiteRecord::editFields())
        lineEdit(field.name)->setText(record.*field.member);
    setMemoText(m_keywordsMemo, record.KeywordsMemo);
    setMemoText(m_descriptionMemo, record.DescriptionMemo);
    for (const ComboField& field : SiteComboFields::fields()) {
        QComboBox* box = combo(field.name);
        const int index = record.*field.member;
        // An index outside the combo's items shows no choice; for example, 99 in a list of 20
        // gives −1, and readInto then stores −1.
        box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
    }
    m_showing = false;
}

void SiteDescriptionPage::setKeywordSlots(KeywordEditor::Keywords* keywordSlots)
{
    // Passing null goes back to the page's own slots.
    m_keywordSlots = keywordSlots ? keywordSlots : &m_ownSlots;
}

void SiteDescriptionPage::editKeywords()
{
    KeywordsDialog dialog(m_ui, this);
    // The dialog starts from the current slots and the text in the memo, as KeywordEditor::preset
    // combines them.
    dialog.setKeywords(KeywordEditor::preset(*m_keywordSlots, m_keywordsMemo->toPlainText()));
    if (dialog.exec() != QDialog::Accepted)
        return;
    // A cancelled dialog leaves the slots and the memo as they were; on acceptance both are
    // replaced and one modification is reported.
    const KeywordEditor::Result result = KeywordEditor::confirm(dialog.keywords());
    *m_keywordSlots = result.slotTexts;
    m_showing = true;
    m_keywordsMemo->setPlainText(result.memoText);
    m_showing = false;
    emit userModified();
}

} // namespace pelvaro::site::ui
