/*
 * Builds and runs the meta-tag page: on one side of a splitter a file browser and a button for the
 * site's pages, on the other the form fields, the expiry boxes and the generated tags. Tool-bar
 * actions reach the commands through m_ui.guarded. Reading a file, importing site data and taking
 * a crawled page's values all end in setForm, while generating reads form() back. Typing in a line
 * or memo is compared with the text kept in m_before, and the refused part is cut off. A
 * one-second monitor paints fields red while too long or import-marked, and stops once nothing is
 * too long.
 */
#include "tools/ui/MetaTagPage.h"

#include "base/UiServices.h"
#include "reports/ReportEditorRules.h"
#include "reports/ui/TStatusBerichtFormular.h"
#include "site/SiteRecord.h"
#include "tools/MetaTagImporter.h"
#include "tools/MetaTagLists.h"
#include "tools/MetaTagPageRules.h"
#include "tools/MetaTagSiteImport.h"
#include "tools/ui/FileBrowser.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTextCursor>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace pelvaro::tools::ui {

using tools::ExpiryChoice;
using tools::MetaTagField;
using tools::MetaTagGenerator;

namespace {

// The fields the length monitor watches and the oversize notice names.
constexpr std::array kMonitoredFields{
    MetaTagField::EditAutor,         MetaTagField::EditHerausgeber,
    MetaTagField::EditCopyright,     MetaTagField::ComboBoxThema,
    MetaTagField::MemoKeys,          MetaTagField::MemoBeschreibung,
    MetaTagField::ComboBoxSeitentyp, MetaTagField::ComboBoxIndizierung,
    MetaTagField::ComboBoxZielgruppe};

// An editable combo's list is only a suggestion: each combo starts with no entry chosen instead of
// its first one, and form() reads the current text.
QComboBox* makeCombo(const QStringList& entries, bool editable, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->addItems(entries);
    combo->setEditable(editable);
    // Typed text belongs to the form, not to the list.
    combo->setInsertPolicy(QComboBox::NoInsert);
    // The topic list holds entries of eighty characters; the field must not take the width
    // of the longest one.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(12);
    combo->setMaxVisibleItems(20);
    combo->setCurrentIndex(-1);
    return combo;
}

QPlainTextEdit* makeMemo(QWidget* parent)
{
    auto* memo = new QPlainTextEdit(parent);
    // Tab moves on to the next field instead of being typed into keywords or description.
    memo->setTabChangesFocus(true);
    // As tall as the one-line fields beside them, so the generated tags get the rest.
    memo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    memo->setMinimumHeight(48);
    return memo;
}

} // namespace

MetaTagPage::MetaTagPage(base::UiServices& ui, QWidget* parent) : QWidget(parent), m_ui(ui)
{
    // The monitor is only configured here; pageShown or an import starts it. The controls must
    // exist before the layout and the signal wiring, which refer to them.
    setObjectName(QStringLiteral("MetaTagPage"));
    m_monitor.setInterval(1000);
    connect(&m_monitor, &QTimer::timeout, this, &MetaTagPage::monitorTick);
    createControls();
    createLayout();
    connectControls();
}

MetaTagPage::~MetaTagPage() = default;

QStringList MetaTagPage::toolButtonTexts()
{
    // The texts, the hints and the commands in attachToolBar are paired with the tool-bar buttons
    // by index, so all three must keep the same order.
    return {tr("Meta-Tags einlesen"),   tr("HEAD-Abschnitt zeigen"), tr("Datei bearbeiten"),
            tr("Meta-Tags generieren"), tr("Kenndaten importieren"), tr("In Zwischenablage")};
}

QStringList MetaTagPage::toolButtonHints()
{
    return {tr("Meta-Tags der markierten Datei einlesen"),
            tr("Zeigt den HEAD-Abschnitt der ausgewählten HTML-Datei"),
            tr("Öffnet einen Editor, damit Sie die Meta-Tags einfügen können"),
            tr("Erzeugt aus Ihren Eingaben Meta-Tags, die Sie in eine HTML-Datei einfügen "
               "können"),
            tr("Fügt die Felder aus \"Kenndaten eingeben\" hier ein"),
            tr("Kopiert die erzeugten Meta-Tags (großes Feld, unten mitte) in die "
               "Zwischenablage ein")};
}

