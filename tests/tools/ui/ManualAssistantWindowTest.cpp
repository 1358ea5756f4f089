/*
 * Widget tests for TFormManuellHilfe, the assistant window for services that only accept manual
 * registration. Each test builds a catalogue and a site record, then drives the window through
 * mouse clicks. Every UI side effect is checked through ScriptedUiServices: clipboard text, opened
 * URLs, help and messages. prepare fills the value buttons from the record and shows the first
 * selected manual service. The navigator moves through the services in name order. The
 * registration button stamps the current service with the fixed day from setClock and moves on.
 * run minimises the given main window while the assistant is shown modally.
 */
#include "tools/ui/TFormManuellHilfe.h"

#include "base/DayNumber.h"
#include "catalogue/TDataModule1.h"
#include "site/SiteRecord.h"

#include "CatalogueFixture.h"
#include "ModalDriver.h"
#include "ScriptedUiServices.h"
#include "TestDirs.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextDocumentFragment>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>

using pelvaro::catalogue::TDataModule1;
using pelvaro::site::SiteRecord;
using pelvaro::test::engine;
using pelvaro::test::ModalDriver;
using pelvaro::test::onModal;
using pelvaro::test::ScriptedUiServices;
using pelvaro::test::TestDirs;
using pelvaro::tools::ManualAssistant;
using pelvaro::tools::ui::TFormManuellHilfe;

namespace {

// Three selected manual-only services, walked by name: Anton with a remark, a long-named
// one without registration page, Cäsar. One automatic service and one unselected manual
// one must never appear.
class ManualAssistantWindowTest : public testing::Test
{
protected:
    // Each test gets a new catalogue, module, record and window, so navigation and registration
    // dates do not leak between tests.
    void SetUp() override
    {
        const QString data = TestDirs::programDir() + QStringLiteral("/daten");
        // Both flags are required for a service to appear. Service 2 lacks NurManuell and service
        // 5 lacks Ausgewaehlt, and neither may appear.
        const QVariantMap manual{{QStringLiteral("NurManuell"), true},
                                 {QStringLiteral("Ausgewaehlt"), true}};
        QVariantMap remarked = manual;
        remarked.insert(QStringLiteral("Bemerkung"), remark);
        QVariantMap withoutForm = manual;
        // A null ManuellURL leaves service 4 without a registration link, so its registration
        // label shows the no-entry text and is disabled.
        withoutForm.insert(QStringLiteral("ManuellURL"), QVariant());
        // Numbers and names are chosen so that name order (Anton 3, Bertas 4, Cäsar 1) differs
        // from number order.
        pelvaro::test::createCatalogue(
            data,
            {engine(1, QStringLiteral("Cäsar"), manual),
             engine(2, QStringLiteral("Automatisch"), {{QStringLiteral("Ausgewaehlt"), true}}),
             engine(3, QStringLiteral("Anton"), remarked),
             engine(4, QStringLiteral("Bertas Verzeichnis"), withoutForm),
             engine(5, QStringLiteral("Abgewählt"), {{QStringLiteral("NurManuell"), true}})});
        module = std::make_unique<TDataModule1>(ui);
        // ASSERT in SetUp ends this setup at once when the catalogue cannot be opened; the test
        // body is then not run.
        ASSERT_TRUE(module->open(data, QStringLiteral("1")));
        // Leaves the manual table's cursor on its last row before any prepare, while the tests
        // expect prepare to show Anton first.
        module->TableManuellSenden().last();

        // Starts from a cleared record so that only the fields set below reach the value buttons.
        record.Clear();
        record.TitleEdit = QStringLiteral("Musterseite");
        record.URLEdit = QStringLiteral("http://www.muster.example/");
        record.DescriptionShortEdit = QStringLiteral("Alles über Muster");
        record.DescriptionMemo = QStringLiteral("Erste Zeile\nZweite Zeile");
        record.KeywordsMemo = QStringLiteral("muster, beispiel");
        record.FirstNameEdit = QStringLiteral("Erika");
        record.LastNameEdit = QStringLiteral("Mustermann");
        record.WebmasterEmailEdit = QStringLiteral("webmaster@muster.example");
        record.CompanyEdit = QStringLiteral("Muster GmbH");
        record.PostcodeEdit = QStringLiteral("12345");
        record.CityEdit = QStringLiteral("Musterstadt");
        record.AddressEdit = QStringLiteral("Musterweg 1");

        // Created without a parent; the run test makes its own window with the main window as
        // parent.
        window = makeWindow(nullptr);
    }

