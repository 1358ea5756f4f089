/*
 * Builds the filter dialog's widgets and keeps them in step with a FilterSession it owns. Each box
 * click or country tick goes to the session inside the UI services' guarded call. showSession then
 * redraws every box, the date, the country ticks, the list's enabled state and both status panels
 * from the session. The constructor builds the widgets top to bottom, shows the session's state,
 * fixes the window's size and centres it. Closing goes through done, which saves the session.
 * execute runs the box modally, and preview shows it without a modal loop and with a given state.
 */
#include "catalogue/ui/TFilterBox.h"

#include "base/UiServices.h"
#include "base/ui/DialogButtons.h"
#include "catalogue/CatalogueTableModel.h"
#include "catalogue/FilterCriteria.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace pelvaro::catalogue::ui {

namespace {

// A ticked country shows an X in its box, as the flags' list always has, not the style's
// check mark.
class CrossedBoxDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Lets the style draw the item with its check state forced off, so the empty box, icon and
    // name look as usual. When the item was ticked, it then draws two diagonals inside the check
    // indicator's rectangle.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        // The option passed in carries only the view's state; initStyleOption adds this item's
        // check state, icon and text from the model.
        initStyleOption(&opt, index);
        const bool ticked = opt.checkState == Qt::Checked;
        // Cleared before drawing so that the style paints no check mark of its own under the
        // cross.
        opt.checkState = Qt::Unchecked;
        const QWidget* widget = opt.widget;
        // Falls back to the application's style when the option names no widget.
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        if (!ticked)
            return;
        // Shrunk by 3 pixels on each side so that the cross stays inside the box's frame; a
        // 16-pixel indicator leaves a 10-pixel square for the cross.
        const QRect box = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, widget)
                              .adjusted(3, 3, -3, -3);
        // save and restore keep the antialiasing and the 2-pixel pen from reaching whatever the
        // view paints next.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // The cross takes the text colour of the enabled or the disabled group, so it turns silver
        // along with the names when the list is off.
        painter->setPen(
            QPen(opt.palette.color(opt.state & QStyle::State_Enabled ? QPalette::Active
                                                                     : QPalette::Disabled,
                                   QPalette::Text),
                 2));
        painter->drawLine(box.topLeft(), box.bottomRight());
        painter->drawLine(box.topRight(), box.bottomLeft());
        painter->restore();
    }
};

constexpr int HelpContext = 9;
constexpr int CountryColumns = 4;
// This is ceiling division, giving enough rows for CountryColumns columns to hold every country;
// with 29 countries it gives (29 + 3) / 4 = 8 rows.
constexpr int CountryRows = (FilterCriteria::CountryCount + CountryColumns - 1) / CountryColumns;
// The height of every country row and the edge of the square flag icons, in pixels.
constexpr int ItemHeight = 30;
const QColor Silver(192, 192, 192);

// The system's short date, but always with the full year: a two-digit year in the picker
// would make the user guess the century the expression is then written with.
QString pickerFormat()
{
    // A format that already has yyyy is kept as it is; otherwise the two-letter year is widened,
    // so dd.MM.yy becomes dd.MM.yyyy.
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    if (!format.contains(QStringLiteral("yyyy")))
        format.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    return format;
}

} // namespace