void MetaTagPage::attachToolBar(const QList<QAction*>& buttons)
{
    // Button i gets command i together with its object name and hint i, so buttons must hold at
    // least six actions in the order of toolButtonTexts.
    const std::array<std::pair<const char*, void (MetaTagPage::*)()>, 6> commands{{
        {"ActionMetaTagsEinlesen", &MetaTagPage::importSelectedFile},
        {"ActionHeadAbschnittZeigen", &MetaTagPage::showHeadSection},
        {"ActionDateiBearbeiten", &MetaTagPage::editFile},
        {"ActionMetaTagsGenerieren", &MetaTagPage::generateTags},
        {"ActionKenndatenImportieren", &MetaTagPage::siteDataWanted},
        {"ActionInZwischenablage", &MetaTagPage::copyTagsToClipboard},
    }};
    const QStringList hints = toolButtonHints();
    for (size_t i = 0; i < commands.size(); ++i) {
        QAction* button = buttons.at(qsizetype(i));
        button->setObjectName(QLatin1String(commands[i].first));
        button->setToolTip(hints.value(qsizetype(i)));
        const auto command = commands[i].second;
        // The page itself goes into the inner call by name: g++ 12 miscompiles a nested
        // capture of this beside a captured member pointer.
        connect(button, &QAction::triggered, this, [&page = *this, command] {
            // Every command runs inside m_ui.guarded; several of them wrap their own work in it
            // again.
            page.m_ui.guarded([&page, command] { (page.*command)(); });
        });
    }
}

void MetaTagPage::createControls()
{
    m_browser = new FileBrowser(this);

    // Each field's object name comes from MetaTagGenerator::objectName. These names are the keys
    // of m_red and m_importMarks and what userChanged matches, so they must stay as set here.
    const auto lineEdit = [this](MetaTagField field) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(MetaTagGenerator::objectName(field));
        return edit;
    };
    m_autor = lineEdit(MetaTagField::EditAutor);
    m_herausgeber = lineEdit(MetaTagField::EditHerausgeber);
    m_copyright = lineEdit(MetaTagField::EditCopyright);

    m_thema = makeCombo(MetaTagLists::themaEntries(), true, this);
    m_seitentyp = makeCombo(MetaTagLists::seitentypEntries(), true, this);
    m_zielgruppe = makeCombo(MetaTagLists::zielgruppeEntries(), true, this);
    m_indizierung = makeCombo(MetaTagLists::indizierungEntries(), false, this);
    m_keys = makeMemo(this);
    m_beschreibung = makeMemo(this);
    // The combos and memos get their names the same way through fieldWidget, which has a case for
    // each of them.
    for (MetaTagField field : {MetaTagField::ComboBoxThema, MetaTagField::ComboBoxSeitentyp,
                               MetaTagField::ComboBoxZielgruppe, MetaTagField::ComboBoxIndizierung,
                               MetaTagField::MemoKeys, MetaTagField::MemoBeschreibung})
        fieldWidget(field)->setObjectName(MetaTagGenerator::objectName(field));

    // The three boxes act as one choice kept in m_expiry; showExpiry keeps at most one of them
    // ticked.
    m_nie = new QCheckBox(tr("Nie"), this);
    m_nie->setObjectName(QStringLiteral("CheckBox1"));
    m_sofort = new QCheckBox(tr("Sofort"), this);
    m_sofort->setObjectName(QStringLiteral("CheckBox2"));
    m_datum = new QCheckBox(tr("Datum"), this);
    m_datum->setObjectName(QStringLiteral("CheckBox3"));
    // The picker starts on today's date and shows it in the page locale's short format.
    m_datePicker = new QDateEdit(QDate::currentDate(), this);
    m_datePicker->setObjectName(MetaTagGenerator::objectName(MetaTagField::DateTimePicker));
    m_datePicker->setDisplayFormat(locale().dateFormat(QLocale::ShortFormat));
    m_datePicker->setCalendarPopup(true);

    m_output = new QPlainTextEdit(this);
    m_output->setObjectName(QStringLiteral("MemoErzeugteTags"));
    m_output->setToolTip(tr("Hier finden Sie die erzeugten Meta-Tags (klicken Sie auf "
                            "\"Meta-Tags generieren\", um sie zu erzeugen)"));
    m_output->setLineWrapMode(QPlainTextEdit::NoWrap);
}

