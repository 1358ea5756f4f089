/*
 * Drives a shown MetaTagPage through a GoogleTest fixture with scripted UI services. It checks
 * form round trips, tag generation, typing limits, the too-long monitor, file import, the
 * head-section dialog, clipboard copy, file editing and site-data import. Each test gets a fresh
 * page whose file browser has a single root, a "web" folder under the test directory, and files
 * are written there and then selected by row as a user would. Answers to message boxes and file
 * dialogs are queued on ScriptedUiServices before the call that asks, and the texts shown are read
 * back afterwards. Modal windows are handled by ModalDriver callbacks registered before the call
 * that opens them.
 */
#include "tools/ui/MetaTagPage.h"

#include "ModalDriver.h"
#include "ScriptedUiServices.h"
#include "TestDirs.h"
#include "reports/ReportEditorRules.h"
#include "reports/ui/TStatusBerichtFormular.h"
#include "site/SiteRecord.h"
#include "tools/MetaTagImporter.h"
#include "tools/MetaTagPageRules.h"
#include "tools/MetaTagSiteImport.h"
#include "tools/ui/FileBrowser.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QTreeView>

#include <gtest/gtest.h>

using pelvaro::base::MessageAnswer;
using pelvaro::reports::ReportEditorRules;
using pelvaro::reports::ui::TStatusBerichtFormular;
using pelvaro::test::ModalDriver;
using pelvaro::test::onModal;
using pelvaro::test::ScriptedUiServices;
using pelvaro::test::TestDirs;
using pelvaro::tools::ExpiryChoice;
using pelvaro::tools::MetaTagForm;
using pelvaro::tools::MetaTagGenerator;
using pelvaro::tools::MetaTagImporter;
using pelvaro::tools::MetaTagPageRules;
using pelvaro::tools::MetaTagSiteImport;
using pelvaro::tools::ui::MetaTagPage;

namespace {

// Builds a QString from a UTF-8 literal, so expected texts with umlauts compare equal to what the
// page holds.
QString s(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Object names of the ten form controls; these must match the page's controls exactly, since every
// lookup and focus check goes by name. redFields checks only the first nine, while focusedField
// matches against all ten.
const QStringList fieldNames = {s("EditAutor"),          s("EditHerausgeber"),
                                s("EditCopyright"),      s("ComboBoxThema"),
                                s("MemoKeys"),           s("MemoBeschreibung"),
                                s("ComboBoxSeitentyp"),  s("ComboBoxIndizierung"),
                                s("ComboBoxZielgruppe"), s("DateTimePicker")};

// A baseline with every required value set, so generating from it asks no question; tests blank or
// change single fields from here. The fixed date keeps comparisons independent of today.
MetaTagForm complete()
{
    return {.EditAutor = s("Erika Muster"),
            .EditHerausgeber = s("Muster GmbH"),
            .EditCopyright = s("Muster GmbH"),
            .MemoKeys = s("Bücher"),
            .MemoBeschreibung = s("Alte Bücher"),
            .ComboBoxThema = s("Bücher (Books)"),
            .ComboBoxSeitentyp = s("Katalog/Verzeichnis"),
            .ComboBoxZielgruppe = s("Alle"),
            .ComboBoxIndizierung = 0,
            .expiry = ExpiryChoice::Nie,
            .DateTimePicker = QDate(2026, 12, 7)};
}

// Types as the keyboard does: QTest's own typing knows neither line breaks nor umlauts.
void type(QWidget* widget, const QString& text)
{
    // Each character goes as its own key event, so the page's length limits see it as typed input;
    // a line break goes as Return so a plain-text edit starts a new line.
    for (const QChar c : text) {
        if (c == u'\n')
            QTest::keyClick(widget, Qt::Key_Return);
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), {});
    }
}

class MetaTagPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The folder is created before it becomes the file browser's only root, so showFolder and
        // writePage both have a place to work in.
        web = TestDirs::root() + QStringLiteral("/web");
        QDir().mkpath(web);
        page.fileBrowser()->setRootFolders({web});
        page.resize(760, 430);
        // Showing the page gives its widgets a real focus chain and palette, which focusedField
        // and shownRed read.
        page.show();
    }

    template <typename T> T* child(const QString& name)
    {
        // A missing child records a failure that names it but still returns null, so the test goes
        // on to its next statement.
        T* widget = page.findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }

    QString writePage(const QString& name, const QByteArray& bytes)
    {
        // Returns the full path, which tests compare with lastChosenFile; the bytes are written
        // unchanged, so CRLF endings reach the page as given.
        const QString path = web + QLatin1Char('/') + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(bytes);
        return path;
    }

    // Selects the file's row as a click in the file list does.
    void selectRow(const QString& name)
    {
        // Refreshes the list on the folder first, so the model holds the file just written before
        // the rows are searched.
        page.fileBrowser()->showFolder(web);
        auto* list = child<QTreeView>(QStringLiteral("xOvcDataReportView1"));
        const QAbstractItemModel* model = list->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->index(row, 0).data().toString() == name) {
                list->selectionModel()->select(model->index(row, 0),
                                               QItemSelectionModel::ClearAndSelect |
                                                   QItemSelectionModel::Rows);
                // Checks that the view's selection reached the file browser, since the page reads
                // the chosen file from there.
                ASSERT_EQ(page.fileBrowser()->selectedFileName(), name);
                return;
            }
        }
        FAIL() << "no row " << name.toStdString();
    }

    // The form field (named as its control) that holds the page's focus.
    QString focusedField() const
    {
        // Walks up from the focus widget because an editable combo box puts focus on its inner
        // line edit, which has no field name; returns empty when focus is outside the form.
        for (QWidget* w = page.focusWidget(); w; w = w->parentWidget())
            if (fieldNames.contains(w->objectName()))
                return w->objectName();
        return {};
    }

    bool shownRed(const QString& name)
    {
        const QPalette palette = child<QWidget>(name)->palette();
        // A field counts as marked only with a red base and white text; the page's own flag must
        // agree, so the palette and the page's state are checked together.
        const bool red = palette.color(QPalette::Base) == QColor(255, 0, 0) &&
                         palette.color(QPalette::Text) == QColor(255, 255, 255);
        EXPECT_EQ(red, page.isMarkedTooLong(name)) << name.toStdString();
        return red;
    }

    QStringList redFields()
    {
        QStringList red;
        // mid(0, 9) leaves out the date picker, the last of the ten.
        for (const QString& name : fieldNames.mid(0, 9))
            if (shownRed(name))
                red << name;
        return red;
    }

    QString output() { return child<QPlainTextEdit>(s("MemoErzeugteTags"))->toPlainText(); }

    void enter(const QString& name)
    {
        // Sends a synthetic focus-in instead of moving real focus, so the status text reacts
        // whether or not the window is active. For an editable combo box the event goes to its
        // line edit, where a user's focus lands.
        QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
        QWidget* field = child<QWidget>(name);
        if (auto* combo = qobject_cast<QComboBox*>(field); combo && combo->lineEdit())
            field = combo->lineEdit();
        QApplication::sendEvent(field, &focusIn);
    }

    ScriptedUiServices ui;
    // Members are built in declaration order, so ui exists before the page that is constructed
    // with it.
    MetaTagPage page{ui};
    QString web;
};

} // namespace

