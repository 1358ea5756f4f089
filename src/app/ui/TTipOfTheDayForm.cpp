/*
 * Shows a modal "Tip des Tages" dialog: TTipDesTages::Execute loads the tips file, runs the form
 * with the caller's show-on-startup flag and writes the check box's state back into that flag. The
 * form shows the tip source's current tip, and "Nächster Tip" advances it and shows the new one.
 * Only OK closes the form: it first calls the tips' finish, then sets m_closing, while Escape, the
 * window's close request and reject are held back until then. showForPicture makes a shown,
 * non-modal form from a plain list of tips.
 */
#include "app/ui/TTipOfTheDayForm.h"

#include "base/UiServices.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <optional>

namespace pelvaro::app::ui {

namespace {

// The light bulb beside the tip, drawn here so the program carries no foreign picture.
class LightBulb : public QWidget
{
public:
    // The coordinates in paintEvent are laid out for exactly this 48 by 64 area.
    explicit LightBulb(QWidget* parent) : QWidget(parent) { setFixedSize(48, 64); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF centre(24, 22);
        // The focal point sits 6 pixels up and left of the centre, so the brightest spot lies
        // off-centre like a highlight on glass.
        QRadialGradient glow(centre, 20, centre - QPointF(6, 6));
        glow.setColorAt(0.0, QColor(0xff, 0xfb, 0xd6));
        glow.setColorAt(1.0, QColor(0xf5, 0xc5, 0x18));
        p.setPen(QPen(QColor(0x8a, 0x6d, 0x0b), 1.5));
        p.setBrush(glow);
        QPainterPath bulb;
        bulb.addEllipse(centre, 17, 17);
        QPainterPath neck;
        neck.moveTo(15, 34);
        neck.lineTo(18, 44);
        neck.lineTo(30, 44);
        neck.lineTo(33, 34);
        neck.closeSubpath();
        // The glass and the neck are united first, so a single outline is drawn with no seam where
        // they meet.
        p.drawPath(bulb.united(neck));
        // The filament.
        p.setPen(QPen(QColor(0xb0, 0x5a, 0x00), 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({QPointF(19, 40), QPointF(20, 26), QPointF(22.5, 30),
                                  QPointF(25.5, 26), QPointF(28, 30), QPointF(29, 40)}));
        // The screw base.
        p.setPen(QPen(QColor(0x55, 0x55, 0x55), 1));
        p.setBrush(QColor(0xb8, 0xb8, 0xb8));
        // Three rings of the screw base at y 45, 50 and 55, each 4.5 high with a 0.5 gap between
        // them; the dark contact below them starts at y 60.
        for (int i = 0; i < 3; ++i)
            p.drawRoundedRect(QRectF(17.5, 45 + i * 5, 13, 4.5), 1.5, 1.5);
        p.setBrush(QColor(0x44, 0x44, 0x44));
        p.drawEllipse(QRectF(21, 60, 6, 3.5));
    }
};

} // namespace

// CustomizeWindowHint together with only WindowTitleHint asks for a title bar without the usual
// system buttons.
TTipOfTheDayForm::TTipOfTheDayForm(base::UiServices& ui, TipsFile tips, bool showOnStartup,
                                   QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_ui(ui),
      m_tips(std::move(tips)), m_tip(new QLabel(this)), m_showOnStartup(new QCheckBox(this))
{
    setObjectName(QStringLiteral("TTipOfTheDayForm"));
    setWindowTitle(tr("Tip des Tages"));
    setModal(true);

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel"));
    panel->setAutoFillBackground(true);
    QPalette white = panel->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    panel->setPalette(white);
    auto* heading = new QLabel(tr("Wußten Sie schon ..."), panel);
    heading->setObjectName(QStringLiteral("Heading"));
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.4);
    heading->setFont(headingFont);
    // m_tip is created with the dialog as its parent and then moved onto the white panel, so it is
    // drawn on the panel's white background.
    m_tip->setParent(panel);
    m_tip->setObjectName(QStringLiteral("Tip"));
    m_tip->setWordWrap(true);
    m_tip->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_tip->setMinimumSize(320, 110);
    auto* text = new QVBoxLayout;
    text->addWidget(heading);
    text->addWidget(m_tip, 1);
    auto* panelLayout = new QHBoxLayout(panel);
    panelLayout->setContentsMargins(14, 14, 14, 14);
    panelLayout->setSpacing(14);
    panelLayout->addWidget(new LightBulb(panel), 0, Qt::AlignTop);
    panelLayout->addLayout(text, 1);

    m_showOnStartup->setObjectName(QStringLiteral("ShowOnStartup"));
    m_showOnStartup->setText(tr("Tips beim nächsten Programmstart zeigen"));
    m_showOnStartup->setChecked(showOnStartup);
    auto* ok = new QPushButton(tr("&OK"), this);
    ok->setObjectName(QStringLiteral("OkButton"));
    // OK is the default button and "Nächster Tip" is not an auto-default button, so Enter always
    // means OK, even while the other button has focus.
    ok->setDefault(true);
    auto* next = new QPushButton(tr("&Nächster Tip"), this);
    next->setObjectName(QStringLiteral("NextButton"));
    next->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &TTipOfTheDayForm::okClicked);
    connect(next, &QPushButton::clicked, this, &TTipOfTheDayForm::nextTip);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_showOnStartup);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(next);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel, 1);
    layout->addLayout(buttons);

    // The first tip is set before adjustSize, so the dialog is sized to its text; it is then
    // centred on the primary screen's free area, and stays where it is when there is no screen.
    showCurrent();
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