void MetaTagPage::createLayout()
{
    auto* form = new QWidget(this);
    // Labels use the text MetaTagSiteImport puts into its overwrite question, so the question
    // names a field as the page does; the buddy gives the field focus through the label.
    const auto label = [&](MetaTagField field, QWidget* buddy) {
        auto* text = new QLabel(tr("%1:").arg(MetaTagSiteImport::label(field)), form);
        text->setBuddy(buddy);
        return text;
    };
    auto* lines = new QFormLayout;
    lines->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    lines->setVerticalSpacing(5);
    for (const auto& [field, widget] : std::initializer_list<std::pair<MetaTagField, QWidget*>>{
             {MetaTagField::EditAutor, m_autor},
             {MetaTagField::EditHerausgeber, m_herausgeber},
             {MetaTagField::EditCopyright, m_copyright},
             {MetaTagField::ComboBoxThema, m_thema},
             {MetaTagField::ComboBoxSeitentyp, m_seitentyp},
             {MetaTagField::ComboBoxZielgruppe, m_zielgruppe},
             {MetaTagField::ComboBoxIndizierung, m_indizierung}})
        lines->addRow(label(field, widget), widget);

    // The memos take the right half beside the one-line fields.
    auto* memos = new QVBoxLayout;
    memos->setSpacing(2);
    memos->addWidget(label(MetaTagField::MemoKeys, m_keys));
    memos->addWidget(m_keys, 1);
    memos->addSpacing(4);
    memos->addWidget(label(MetaTagField::MemoBeschreibung, m_beschreibung));
    memos->addWidget(m_beschreibung, 1);

    auto* expiry = new QGroupBox(tr("Verfällt (bzw. gültig bis)"), form);
    auto* expiryRow = new QHBoxLayout(expiry);
    expiryRow->setContentsMargins(8, 4, 8, 4);
    for (QWidget* w : std::initializer_list<QWidget*>{m_nie, m_sofort, m_datum})
        expiryRow->addWidget(w);
    expiryRow->addWidget(m_datePicker);
    expiryRow->addStretch(1);

    auto* left = new QVBoxLayout;
    left->addLayout(lines);
    left->addWidget(expiry);
    left->addStretch(1);

    auto* fields = new QHBoxLayout;
    fields->setSpacing(10);
    fields->addLayout(left, 1);
    fields->addLayout(memos, 1);

    auto* right = new QVBoxLayout(form);
    right->setContentsMargins(6, 0, 2, 0);
    right->addLayout(fields);
    auto* outputLabel = new QLabel(tr("Erzeugte Meta-Tags:"), form);
    outputLabel->setBuddy(m_output);
    right->addWidget(outputLabel);
    right->addWidget(m_output, 1);

    // The pages on disk above, those of the site on the web below.
    auto* sources = new QWidget(this);
    auto* sourcesLayout = new QVBoxLayout(sources);
    sourcesLayout->setContentsMargins(0, 0, 0, 0);
    sourcesLayout->addWidget(m_browser, 1);
    auto* sitePages = new QPushButton(tr("Seiten der Site …"), sources);
    sitePages->setObjectName(QStringLiteral("SitePagesButton"));
    sitePages->setToolTip(tr("Prüft die Seiten der Site im Netz; die META-Angaben einer Seite "
                             "lassen sich von dort übernehmen"));
    sourcesLayout->addWidget(sitePages);
    connect(sitePages, &QPushButton::clicked, this, &MetaTagPage::sitePagesWanted);

    // Neither side may collapse to nothing. Spare width is shared 2 to 3, starting from 230 and
    // 530 pixels.
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(sources);
    splitter->addWidget(form);
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 3);
    splitter->setSizes({230, 530});

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(4, 4, 4, 4);
    page->addWidget(splitter);
}