TEST_F(MetaTagPageTest, ShowsTheFormWithItsListsAndNothingChosen)
{
    // Six tool-button hints; the fifth one names the "Kenndaten eingeben" source that
    // importSiteData reads.
    EXPECT_EQ(MetaTagPage::toolButtonHints().size(), 6);
    EXPECT_EQ(MetaTagPage::toolButtonHints().at(4),
              s("Fügt die Felder aus \"Kenndaten eingeben\" hier ein"));
    for (const QString& name : fieldNames)
        child<QWidget>(name);
    EXPECT_FALSE(child<QComboBox>(s("ComboBoxIndizierung"))->isEditable());
    EXPECT_EQ(child<QComboBox>(s("ComboBoxIndizierung"))->count(), 4);
    EXPECT_TRUE(child<QComboBox>(s("ComboBoxThema"))->isEditable());
    EXPECT_EQ(child<QComboBox>(s("ComboBoxThema"))->count(), 146);
    EXPECT_EQ(child<QCheckBox>(s("CheckBox1"))->text(), s("Nie"));
    EXPECT_EQ(child<QDateEdit>(s("DateTimePicker"))->date(), QDate::currentDate());

    // A fresh page reports a default form whose only set value is today's date in the picker.
    MetaTagForm empty;
    empty.DateTimePicker = QDate::currentDate();
    EXPECT_EQ(page.form(), empty);
    // setForm followed by form() must give back exactly what was set.
    page.setForm(complete());
    EXPECT_EQ(page.form(), complete());
}

// Ticking a box unticks the other two; unticking leaves none; the date picker is not linked.
TEST_F(MetaTagPageTest, ExpiryBoxesTickOneAtATime)
{
    auto* nie = child<QCheckBox>(s("CheckBox1"));
    auto* sofort = child<QCheckBox>(s("CheckBox2"));
    auto* datum = child<QCheckBox>(s("CheckBox3"));
    // Each tick is read through form().expiry: CheckBox2 maps to Sofort and CheckBox3 to Datum.
    QTest::mouseClick(sofort, Qt::LeftButton);
    EXPECT_EQ(page.form().expiry, ExpiryChoice::Sofort);
    QTest::mouseClick(datum, Qt::LeftButton);
    EXPECT_EQ(page.form().expiry, ExpiryChoice::Datum);
    EXPECT_FALSE(sofort->isChecked());
    EXPECT_FALSE(nie->isChecked());
    // Clicking the ticked box a second time leaves no choice, which the form reports as None.
    QTest::mouseClick(datum, Qt::LeftButton);
    EXPECT_EQ(page.form().expiry, ExpiryChoice::None);
    EXPECT_FALSE(nie->isChecked() || sofort->isChecked() || datum->isChecked());
}

TEST_F(MetaTagPageTest, AMissingFieldTakesTheFocusWhenTheUserWantsToFillItIn)
{
    const std::pair<MetaTagForm, const char*> cases[] = {
        {[] {
             MetaTagForm f = complete();
             f.EditCopyright.clear();
             f.ComboBoxSeitentyp.clear();
             return f;
         }(),
         "EditCopyright"},
        {[] {
             MetaTagForm f = complete();
             // -1 means no entry is chosen in the indexing combo box.
             f.ComboBoxIndizierung = -1;
             return f;
         }(),
         "ComboBoxIndizierung"},
        {[] {
             MetaTagForm f = complete();
             // With no expiry box ticked, focus goes to the date picker, not to a checkbox.
             f.expiry = ExpiryChoice::None;
             return f;
         }(),
         "DateTimePicker"},
    };
    for (const auto& [form, focus] : cases) {
        page.setForm(form);
        // Yes accepts the question to fill in first, so nothing is generated, the output stays
        // empty and the form is left as it was.
        ui.answer(MessageAnswer::Yes);
        page.generateTags();
        EXPECT_EQ(focusedField(), s(focus));
        EXPECT_EQ(ui.messageTexts().constLast(), MetaTagGenerator::questionFillInFirst());
        EXPECT_TRUE(output().isEmpty());
        EXPECT_EQ(page.form(), form);
    }
}