// The session is created in the initializer list, before the body runs, because the build steps
// read from it (buildDateRow takes the picker's first date from it). The window flags give a title
// bar with only a close button and keep the box above other windows.
TFilterBox::TFilterBox(base::UiServices& ui, TDataModule1& data, FilterCriteria& criteria,
                       const QString& settingsFile, QWidget* parent,
                       FilterSession::SiteSource siteSource)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowStaysOnTopHint),
      m_ui(ui), m_session(std::make_unique<FilterSession>(ui, data, criteria, settingsFile,
                                                          std::move(siteSource)))
{
    setObjectName(QStringLiteral("TFilterBox"));
    setWindowTitle(tr("Filter"));
    setModal(true);

    auto* content = new QVBoxLayout;
    content->setContentsMargins(12, 12, 12, 8);
    content->setSpacing(6);
    // Each addBox call records its box in m_boxes. Every criterion in FilterSession::boxes() must
    // get its box here or in buildDateRow before showSession runs, because showSession sets all of
    // them.
    content->addWidget(buildKinds());
    content->addSpacing(4);
    content->addWidget(addBox(
        FilterCriteria::NotRegistered,
        tr("Nur Suchdienste, bei denen noch keine (erfolgreiche) Registrierung erfolgt ist")));
    QCheckBox* pending =
        addBox(FilterCriteria::NotAccepted, tr("nur geänderte/noch nicht angenommene"));
    pending->setToolTip(tr("Nur Suchdienste, denen die geöffnete Web-Site noch nicht "
                           "erfolgreich übermittelt wurde oder die sie seit einer Änderung "
                           "noch nicht erhalten haben"));
    content->addWidget(pending);
    content->addWidget(
        addBox(FilterCriteria::Top100, tr("Nur Top-100 Suchmaschinen und Verzeichnisse")));

    content->addLayout(buildDateRow());

    content->addSpacing(4);
    QCheckBox* limit = addBox(FilterCriteria::LimitCountries,
                              tr("Länder filtern (Sie müssen dieses Kontrollfeld markieren, um "
                                 "Länder auswählen zu können)"));
    limit->setToolTip(tr("Hier markieren, damit die Länderauswahl aktiviert wird"));
    content->addWidget(limit);
    content->addWidget(buildCountryList());

    content->addSpacing(6);
    content->addLayout(buildButtons());

    QStatusBar* status = buildStatusBar();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // SetFixedSize makes the window exactly as big as its layout asks, so the user cannot resize
    // it, and the fixed-size country list sets the width.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addLayout(content);
    layout->addWidget(status);

    // Runs before adjustSize so that the status texts, which can be longer than the panels'
    // minimums, are already in place when the size is taken.
    showSession();
    adjustSize();
    // Centred only after adjustSize, because the move uses the final rectangle.
    centreOnScreen();
}

TFilterBox::~TFilterBox() = default;

QLayout* TFilterBox::buildDateRow()
{
    m_picker = new QDateEdit(this);
    m_picker->setObjectName(FilterSession::pickerName());
    m_picker->setCalendarPopup(true);
    m_picker->setDisplayFormat(pickerFormat());
    // Limits the picker to the range that the criteria accept, so no date outside it can be
    // chosen.
    m_picker->setDateRange(FilterCriteria::firstUsableDate(), FilterCriteria::lastUsableDate());
    // The first date is set before the connection below exists, so it is not written back into the
    // session.
    m_picker->setDate(m_session->pickerDate());
    // Each change the user makes goes straight to the session; showSession blocks this signal when
    // it sets the date itself.
    connect(m_picker, &QDateEdit::dateChanged, this,
            [this](const QDate& date) { m_session->setPickerDate(date); });
    auto* dateRow = new QHBoxLayout;
    dateRow->setSpacing(4);
    // The caption ends with a space because the picker follows it, and the label after the picker
    // finishes the sentence.
    dateRow->addWidget(addBox(FilterCriteria::RegisteredBefore,
                              tr("Nur Suchdienste, bei denen Ihre Web-Site vor dem ")));
    dateRow->addWidget(m_picker);
    auto* registered = new QLabel(tr("registriert wurde"), this);
    registered->setObjectName(QStringLiteral("RegisteredLabel"));
    dateRow->addWidget(registered);
    dateRow->addStretch(1);
    return dateRow;
}