    // In the program's own font, for which the narrow window is laid out.
    std::unique_ptr<TFormManuellHilfe> makeWindow(QWidget* parent)
    {
        // The window reads and writes through the module, so the module must outlive it. Members
        // are destroyed in reverse order, and window is declared after module.
        auto made = std::make_unique<TFormManuellHilfe>(ui, *module, parent);
        // The width check on button captions depends on this fixed font.
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPointSize(8);
        made->setFont(font);
        // Every registration date comes from the fixed date, not from the system clock.
        made->setClock([this] { return today; });
        return made;
    }

    // EXPECT_NE does not stop the test, so a missing widget is reported by name and the null
    // pointer is still returned.
    template <typename T> T* child(const char* name)
    {
        T* widget = window->findChild<T*>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    void click(const char* name)
    {
        QTest::mouseClick(child<QAbstractButton>(name), Qt::LeftButton);
    }
    QString shownName() { return child<QLabel>("LabelName")->text(); }

    struct LinkState
    {
        QString text;
        QString address;
        bool enabled = false;
    };
    // The label holds HTML: the visible text is taken as plain text and the link's address is read
    // from the tooltip.
    LinkState link(const char* name)
    {
        auto* label = child<QLabel>(name);
        return {QTextDocumentFragment::fromHtml(label->text()).toPlainText(), label->toolTip(),
                label->isEnabled()};
    }

    // Scans every catalogue row for the service number and returns its last registration day
    // number, or -1 when no row has that number.
    double dateOf(int nr)
    {
        for (const auto& row :
             module->readRowsMatching({QStringLiteral("Nr"), QStringLiteral("ZuletztRegistriert")}))
            if (row.values.at(0).toInt() == nr)
                return row.values.at(1).toDouble();
        return -1;
    }

    const QString remark = QStringLiteral("Anmeldung erst nach Freischaltung des Kontos.");
    const QDate today{2026, 12, 10};
    ScriptedUiServices ui;
    std::unique_ptr<TDataModule1> module;
    SiteRecord record;
    // Declared before the window, which it may own and must outlive.
    std::unique_ptr<QWidget> mainWindow;
    std::unique_ptr<TFormManuellHilfe> window;
};

TEST_F(ManualAssistantWindowTest, ValueButtonsStackInTheirOrderShowTheirValueAndCopyIt)
{
    window->prepare(record);
    ASSERT_TRUE(window->isVisible());
    EXPECT_EQ(window->width(), TFormManuellHilfe::WindowWidth);

    auto* group = child<QGroupBox>("SiteValuesGroupBox");
    EXPECT_EQ(group->title(), QStringLiteral("Kenndaten-Felder"));
    QList<QPushButton*> buttons = group->findChildren<QPushButton*>();
    // Sorted by vertical position, the list follows the visual stacking order whatever order the
    // children were created in.
    std::sort(buttons.begin(), buttons.end(),
              [](QPushButton* a, QPushButton* b) { return a->y() < b->y(); });
    QStringList order;
    for (QPushButton* button : buttons)
        order << button->objectName();
    // Buttons 1 to 5 come first in number order, then 9 to 6 and then 12 to 10, each of these two
    // groups in reverse.
    EXPECT_EQ(order.join(u' '), QStringLiteral("Button1 Button2 Button3 Button4 Button5 Button9 "
                                               "Button8 Button7 Button6 Button12 Button11 "
                                               "Button10"));

    const ManualAssistant::Values values = ManualAssistant::valuesOf(record);
    for (QPushButton* button : buttons) {
        // Drops the six letters of "Button", so "Button12" gives 12, which is used as the index
        // into the values.
        const int number = button->objectName().mid(6).toInt();
        const QString& value = values.at(size_t(number));
        EXPECT_EQ(button->text(), ManualAssistant::caption(number));
        EXPECT_EQ(button->toolTip(), value);
        // Each click must put exactly the button's tooltip value on the clipboard.
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(ui.clipboardText(), value) << number;
    }
    // Button10 is the last button in the stack, so the postcode is the last thing copied.
    EXPECT_EQ(ui.clipboardText(), record.PostcodeEdit) << "the last button is the postcode";
    click("Button4");
    // The description keeps its line break when it is copied.
    EXPECT_EQ(ui.clipboardText(), QStringLiteral("Erste Zeile\nZweite Zeile"));

    // Every caption can be read whole in the narrow window.
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
        // Ampersands mark shortcuts and are not drawn, so they are not counted in the width.
        const QString caption = button->text().remove(u'&');
        // Six pixels are allowed for the button frame on top of the caption's own width.
        EXPECT_LE(button->fontMetrics().horizontalAdvance(caption) + 6, button->width())
            << caption.toStdString();
    }
}

TEST_F(ManualAssistantWindowTest, ANewStartTakesTheValuesAsTheyAreThen)
{
    window->prepare(record);
    // Closing and preparing again must read the record anew and not keep the values from the first
    // start.
    window->close();
    record.TitleEdit = QStringLiteral("Neuer Titel");
    record.CityEdit.clear();
    window->prepare(record);

    click("Button1");
    EXPECT_EQ(ui.clipboardText(), QStringLiteral("Neuer Titel"));
    EXPECT_EQ(child<QPushButton>("Button1")->toolTip(), QStringLiteral("Neuer Titel"));
    // Button11 is the city, which is now empty, so the clipboard holds an empty string.
    click("Button11");
    EXPECT_EQ(ui.clipboardText(), QString());
}

TEST_F(ManualAssistantWindowTest, NavigatorWalksTheManualServicesAndRefreshesTheDisplay)
{
    window->prepare(record);
    // Anton comes first in name order, so First and Prior are disabled at the start.
    EXPECT_EQ(shownName(), QStringLiteral("Anton")) << "a start begins at the first service";
    EXPECT_EQ(child<QPlainTextEdit>("RemarkText")->toPlainText(), remark);
    EXPECT_EQ(child<QPlainTextEdit>("RemarkText")->toolTip(), remark);
    EXPECT_FALSE(child<QToolButton>("First")->isEnabled());
    EXPECT_FALSE(child<QToolButton>("Prior")->isEnabled());
    const LinkState start = link("URLLinkStartseite");
    EXPECT_TRUE(start.enabled);
    EXPECT_TRUE(start.text.contains(QStringLiteral("Zur Startseite")));
    EXPECT_EQ(start.address, QStringLiteral("http://www.dienst3.example/"));
    EXPECT_TRUE(link("URLLinkAnmeldung").text.contains(QStringLiteral("Zur \"Anmeldung\"")));

    click("Next");
    // Names longer than the label allows are cut to their first ten characters followed by three
    // dots.
    EXPECT_EQ(shownName(), QStringLiteral("Bertas Ver..."));
    EXPECT_TRUE(child<QPlainTextEdit>("RemarkText")->toPlainText().isEmpty());
    EXPECT_TRUE(link("URLLinkStartseite").enabled);
    const LinkState none = link("URLLinkAnmeldung");
    EXPECT_FALSE(none.enabled);
    // With no registration address the label is disabled, shows this text and has an empty
    // tooltip.
    EXPECT_EQ(none.text, QStringLiteral("Kein Eintrag ausgewählt/verfügbar"));
    EXPECT_TRUE(none.address.isEmpty());

    click("Last");
    EXPECT_EQ(shownName(), QStringLiteral("Cäsar"));
    EXPECT_FALSE(child<QToolButton>("Next")->isEnabled());
    EXPECT_FALSE(child<QToolButton>("Last")->isEnabled());
    click("Prior");
    EXPECT_EQ(shownName(), QStringLiteral("Bertas Ver..."));
    click("First");
    EXPECT_EQ(shownName(), QStringLiteral("Anton"));

    // Clicking an enabled link label opens its address through the UI services, start page first
    // and then registration.
    QTest::mouseClick(child<QLabel>("URLLinkStartseite"), Qt::LeftButton);
    QTest::mouseClick(child<QLabel>("URLLinkAnmeldung"), Qt::LeftButton);
    EXPECT_EQ(ui.openedUrls(),
              (std::vector<QUrl>{QUrl(QStringLiteral("http://www.dienst3.example/")),
                                 QUrl(QStringLiteral("http://www.dienst3.example/anmelden"))}));
}

TEST_F(ManualAssistantWindowTest, RegistrationDoneDatesTheServiceAndOpensTheNextStartPage)
{
    window->prepare(record);
    // Stamps Anton (service 3) with today's day number and moves on to Bertas, opening only
    // Bertas's start page.
    click("RegistrationDoneButton");

    const double todayDays = pelvaro::base::DayNumber::fromDate(today);
    EXPECT_EQ(dateOf(3), todayDays);
    // Service 4 is only moved to, not registered, so its date stays 0.
    EXPECT_EQ(dateOf(4), 0.0);
    EXPECT_EQ(shownName(), QStringLiteral("Bertas Ver..."));
    EXPECT_EQ(ui.openedUrls(),
              std::vector<QUrl>{QUrl(QStringLiteral("http://www.dienst4.example/"))});

    click("Last");
    // On the last service the date is still stamped and that service's own start page opens, but
    // the window does not move on.
    click("RegistrationDoneButton");
    EXPECT_EQ(dateOf(1), todayDays);
    EXPECT_EQ(shownName(), QStringLiteral("Cäsar")) << "the last service stays current";
    ASSERT_EQ(ui.openedUrls().size(), 2u);
    EXPECT_EQ(ui.openedUrls().back(), QUrl(QStringLiteral("http://www.dienst1.example/")));
    EXPECT_TRUE(ui.messageTexts().isEmpty());
}

TEST_F(ManualAssistantWindowTest, StaysOnTopOnlyWhileShownAndHelpsWithItsOwnPage)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Anmeldehilfe"));
    // The tool flag is always set, while staying on top is added by prepare and removed again on
    // close.
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::Tool));
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    window->prepare(record);
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    click("HelpButton");
    ASSERT_FALSE(ui.shown().empty());
    EXPECT_EQ(ui.shown().back().kind, ScriptedUiServices::Shown::Kind::Help);
    // Help opens the window's own help context, which the UI services find.
    EXPECT_EQ(ui.shown().back().helpContext, 9911);
    EXPECT_TRUE(ui.shown().back().helpFound);

    click("CloseButton");
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::Tool));
}