// Typed values are trimmed in their fields; the output holds one tag per line.
TEST_F(MetaTagPageTest, GeneratesFromTypedValuesAndWritesThemBackTrimmed)
{
    type(child<QLineEdit>(s("EditAutor")), s("  Erika Muster "));
    type(child<QPlainTextEdit>(s("MemoKeys")), s("Bücher,\nAntiquariat\n"));
    type(child<QComboBox>(s("ComboBoxZielgruppe"))->lineEdit(), s(" Kinder"));
    QTest::mouseClick(child<QCheckBox>(s("CheckBox2")), Qt::LeftButton);
    ui.answer(MessageAnswer::No);
    page.generateTags();

    // Keywords keep their inner line break but lose the trailing one, and each value loses its
    // outer spaces.
    EXPECT_EQ(output(), s("<META NAME=\"author\" CONTENT=\"Erika Muster\">\n"
                          "<META NAME=\"keywords\" CONTENT=\"Bücher,\nAntiquariat\">\n"
                          "<META NAME=\"audience\" CONTENT=\"Kinder\">\n"
                          "<META NAME=\"expires\" CONTENT=\"0\">\n"));
    EXPECT_EQ(page.form().EditAutor, s("Erika Muster"));
    EXPECT_EQ(page.form().MemoKeys, s("Bücher,\nAntiquariat"));
    EXPECT_EQ(page.form().ComboBoxZielgruppe, s("Kinder"));

    // Nothing to generate from: the output is emptied and the user told why.
    page.setForm({});
    ui.answer(MessageAnswer::No);
    page.generateTags();
    EXPECT_TRUE(output().isEmpty());
    EXPECT_EQ(ui.messageTexts().constLast(), MetaTagGenerator::informationNothingGenerated());
}

TEST_F(MetaTagPageTest, TypingStopsAtTheLimitButKeepsLongerValuesThatWereSetFromOutside)
{
    auto* autor = child<QLineEdit>(s("EditAutor"));
    // 70 characters typed, 64 kept: typing stops at the limit in the line edit and also in the
    // combo box's edit.
    type(autor, QString(70, u'a'));
    EXPECT_EQ(autor->text(), QString(64, u'a'));

    auto* thema = child<QComboBox>(s("ComboBoxThema"));
    type(thema->lineEdit(), QString(70, u't'));
    EXPECT_EQ(thema->currentText(), QString(64, u't'));

    auto* keys = child<QPlainTextEdit>(s("MemoKeys"));
    type(keys, QString(250, u'k'));
    // 250 characters and three breaks count as 250 + 3 × 2 = 256 and are accepted; the fourth
    // break and "xyz" are refused.
    type(keys, s("\n\n\nxyz"));
    // Each line break counts twice.
    EXPECT_EQ(keys->toPlainText(), QString(250, u'k') + s("\n\n\n"));

    // A value longer than the limit that comes through setForm is kept whole. Typing at its end
    // adds nothing, but Backspace still shortens it.
    MetaTagForm imported;
    imported.EditAutor = QString(70, u'i');
    page.setForm(imported);
    EXPECT_EQ(autor->text(), QString(70, u'i'));
    autor->setCursorPosition(70);
    QTest::keyClick(autor, Qt::Key_X);
    EXPECT_EQ(autor->text(), QString(70, u'i'));
    QTest::keyClick(autor, Qt::Key_Backspace);
    EXPECT_EQ(autor->text(), QString(69, u'i'));
}