QLayout* TFilterBox::buildButtons()
{
    // Cancel is not auto-default, so it does not become the default button when it has the focus.
    const base::ui::DialogButtons buttons(this);
    buttons.cancel->setAutoDefault(false);
    connect(buttons.ok, &QPushButton::clicked, this, &TFilterBox::onOk);
    connect(buttons.help, &QPushButton::clicked, this, [this] { m_ui.ShowHelp(HelpContext); });
    // One minimum width for all three buttons keeps them the same size even though their captions
    // differ.
    for (QPushButton* button : {buttons.ok, buttons.cancel, buttons.help})
        button->setMinimumWidth(88);
    return buttons.row;
}

QStatusBar* TFilterBox::buildStatusBar()
{
    // The panels keep their widths as minimums and grow to their texts, which are longer.
    auto* status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar1"));
    status->setSizeGripEnabled(false);
    m_statusPanel = new QLabel(this);
    m_statusPanel->setObjectName(QStringLiteral("StatusPanel1"));
    m_statusPanel->setMinimumWidth(100);
    m_countPanel = new QLabel(this);
    m_countPanel->setObjectName(QStringLiteral("StatusPanel2"));
    m_countPanel->setMinimumWidth(50);
    for (QLabel* panel : {m_statusPanel, m_countPanel}) {
        panel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        panel->setContentsMargins(4, 0, 4, 0);
    }
    status->addWidget(m_statusPanel);
    // The count panel gets the stretch, so any spare width in the bar goes to it.
    status->addWidget(m_countPanel, 1);
    return status;
}

// Names the box after its criterion and stores it in m_boxes at that criterion's position in
// FilterSession::boxes(). A criterion that is not in boxes() gets a box that showSession never
// updates.
QCheckBox* TFilterBox::addBox(FilterCriteria::Criterion box, const QString& caption)
{
    auto* check = new QCheckBox(caption, this);
    check->setObjectName(FilterSession::boxName(box));
    for (int i = 0; i < FilterSession::BoxCount; ++i)
        if (FilterSession::boxes()[size_t(i)] == box)
            m_boxes[size_t(i)] = check;
    // clicked comes only from the user and not from setChecked, so showSession's updates do not
    // loop back into the session.
    connect(check, &QCheckBox::clicked, this,
            [this, box](bool ticked) { onBoxClicked(box, ticked); });
    return check;
}

QWidget* TFilterBox::buildKinds()
{
    auto* group = new QGroupBox(tr("Typen"), this);
    group->setObjectName(QStringLiteral("KindsGroupBox"));
    group->setToolTip(tr("Wählen Sie eine Kategorie"));
    // Each kind pairs its criterion with a caption for the box and an explanation shown wrapped
    // under it.
    const struct
    {
        FilterCriteria::Criterion box;
        QString caption;
        QString explanation;
    } kinds[] = {
        {FilterCriteria::Directories, tr("Verzeichnisse"),
         tr("Verzeichnisse werden von Redakteuren gepflegt. Bis eine Web-Site aufgenommen wird, "
            "vergehen meist mehrere Wochen, und die Aufnahmekriterien sind streng.")},
        {FilterCriteria::SpiderEngines, tr("Suchmaschinen"),
         tr("Suchmaschinen durchsuchen das Web mit Robotern (Spidern) und nehmen eine "
            "angemeldete Web-Site in der Regel innerhalb weniger Tage auf.")},
        {FilterCriteria::Other, tr("Sonstige"),
         tr("Dienste, die Web-Sites empfehlen oder redaktionell bewerten, sowie "
            "Ankündigungsdienste für neue Web-Sites.")},
    };
    auto* layout = new QVBoxLayout(group);
    layout->setSpacing(2);
    // The explanations start where the captions start, not under the box.
    const int indent = style()->pixelMetric(QStyle::PM_IndicatorWidth) +
                       style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing);
    for (const auto& kind : kinds) {
        layout->addWidget(addBox(kind.box, kind.caption));
        auto* text = new QLabel(kind.explanation, group);
        // The explanation's name is the box's name plus a suffix, so each label can be found by
        // name next to its box.
        text->setObjectName(FilterSession::boxName(kind.box) + QStringLiteral("Hinweis"));
        text->setWordWrap(true);
        text->setContentsMargins(indent, 0, 0, 6);
        layout->addWidget(text);
    }
    return group;
}