TEST_F(ManualAssistantWindowTest, RunMinimisesTheMainWindowWhileTheAssistantIsOpen)
{
    mainWindow = std::make_unique<QWidget>();
    mainWindow->show();
    window = makeWindow(mainWindow.get());
    // run blocks until the window closes, so the checks made while it is open run inside the modal
    // callback.
    const ModalDriver driver = onModal([&](QWidget& modal) {
        EXPECT_EQ(&modal, window.get());
        EXPECT_TRUE(mainWindow->isMinimized());
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_EQ(shownName(), QStringLiteral("Anton"));
        click("CloseButton");
    });
    // The assistant stays a child of the main window; the main window is restored once run
    // returns.
    window->run(record, mainWindow.get());

    EXPECT_TRUE(driver.seen());
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(mainWindow->isMinimized());
    EXPECT_TRUE(mainWindow->isVisible());
    EXPECT_EQ(window->parentWidget(), mainWindow.get()) << "still owned by the main window";
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST_F(ManualAssistantWindowTest, TheRemarkPassesTheFocusToTheNavigator)
{
    window->prepare(record);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    auto* memo = child<QPlainTextEdit>("RemarkText");
    EXPECT_TRUE(memo->isReadOnly());
    // The remark cannot keep the focus, so the focus moves to the first enabled navigator button
    // in the order First, Prior, Next, Last.
    EXPECT_EQ(memo->focusPolicy(), Qt::NoFocus);

    memo->setFocus(Qt::OtherFocusReason);
    // On the first service only the forward arrows can take it.
    EXPECT_EQ(window->focusWidget(), child<QToolButton>("Next"));

    click("Last");
    memo->setFocus(Qt::OtherFocusReason);
    // On the last service Next and Last are disabled, but First is enabled and takes the focus.
    EXPECT_EQ(window->focusWidget(), child<QToolButton>("First"));
}

} // namespace