TEST_F(MetaTagPageTest, LengthMonitorMarksTooLongFieldsAndStopsWhenNoneIs)
{
    QSignalSpy status(&page, &MetaTagPage::statusText);
    // pageShown emits one status text and starts the monitor.
    page.pageShown();
    ASSERT_EQ(status.count(), 1);
    EXPECT_EQ(status.at(0).at(0).toString(), MetaTagGenerator::statusPageShown());
    EXPECT_TRUE(page.monitorRunning());

    MetaTagForm form = complete();
    form.EditAutor = QString(65, u'a');
    form.ComboBoxThema = QString(64, u't');
    // 250 characters and three line breaks are 256 as the tags carry them, four are 258.
    form.MemoKeys = QString(250, u'k') + s("\n\n\n");
    form.MemoBeschreibung = QString(250, u'b') + s("\n\n\n\n");
    page.setForm(form);
    // One tick marks the author (65 > 64) and the description (250 + 4 × 2 = 258). The topic at 64
    // and the keywords at 256 stay unmarked.
    page.monitorTick();
    EXPECT_EQ(redFields(), QStringList({s("EditAutor"), s("MemoBeschreibung")}));
    EXPECT_TRUE(page.monitorRunning());

    // Entering a marked field shows the too-long status with an empty path, since no file was
    // imported; entering an unmarked one clears the status.
    enter(s("EditAutor"));
    EXPECT_EQ(status.constLast().at(0).toString(), MetaTagGenerator::statusTooLong(QString()));
    enter(s("ComboBoxThema"));
    EXPECT_EQ(status.constLast().at(0).toString(), QString());

    // Hiding the page stops the monitor, and showing it again restarts it.
    page.pageHidden();
    EXPECT_FALSE(page.monitorRunning());
    page.pageShown();
    // Chopping one character brings the author to 64, so only the description stays marked after
    // the next tick.
    form.EditAutor.chop(1);
    page.setForm(form);
    page.monitorTick();
    EXPECT_EQ(redFields(), QStringList({s("MemoBeschreibung")}));
    EXPECT_TRUE(page.monitorRunning());
    // Removing one break brings the description to 256, so the tick finds no field too long and
    // the monitor stops on its own.
    form.MemoBeschreibung.chop(1);
    page.setForm(form);
    page.monitorTick();
    EXPECT_TRUE(redFields().isEmpty());
    EXPECT_FALSE(page.monitorRunning());
    enter(s("MemoBeschreibung"));
    EXPECT_EQ(status.constLast().at(0).toString(), QString());
}

TEST_F(MetaTagPageTest, ImportsTheSelectedFileAndMarksAnUnknownRobotsValue)
{
    page.setForm(complete());
    // Author appears twice, keywords are single-quoted with 300 characters, and the robots value
    // matches none of the four indexing entries.
    const QString path =
        writePage(s("index.html"), "<html><head><title>x</title>\r\n"
                                   "<meta name=\"author\" content=\"Erika Muster\">\r\n"
                                   "<meta name='keywords' content='" +
                                       QByteArray(300, 'k') +
                                       "'>\r\n"
                                       "<meta name=\"robots\" content=\"INDEX, FOLLOW\">\r\n"
                                       "<meta name=\"author\" content=\"Hans\">\r\n"
                                       "</head><body></body></html>");
    selectRow(s("index.html"));
    page.importSelectedFile();

    const MetaTagForm form = page.form();
    // The first of the duplicate author tags is taken, as the message below reports with its
    // count.
    EXPECT_EQ(form.EditAutor, s("Erika Muster"));
    EXPECT_EQ(form.MemoKeys, QString(300, u'k'));
    EXPECT_TRUE(form.EditCopyright.isEmpty()) << "the import clears what the file lacks";
    // An unknown robots value leaves no entry chosen, and the combo box is marked red.
    EXPECT_EQ(form.ComboBoxIndizierung, -1);
    EXPECT_EQ(form.expiry, ExpiryChoice::None);
    EXPECT_EQ(page.lastChosenFile(), path);
    // The wait notice was shown with the loading text and closed again before the call returned.
    EXPECT_EQ(ui.lastWaitText(), ReportEditorRules::loadingNotice());
    EXPECT_FALSE(ui.waitNoticeShown());
    EXPECT_EQ(ui.messageTexts(), QStringList{s("Folgende Meta-Tags sind mehrmals enthalten:\n"
                                               "AUTHOR x 2\nEs wurden jeweils die ersten "
                                               "eingelesen!")});
    // Keywords are marked because 300 exceeds the limit, the indexing combo box for its unknown
    // value.
    EXPECT_EQ(redFields(), QStringList({s("MemoKeys"), s("ComboBoxIndizierung")}));
    EXPECT_TRUE(page.monitorRunning());

    QSignalSpy status(&page, &MetaTagPage::statusText);
    enter(s("ComboBoxIndizierung"));
    // After an import, the too-long status names the imported file's path.
    EXPECT_EQ(status.constLast().at(0).toString(), MetaTagGenerator::statusTooLong(path));

    // The importer's mark outlives the monitor's rounds until the user picks an entry.
    page.setForm([&] {
        MetaTagForm shorter = page.form();
        shorter.MemoKeys = s("kurz");
        return shorter;
    }());
    // With the keywords short, the tick finds nothing too long and stops, yet the importer's mark
    // on the combo box stays.
    page.monitorTick();
    EXPECT_FALSE(page.monitorRunning());
    EXPECT_EQ(redFields(), QStringList{s("ComboBoxIndizierung")});
    auto* indizierung = child<QComboBox>(s("ComboBoxIndizierung"));
    // Key Down chooses entry 0, which is the step that clears the importer's mark.
    QTest::keyClick(indizierung, Qt::Key_Down);
    EXPECT_EQ(page.form().ComboBoxIndizierung, 0);
    EXPECT_TRUE(redFields().isEmpty());
}