QWidget* TFilterBox::buildCountryList()
{
    m_countries = new QListWidget(this);
    m_countries->setObjectName(FilterSession::countryListName());
    m_countries->setToolTip(
        tr("Klicken Sie auf eine Landesfahne, um das entsprechende Land auszuwählen"));
    // Columns filled top to bottom, as the codes run; a click on a name does nothing, only
    // the box ticks.
    m_countries->setFlow(QListView::TopToBottom);
    m_countries->setWrapping(true);
    m_countries->setMovement(QListView::Static);
    m_countries->setUniformItemSizes(true);
    m_countries->setSelectionMode(QAbstractItemView::NoSelection);
    m_countries->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_countries->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_countries->setIconSize(QSize(ItemHeight, ItemHeight));
    m_countries->setItemDelegate(new CrossedBoxDelegate(m_countries));

    // widest is the longest country name in the list's font; every grid cell is made wide enough
    // to hold it.
    int widest = 0;
    const QFontMetrics metrics = m_countries->fontMetrics();
    for (int code = 0; code < FilterCriteria::CountryCount; ++code) {
        const QString name = FilterCriteria::countryName(code);
        widest = std::max(widest, metrics.horizontalAdvance(name));
        // Items are added in code order, so an item's row number equals its country code;
        // onCountryChanged and showSession rely on this.
        auto* item = new QListWidgetItem(
            QIcon(QPixmap::fromImage(CatalogueTableModel::flagGlyph(code))), name, m_countries);
        // Items are enabled and checkable but not selectable, so a click can only change the tick.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    // The width is indicator + flag icon + widest name + 36 pixels of padding; with a 13-pixel
    // indicator and a 120-pixel name it is 13 + 30 + 120 + 36 = 199.
    const int column = style()->pixelMetric(QStyle::PM_IndicatorWidth) + ItemHeight + widest + 36;
    m_countries->setGridSize(QSize(column, ItemHeight));
    // Each item gets the grid's size as its size hint, which matches setUniformItemSizes.
    for (int code = 0; code < FilterCriteria::CountryCount; ++code)
        m_countries->item(code)->setSizeHint(QSize(column, ItemHeight));
    // The view starts a new column once an item would touch the viewport's last line, so
    // eight full rows need a little more than eight item heights.
    const int frame = 2 * m_countries->frameWidth();
    // The width fits exactly CountryColumns columns plus the frame on both sides. The height is
    // CountryRows rows plus 2 pixels and the frame, so the view wraps after the last row and needs
    // no scroll bar.
    m_countries->setFixedSize(CountryColumns * column + frame,
                              CountryRows * ItemHeight + 2 + frame);

    // The list lies on the window's colour whether it is on or off; off, its names are silver.
    QPalette palette = m_countries->palette();
    for (const QPalette::ColorGroup group :
         {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Base, palette.color(group, QPalette::Window));
    // CrossedBoxDelegate draws its cross in this same disabled Text colour.
    palette.setColor(QPalette::Disabled, QPalette::Text, Silver);
    m_countries->setPalette(palette);

    // itemChanged fires for any change to an item; showSession blocks it while it sets the ticks
    // itself.
    connect(m_countries, &QListWidget::itemChanged, this, &TFilterBox::onCountryChanged);
    return m_countries;
}

std::unique_ptr<TFilterBox> TFilterBox::preview(base::UiServices& ui, TDataModule1& data,
                                                FilterCriteria& criteria,
                                                const FilterSession::State& state,
                                                const QString& settingsFile, QWidget* parent)
{
    // Built like the modal box but with an empty site source. The given state then replaces the
    // restored ticks, and showSession redraws the window.
    auto box = std::make_unique<TFilterBox>(ui, data, criteria, settingsFile, parent);
    // Set before show, so the box opens without blocking other windows.
    box->setModal(false);
    box->m_session->applyState(state);
    box->showSession();
    box->show();
    return box;
}

bool TFilterBox::execute(base::UiServices& ui, TDataModule1& data, FilterCriteria& criteria,
                         const QString& settingsFile, QWidget* parent,
                         FilterSession::SiteSource siteSource)
{
    // applied is only set after exec returns, so it stays false if the lambda ends early; the box
    // is destroyed inside the lambda in every case.
    bool applied = false;
    ui.guarded([&] {
        TFilterBox box(ui, data, criteria, settingsFile, parent, std::move(siteSource));
        applied = box.exec() == QDialog::Accepted;
    });
    return applied;
}

// The session decides what the click means and may change other boxes too. showSession then
// redraws everything, also after a failure, so the boxes always match the session.
void TFilterBox::onBoxClicked(FilterCriteria::Criterion box, bool ticked)
{
    m_ui.guarded([&] { m_session->click(box, ticked); });
    showSession();
}

void TFilterBox::onCountryChanged(QListWidgetItem* item)
{
    // The row equals the country code, because the items were added in code order.
    const int code = m_countries->row(item);
    const bool ticked = item->checkState() == Qt::Checked;
    // Returns early when the tick already matches the session, because itemChanged also fires for
    // changes to other item data.
    if (m_session->isCountryTicked(code) == ticked)
        return;
    m_ui.guarded([&] { m_session->setCountryTicked(code, ticked); });
    showSession();
}

void TFilterBox::onOk()
{
    // The guarded call's result tells whether apply ran through; a failure still closes the box,
    // but as Rejected.
    const bool applied = m_ui.guarded([this] { m_session->apply(); });
    // A failed step closes the box as well: what was posted stays, and the caller recounts.
    done(applied ? Accepted : Rejected);
}

// Closing through onOk, accept or reject ends here, so the ticks are saved on each of these paths
// before the dialog ends.
void TFilterBox::done(int result)
{
    // Losing the ticks for the next opening is no reason to keep the user in the box.
    m_session->save();
    QDialog::done(result);
}

void TFilterBox::showSession()
{
    const FilterSession& session = *m_session;
    // Relies on addBox having set every entry of m_boxes; setChecked sends no clicked signal, so
    // nothing goes back to the session.
    for (int i = 0; i < FilterSession::BoxCount; ++i)
        m_boxes[size_t(i)]->setChecked(session.isTicked(FilterSession::boxes()[size_t(i)]));
    {
        // Blocked so that setting the date does not write it back into the session through
        // dateChanged.
        const QSignalBlocker quiet(m_picker);
        m_picker->setDate(session.pickerDate());
    }
    {
        // Blocked so that each tick set here does not reach onCountryChanged and the session
        // again.
        const QSignalBlocker quiet(m_countries);
        for (int code = 0; code < FilterCriteria::CountryCount; ++code)
            m_countries->item(code)->setCheckState(session.isCountryTicked(code) ? Qt::Checked
                                                                                 : Qt::Unchecked);
    }
    // When the session turns the list off, its names turn silver and any crosses turn silver with
    // them.
    m_countries->setEnabled(session.countriesEnabled());
    m_statusPanel->setText(session.statusText());
    m_countPanel->setText(session.countText());
}

void TFilterBox::centreOnScreen()
{
    // Prefers the parent's screen, so the box opens on the same screen as its parent. Without a
    // parent it uses the primary screen, and with no screen at all it leaves the position as it
    // is.
    const QScreen* screen = parentWidget() ? parentWidget()->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // Moves the window so that its centre lies on the centre of the screen's available area, which
    // leaves out task bars.
    if (screen)
        move(screen->availableGeometry().center() - rect().center());
}

} // namespace pelvaro::catalogue::ui