bool TTipOfTheDayForm::showOnStartup() const
{
    return m_showOnStartup->isChecked();
}

std::unique_ptr<TTipOfTheDayForm> TTipOfTheDayForm::showForPicture(base::UiServices& ui,
                                                                   const QStringList& tips)
{
    auto form = std::make_unique<TTipOfTheDayForm>(ui, TipsFile::fromTips(tips), true);
    // Non-modal, so the caller keeps running while the form is shown; the caller owns the form
    // through the returned pointer.
    form->setModal(false);
    form->show();
    return form;
}

void TTipOfTheDayForm::showCurrent()
{
    m_tip->setText(m_tips.current());
}

void TTipOfTheDayForm::nextTip()
{
    m_tips.next();
    showCurrent();
}

void TTipOfTheDayForm::okClicked()
{
    // The window closes also when the file cannot be written: the user has read the tip,
    // and the failure has been reported.
    m_ui.guarded([this] { m_tips.finish(); });
    // The flag lets later close and reject requests pass once OK has been handled.
    m_closing = true;
    accept();
}

void TTipOfTheDayForm::keyPressEvent(QKeyEvent* event)
{
    // Escape is consumed here, so it never reaches QDialog's default handling, which would reject
    // the dialog.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TTipOfTheDayForm::closeEvent(QCloseEvent* event)
{
    // Close requests from the window system are ignored until OK has been clicked.
    if (!m_closing)
        event->ignore();
}

void TTipOfTheDayForm::reject()
{
    // Only OK closes the window: every opening must rotate the file.
    if (m_closing)
        QDialog::reject();
}

void TTipDesTages::Execute(base::UiServices& ui, bool& showTips, QWidget* parent) const
{
    std::optional<TipsFile> tips;
    // When loading fails, guarded returns false and no dialog is shown; otherwise the code relies
    // on tips having been filled.
    if (!ui.guarded([&] { tips = TipsFile::load(m_tipsFile); }))
        return;
    TTipOfTheDayForm form(ui, std::move(*tips), showTips, parent);
    form.exec();
    // The check box's state is handed back even when the user left it unchanged.
    showTips = form.showOnStartup();
}

} // namespace pelvaro::app::ui