TEST_F(MetaTagPageTest, ADoubleClickedFileWithoutHeadLeavesTheFormAndNoRowAsksForOne)
{
    page.setForm(complete());
    const QString path = writePage(s("leer.html"), "<html><body>ohne Kopf</body></html>");
    // The signal is emitted directly, standing in for a double click on the file.
    emit page.fileBrowser()->fileActivated(path);
    // A file without a head section leaves the form untouched and is not remembered as the chosen
    // file.
    EXPECT_EQ(page.form(), complete());
    EXPECT_EQ(ui.messageTexts(), QStringList{MetaTagImporter::headNotFoundText()});
    EXPECT_TRUE(page.lastChosenFile().isEmpty());

    // The folder is shown but no row is selected. Import and show-head then each ask for a file,
    // the import with the longer hint; mid(1) skips the earlier head-not-found message.
    page.fileBrowser()->showFolder(web);
    page.importSelectedFile();
    page.showHeadSection();
    EXPECT_EQ(ui.messageTexts().mid(1),
              QStringList({s("Sie müssen zunächst eine Datei markieren.\n\nWählen Sie dazu ein "
                             "Laufwerk/Verzeichnis im Feld oben links. Anschließend klicken Sie "
                             "im Feld darunter auf eine HTML-Datei."),
                           s("Sie müssen zunächst eine Datei markieren.")}));
}

TEST_F(MetaTagPageTest, ShowsTheHeadSectionInAModalReadOnlyDialog)
{
    // Mixed-case tags and CRLF endings test that the head is found regardless of case.
    writePage(s("seite.htm"), "<HTML><Head>\r\n<TITLE>Seite</TITLE>\r\n</HEAD>\r\n<BODY></BODY>");
    selectRow(s("seite.htm"));
    // The driver is registered before the call because the dialog runs modally and would block
    // otherwise.
    const ModalDriver driver = onModal<QDialog>([&](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), s("HEAD-Abschnitt"));
        EXPECT_EQ(dialog.size(), QSize(500, 500));
        auto* text = dialog.findChild<QPlainTextEdit*>();
        ASSERT_NE(text, nullptr);
        EXPECT_TRUE(text->isReadOnly());
        EXPECT_EQ(text->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        // The text runs from the opening head tag through the closing one, with its case kept and
        // CRLF turned into plain line breaks.
        EXPECT_EQ(text->toPlainText(), s("<Head>\n<TITLE>Seite</TITLE>\n</HEAD>"));
        dialog.reject();
    });
    page.showHeadSection();
    EXPECT_TRUE(driver.seen());
    EXPECT_TRUE(ui.messageTexts().isEmpty());
}