void MetaTagPage::connectControls()
{
    // The combos' inner line edits are watched rather than the combos, since typing goes through
    // them; the indexing list is not editable and so is absent.
    for (QLineEdit* edit : {m_autor, m_herausgeber, m_copyright, m_thema->lineEdit(),
                            m_seitentyp->lineEdit(), m_zielgruppe->lineEdit()}) {
        // The text before an edit is what the field last reported; the edit's own change
        // report comes after textEdited.
        m_before.insert(edit, edit->text());
        connect(edit, &QLineEdit::textChanged, this,
                [this, edit] { m_before.insert(edit, edit->text()); });
        // textEdited fires only for typing, not for setText, so text set by setForm is never cut.
        connect(edit, &QLineEdit::textEdited, this,
                [this, edit](const QString& edited) { limitLineEdit(edit, edited); });
    }
    // A memo has no signal for typing alone: textChanged also fires for setPlainText, which is why
    // limitMemo checks m_settingForm. The baseline starts empty, like the memo.
    for (QPlainTextEdit* memo : {m_keys, m_beschreibung}) {
        m_before.insert(memo, QString());
        connect(memo, &QPlainTextEdit::textChanged, this, [this, memo] { limitMemo(memo); });
    }
    // Choosing an entry from a list counts as a user change; activated is not sent when setForm
    // sets the text.
    for (QComboBox* combo : {m_thema, m_seitentyp, m_zielgruppe, m_indizierung})
        connect(combo, &QComboBox::activated, this,
                [this, combo] { userChanged(combo->objectName()); });

    const std::pair<QCheckBox*, ExpiryChoice> boxes[] = {{m_nie, ExpiryChoice::Nie},
                                                         {m_sofort, ExpiryChoice::Sofort},
                                                         {m_datum, ExpiryChoice::Datum}};
    // clicked comes only from the user and carries the box's new state; setChecked in showExpiry
    // sends no clicked, so showing a choice does not loop back.
    for (const auto& [box, choice] : boxes)
        connect(box, &QCheckBox::clicked, this,
                [this, choice = choice](bool ticked) { expiryClicked(choice, ticked); });

    // Focus events of each monitored field reach eventFilter for the status text, and so do those
    // of an editable combo's inner line edit, where the focus really lands.
    for (MetaTagField field : kMonitoredFields) {
        QWidget* widget = fieldWidget(field);
        widget->installEventFilter(this);
        if (auto* combo = qobject_cast<QComboBox*>(widget); combo && combo->lineEdit())
            combo->lineEdit()->installEventFilter(this);
    }

    connect(m_browser, &FileBrowser::fileActivated, this, &MetaTagPage::importFile);
}

QWidget* MetaTagPage::fieldWidget(MetaTagField field) const
{
    // Maps a field to its widget; an enum value with no case returns nullptr.
    switch (field) {
    case MetaTagField::EditAutor:
        return m_autor;
    case MetaTagField::EditHerausgeber:
        return m_herausgeber;
    case MetaTagField::EditCopyright:
        return m_copyright;
    case MetaTagField::ComboBoxThema:
        return m_thema;
    case MetaTagField::MemoKeys:
        return m_keys;
    case MetaTagField::MemoBeschreibung:
        return m_beschreibung;
    case MetaTagField::ComboBoxSeitentyp:
        return m_seitentyp;
    case MetaTagField::ComboBoxIndizierung:
        return m_indizierung;
    case MetaTagField::ComboBoxZielgruppe:
        return m_zielgruppe;
    case MetaTagField::DateTimePicker:
        return m_datePicker;
    }
    return nullptr;
}

void MetaTagPage::limitLineEdit(QLineEdit* edit, const QString& edited)
{
    // For a combo's line edit the combo is the field, and its object name, not the inner edit's,
    // is the key of the import marks.
    QWidget* field = edit->parentWidget() && qobject_cast<QComboBox*>(edit->parentWidget())
                         ? edit->parentWidget()
                         : edit;
    // refusedPart compares the text before the edit with the edited text and returns the span to
    // take out, if any. The rest is set back with the caret where the span began; setText emits
    // textChanged, which records the shortened text in m_before.
    const tools::EditCut cut = tools::MetaTagPageRules::refusedPart(
        m_before.value(edit), edited, MetaTagGenerator::kLineLimit, false);
    if (cut.length > 0) {
        QString kept = edited;
        kept.remove(cut.from, cut.length);
        edit->setText(kept);
        edit->setCursorPosition(int(cut.from));
    }
    // userChanged runs after every typed edit, whether or not anything was cut.
    userChanged(field->objectName());
}