TEST_F(MetaTagPageTest, CopiesTheGeneratedTagsOrSaysThereIsNothingToCopy)
{
    // Copying before anything was generated shows a message and leaves the clipboard empty.
    page.copyTagsToClipboard();
    EXPECT_EQ(ui.messageTexts(), QStringList{MetaTagPageRules::nothingToCopyText()});
    EXPECT_TRUE(ui.clipboardText().isEmpty());

    page.setForm(complete());
    // The complete form needs no question, so no answer is queued and the message count stays at
    // one.
    page.generateTags();
    page.copyTagsToClipboard();
    EXPECT_EQ(ui.messageTexts().size(), 1);
    EXPECT_EQ(ui.clipboardText(), output());
    EXPECT_TRUE(output().startsWith(s("<META NAME=\"author\" CONTENT=\"Erika Muster\">\n")));
    const QTextCursor caret = child<QPlainTextEdit>(s("MemoErzeugteTags"))->textCursor();
    EXPECT_FALSE(caret.hasSelection());
    // After copying, the caret sits at the end of the tags with nothing selected.
    EXPECT_TRUE(caret.atEnd());
}

TEST_F(MetaTagPageTest, EditsTheChosenFileInTheReportWindowAndRemembersIt)
{
    const QString path = writePage(s("index.html"), "<html><head></head></html>");
    selectRow(s("index.html"));

    // A cancelled file dialog opens no editor and remembers no file.
    ui.answerFile(std::nullopt);
    page.editFile();
    EXPECT_TRUE(page.lastChosenFile().isEmpty());

    const ModalDriver driver = onModal<TStatusBerichtFormular>([&](TStatusBerichtFormular& editor) {
        EXPECT_TRUE(editor.fileEditingMode());
        EXPECT_EQ(editor.editor().toPlainText(), s("<html><head></head></html>"));
        // The wait notice must already be closed when the modal editor runs.
        EXPECT_FALSE(ui.waitNoticeShown()) << "closed before the window runs";
        editor.close();
    });
    ui.answerFile(path);
    page.editFile();
    EXPECT_TRUE(driver.seen());
    EXPECT_EQ(page.lastChosenFile(), path);
    EXPECT_EQ(ui.lastWaitText(), s("Die Datei wird geladen, bitte warten ..."));
    // shown().front() is the file dialog from the first, cancelled call.
    EXPECT_EQ(ui.shown().front().title, s("Wählen Sie eine HTML-Datei aus"));
}

TEST_F(MetaTagPageTest, SiteDataFillsTheFormAndStartsTheMonitor)
{
    MetaTagForm form;
    // An author already present makes the import ask before overwriting; Yes is queued for that
    // question.
    form.EditAutor = s("alt");
    page.setForm(form);
    pelvaro::site::SiteRecord stored;
    stored.NameVornameWebMasterEdit = s("Erika Muster");
    stored.CompanyEdit = s("Muster GmbH");
    stored.KeywordsMemo = QString(257, u'k');

    ui.answer(MessageAnswer::Yes);
    // The topic is passed as a slash path and only its last part, "Spiele (Games)", is taken into
    // the combo box.
    page.importSiteData(stored, s("Computer/Software/Spiele (Games)"), s("Sound"));
    EXPECT_EQ(ui.messageTexts(), QStringList{MetaTagSiteImport::overwriteQuestion(s("Autor"))});
    EXPECT_EQ(page.form().EditAutor, s("Erika Muster"));
    EXPECT_EQ(page.form().EditCopyright, s("Muster GmbH"));
    EXPECT_EQ(page.form().ComboBoxThema, s("Spiele (Games)"));
    EXPECT_EQ(page.form().ComboBoxSeitentyp, s("Sound"));
    // 257 keyword characters exceed the limit, so the keywords are marked and the monitor runs.
    EXPECT_EQ(redFields(), QStringList{s("MemoKeys")});
    EXPECT_TRUE(page.monitorRunning());
}