void MetaTagPage::limitMemo(QPlainTextEdit* memo)
{
    // While setForm runs, the new text only becomes the baseline. Nothing is cut and no import
    // mark is cleared, so imported text over the limit stays and shows red.
    if (m_settingForm) {
        m_before.insert(memo, memo->toPlainText());
        return;
    }
    const tools::EditCut cut = tools::MetaTagPageRules::refusedPart(
        m_before.value(memo), memo->toPlainText(), MetaTagGenerator::kMemoLimit, true);
    if (cut.length > 0) {
        // Plain-text positions are document positions: a line break is one in both.
        QTextCursor cursor(memo->document());
        cursor.setPosition(int(cut.from));
        cursor.setPosition(int(cut.from + cut.length), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    // The baseline is taken after the cut, so the next change is compared with what the memo now
    // shows.
    m_before.insert(memo, memo->toPlainText());
    userChanged(memo->objectName());
}

void MetaTagPage::userChanged(const QString& fieldName)
{
    // QSet::remove is true only when the field had an import mark, so only the first change after
    // an import repaints here; from then on the field is red only while too long. Fields without a
    // mark are left to the monitor.
    if (!m_importMarks.remove(fieldName))
        return;
    for (MetaTagField field : kMonitoredFields) {
        if (MetaTagGenerator::objectName(field) != fieldName)
            continue;
        const std::vector<MetaTagField> over = MetaTagGenerator::fieldsOverLimit(form());
        paintField(fieldWidget(field), std::find(over.begin(), over.end(), field) != over.end());
    }
}

void MetaTagPage::expiryClicked(ExpiryChoice box, bool ticked)
{
    // toggleExpiry derives the single choice from the current one, the box and its new state.
    showExpiry(MetaTagGenerator::toggleExpiry(m_expiry, box, ticked));
}

void MetaTagPage::showExpiry(ExpiryChoice choice)
{
    // Each box is ticked only when it is the choice, so at most one is ticked.
    m_expiry = choice;
    m_nie->setChecked(choice == ExpiryChoice::Nie);
    m_sofort->setChecked(choice == ExpiryChoice::Sofort);
    m_datum->setChecked(choice == ExpiryChoice::Datum);
}

tools::MetaTagForm MetaTagPage::form() const
{
    tools::MetaTagForm form;
    form.EditAutor = m_autor->text();
    form.EditHerausgeber = m_herausgeber->text();
    form.EditCopyright = m_copyright->text();
    form.MemoKeys = m_keys->toPlainText();
    form.MemoBeschreibung = m_beschreibung->toPlainText();
    form.ComboBoxThema = m_thema->currentText();
    form.ComboBoxSeitentyp = m_seitentyp->currentText();
    form.ComboBoxZielgruppe = m_zielgruppe->currentText();
    // The indexing list is read by index, -1 when nothing is chosen; the expiry comes from
    // m_expiry, not from the boxes.
    form.ComboBoxIndizierung = m_indizierung->currentIndex();
    form.expiry = m_expiry;
    form.DateTimePicker = m_datePicker->date();
    return form;
}

void MetaTagPage::setForm(const tools::MetaTagForm& form)
{
    // The flag stays set across all updates, so the memos' textChanged handlers only take the new
    // text as their baseline. Line edits need no flag, since setText sends no textEdited.
    m_settingForm = true;
    m_autor->setText(form.EditAutor);
    m_herausgeber->setText(form.EditHerausgeber);
    m_copyright->setText(form.EditCopyright);
    // Only a changed memo is set again, so that its caret and scroll position stay.
    if (m_keys->toPlainText() != form.MemoKeys)
        m_keys->setPlainText(form.MemoKeys);
    if (m_beschreibung->toPlainText() != form.MemoBeschreibung)
        m_beschreibung->setPlainText(form.MemoBeschreibung);
    m_thema->setEditText(form.ComboBoxThema);
    m_seitentyp->setEditText(form.ComboBoxSeitentyp);
    m_zielgruppe->setEditText(form.ComboBoxZielgruppe);
    // An index beyond the list shows no entry, e.g. 5 on a list of four gives -1.
    m_indizierung->setCurrentIndex(
        form.ComboBoxIndizierung < m_indizierung->count() ? form.ComboBoxIndizierung : -1);
    showExpiry(form.expiry);
    // An invalid date leaves the picker's date as it is.
    if (form.DateTimePicker.isValid())
        m_datePicker->setDate(form.DateTimePicker);
    m_settingForm = false;
}

void MetaTagPage::setProgramDirectory(const QString& dir)
{
    m_programDirectory = dir;
}

void MetaTagPage::paintField(QWidget* field, bool red)
{
    const QString name = field->objectName();
    // m_red holds the names of the red fields. A call that would not change a field's state
    // returns early, so repeated ticks do not reset palettes.
    if (red == m_red.contains(name))
        return;
    if (red) {
        // Base, Button and Window are set together with their text roles, so line edits, combos
        // and memos all show the colour.
        QPalette palette = field->palette();
        for (QPalette::ColorRole role : {QPalette::Base, QPalette::Button, QPalette::Window})
            palette.setColor(role, MetaTagGenerator::tooLongBackground());
        for (QPalette::ColorRole role :
             {QPalette::Text, QPalette::ButtonText, QPalette::WindowText})
            palette.setColor(role, MetaTagGenerator::tooLongText());
        field->setPalette(palette);
        m_red.insert(name);
    } else {
        // An empty palette returns the widget to the one it inherits.
        field->setPalette(QPalette());
        m_red.remove(name);
    }
}

void MetaTagPage::startMonitor()
{
    m_monitor.start();
}

void MetaTagPage::monitorTick()
{
    // A field is red while too long or import-marked. The timer stops once nothing is too long;
    // import marks alone do not keep it going, since userChanged clears their red directly.
    const std::vector<MetaTagField> over = MetaTagGenerator::fieldsOverLimit(form());
    for (MetaTagField field : kMonitoredFields) {
        const bool tooLong = std::find(over.begin(), over.end(), field) != over.end();
        paintField(fieldWidget(field),
                   tooLong || m_importMarks.contains(MetaTagGenerator::objectName(field)));
    }
    if (over.empty())
        m_monitor.stop();
}

void MetaTagPage::pageShown()
{
    emit statusText(MetaTagGenerator::statusPageShown());
    startMonitor();
}

void MetaTagPage::pageHidden()
{
    m_monitor.stop();
}

bool MetaTagPage::eventFilter(QObject* watched, QEvent* event)
{
    // Focus on a red field, including one red only through an import mark, shows the too-long
    // notice for the last chosen file, and focus on any other field clears the status. The event
    // is always passed on.
    if (event->type() == QEvent::FocusIn) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // Focus on a combo's inner line edit is taken as focus on the combo, whose name m_red
        // uses.
        if (auto* combo = qobject_cast<QComboBox*>(widget ? widget->parentWidget() : nullptr))
            widget = combo;
        if (widget)
            emit statusText(m_red.contains(widget->objectName())
                                ? MetaTagGenerator::statusTooLong(m_lastChosenFile)
                                : QString());
    }
    return QWidget::eventFilter(watched, event);
}

void MetaTagPage::generateTags()
{
    m_ui.guarded([this] {
        // After a successful run the values passed to it are shown again, beside the tags. When it
        // refuses, the field it names gets the focus and the form stays as typed.
        tools::MetaTagForm values = form();
        const tools::MetaTagRun run = MetaTagGenerator::run(values, m_ui);
        if (!run.generated) {
            if (run.focus)
                fieldWidget(*run.focus)->setFocus();
            return;
        }
        setForm(values);
        m_output->setPlainText(run.tags);
    });
}

void MetaTagPage::importSelectedFile()
{
    const QString path = m_browser->selectedFilePath();
    // Without a selected file only a notice is shown and nothing is read.
    if (path.isEmpty()) {
        m_ui.information(tools::MetaTagPageRules::noFileForImportText());
        return;
    }
    importFile(path);
}

void MetaTagPage::importFile(const QString& path)
{
    m_ui.guarded([&] {
        tools::MetaTagImportResult result;
        {
            // A page of a hundred megabytes takes a moment even though only its head is read.
            base::WaitNoticeGuard notice(m_ui, reports::ReportEditorRules::loadingNotice());
            result = tools::MetaTagImporter::importFile(path, form(), locale());
        }
        // The wait notice has closed with its scope before any form change or message. A last
        // chosen file, which the too-long status text names, also restarts the monitor.
        if (!result.lastChosenFile.isEmpty()) {
            m_lastChosenFile = result.lastChosenFile;
            startMonitor();
        }
        if (result.formReplaced) {
            setForm(result.form);
            // The fields the importer marked become import marks and stay red until the user
            // changes them.
            m_importMarks = QSet<QString>(result.redFields.cbegin(), result.redFields.cend());
            // The marks show at once, before any message about the file.
            monitorTick();
        }
        tools::showMetaTagMessages(m_ui, result.messages);
    });
}

std::unique_ptr<QDialog> MetaTagPage::createHeadDialog(const QString& headSection, QWidget* parent)
{
    // The caller owns the dialog, which also has parent as its Qt parent and is modal.
    auto dialog = std::make_unique<QDialog>(parent);
    dialog->setObjectName(QStringLiteral("HeadSectionDialog"));
    dialog->setWindowTitle(tools::MetaTagPageRules::headDialogTitle());
    dialog->setModal(true);
    auto* text = new QPlainTextEdit(dialog.get());
    text->setObjectName(QStringLiteral("HeadSectionText"));
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    text->setPlainText(headSection);
    auto* layout = new QVBoxLayout(dialog.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(text);
    dialog->resize(500, 500);
    // Sized 500 by 500 and centred on the usable area of the parent's screen, or of its own screen
    // when there is no parent.
    QScreen* screen = parent ? parent->screen() : dialog->screen();
    if (screen) {
        QRect frame(QPoint(), dialog->size());
        frame.moveCenter(screen->availableGeometry().center());
        dialog->move(frame.topLeft());
    }
    return dialog;
}

void MetaTagPage::showHeadSection()
{
    const QString path = m_browser->selectedFilePath();
    if (path.isEmpty()) {
        m_ui.information(tools::MetaTagPageRules::noFileForHeadText());
        return;
    }
    m_ui.guarded([&] {
        tools::HeadExtraction head;
        {
            base::WaitNoticeGuard notice(m_ui, reports::ReportEditorRules::loadingNotice());
            head = tools::MetaTagImporter::extractHead(path,
                                                       tools::MetaTagImporter::HeadPart::ForView);
        }
        if (!head.found) {
            tools::showMetaTagMessages(m_ui, head.messages);
            return;
        }
        // The dialog runs modally and is destroyed with the temporary unique_ptr at the end of the
        // statement.
        createHeadDialog(head.text, this)->exec();
    });
}

void MetaTagPage::editFile()
{
    m_ui.guarded([this] {
        using reports::ReportEditorRules;
        // The open dialog starts from the browser's folder and file, filtered to HTML; cancelling
        // it ends the command.
        const base::FileDialogRequest request = tools::MetaTagPageRules::editFileRequest(
            m_browser->selectedFolder(), m_browser->selectedFileName(),
            ReportEditorRules::qtFilter(ReportEditorRules::htmlFilter()));
        const std::optional<QString> chosen = m_ui.getOpenFileName(request);
        if (!chosen)
            return;
        // The chosen file becomes the one the too-long status text names.
        m_lastChosenFile = *chosen;
        // The editor shows its own loading notice and closes it before it runs modally.
        reports::ui::TStatusBerichtFormular::editFile(
            m_ui, *chosen, ReportEditorRules::htmlFilter(), ReportEditorRules::htmlFilter(),
            m_programDirectory, this);
    });
}

void MetaTagPage::importSiteData(const site::SiteRecord& stored, const QString& categoryText,
                                 const QString& webtypeText)
{
    m_ui.guarded([&] {
        // The monitor is started first and ticks at once after the form is set, so over-long
        // imported fields turn red without waiting a second. apply may ask the user about each
        // filled field through m_ui.
        startMonitor();
        setForm(tools::MetaTagSiteImport::apply(form(), stored, categoryText, webtypeText, m_ui));
        monitorTick();
    });
}

void MetaTagPage::takePageValues(const tools::MetaTagSiteImport::PageValues& page)
{
    // Works like importSiteData, but without questions and outside m_ui.guarded.
    startMonitor();
    setForm(tools::MetaTagSiteImport::applyPage(form(), page));
    monitorTick();
}

void MetaTagPage::copyTagsToClipboard()
{
    // Only after a successful copy are the tags selected and the caret moved to their end.
    if (!tools::MetaTagPageRules::copyTags(m_output->toPlainText(), m_ui))
        return;
    m_output->selectAll();
    m_output->moveCursor(QTextCursor::End);
}

} // namespace pelvaro::tools::ui
