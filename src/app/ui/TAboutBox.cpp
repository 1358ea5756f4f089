/*
 * Builds the about dialog from a painted emblem, a version line, the maker text, three links and
 * an OK button. Each link opens its address through UiServices. An event filter on every child
 * sends each key press through handleKey first, so Ctrl+F1, Ctrl+F2 and F1 work whichever control
 * has the focus. The version line sits over a fixed-height row of the layout and is placed by hand
 * again on every show and resize. ShowAbout runs the box modally, and showForPicture returns a box
 * that is already shown and owned by the caller.
 */
#include "app/ui/TAboutBox.h"

#include "app/AboutInfo.h"
#include "app/ui/SplashWindow.h"
#include "base/AppInfo.h"
#include "base/UiServices.h"
#include "submit/SubmissionScheduler.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

namespace pelvaro::app::ui {

namespace {

// Painted rather than shown as a label's pixmap: it stays sharp at any scale.
class Emblem : public QWidget
{
public:
    // Sized a little smaller than the picture's 420×240.
    explicit Emblem(QWidget* parent) : QWidget(parent) { setFixedSize(400, 229); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The painter is scaled from the picture's size to the widget's, by 400/420 across and
        // 229/240 down.
        p.scale(width() / 420.0, height() / 240.0);
        SplashWindow::paintPicture(p, QSize(420, 240));
    }
};

QLabel* link(const QString& caption, const QString& address, const char* name, QWidget* parent)
{
    // Caption and address are HTML-escaped, so a '&' or '<' in them shows as text and does not
    // break the anchor.
    auto* label = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>")
                                 .arg(address.toHtmlEscaped(), caption.toHtmlEscaped()),
                             parent);
    // The "Link" prefix of the name decides, in the loop further down, whether the label opens its
    // address.
    label->setObjectName(QLatin1String(name));
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

} // namespace

TAboutBox::TAboutBox(base::UiServices& ui, const QString& catalogueVersion, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_ui(ui),
      m_versions(new QLabel(this)), m_versionRow(new QWidget(this))
{
    setObjectName(QStringLiteral("TAboutBox"));
    setWindowTitle(tr("Info"));
    setProperty("helpContext", AboutInfo::HelpContext);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    setPalette(white);
    setFixedWidth(440);

    // The start picture, so the box and the start of the program look alike.
    auto* picture = new Emblem(this);
    picture->setObjectName(QStringLiteral("Image1"));

    // Placed by hand: its left edge follows the box's own centring rule.
    m_versions->setObjectName(QStringLiteral("LabelVersionen"));
    m_versions->setText(AboutInfo::versionLine(catalogueVersion));
    m_versions->adjustSize();
    // The row is 4 pixels taller than the label, and placeVersionLine puts the label 2 pixels
    // below the row's top, leaving 2 pixels above and below.
    m_versionRow->setFixedHeight(m_versions->sizeHint().height() + 4);

    auto* maker = new QLabel(AboutInfo::makerText(), this);
    maker->setObjectName(QStringLiteral("MakerLabel"));
    maker->setAlignment(Qt::AlignHCenter);
    auto* ok = new QPushButton(tr("&OK"), this);
    ok->setObjectName(QStringLiteral("OkButton"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 14);
    layout->addWidget(picture);
    layout->addWidget(m_versionRow);
    layout->addWidget(maker);
    layout->addWidget(
        link(tr("Zur Web-Site von Trevanix"), AboutInfo::webSiteAddress(), "LinkWebSite", this));
    layout->addWidget(link(tr("Zum Forum"), AboutInfo::forumAddress(), "LinkForum", this));
    layout->addWidget(
        link(tr("E-Mail an den Support"), AboutInfo::supportMailAddress(), "LinkSupport", this));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    // Any label whose object name starts with "Link" gets this connection.
    for (QLabel* label : findChildren<QLabel*>()) {
        if (label->objectName().startsWith(QLatin1String("Link")))
            connect(label, &QLabel::linkActivated, this,
                    [this](const QString& address) { m_ui.openInBrowser(QUrl(address)); });
    }

    // Like a key preview: the box sees every key before the control that has the focus.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);

    adjustSize();
    // Centres the box on the primary screen's free area; without a screen it stays where it is.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // Placed once here and again in showEvent and resizeEvent, because the row's position changes
    // when the layout is applied.
    placeVersionLine();
}

void TAboutBox::placeVersionLine()
{
    // The layout reserves the line's row; across it the line follows its own centring rule.
    const int top = m_versionRow->y() + 2;
    m_versions->adjustSize();
    m_versions->move(AboutInfo::centredLeft(width(), m_versions->width()), top);
    m_versions->raise();
}

bool TAboutBox::handleKey(const QKeyEvent& key)
{
    // Only Ctrl, Alt and Shift are compared, so Ctrl+Shift+F1 matches none of the cases below.
    const Qt::KeyboardModifiers modifiers =
        key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    if (key.key() == Qt::Key_F1 && modifiers == Qt::ControlModifier) {
        // Ctrl+F1 changes the scheduler's default referring page for the whole program, not just
        // for this box.
        submit::SubmissionScheduler::setDefaultReferringPage(AboutInfo::alternativeReferringPage());
        return true;
    }
    if (key.key() == Qt::Key_F2 && modifiers == Qt::ControlModifier) {
        m_ui.showMessage(base::MessageKind::Information, base::AppInfo::title(),
                         AboutInfo::buildLabel(), base::MessageButtons::Ok);
        return true;
    }
    if (key.key() == Qt::Key_F1 && modifiers == Qt::NoModifier) {
        m_ui.ShowHelp(AboutInfo::HelpContext);
        return true;
    }
    return false;
}

bool TAboutBox::eventFilter(QObject* watched, QEvent* event)
{
    // A key that handleKey uses is consumed, so the focused control never sees it.
    if (event->type() == QEvent::KeyPress && handleKey(static_cast<QKeyEvent&>(*event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

// Handles keys that reach the dialog itself, which does not filter its own events.
void TAboutBox::keyPressEvent(QKeyEvent* event)
{
    if (!handleKey(*event))
        QDialog::keyPressEvent(event);
}

void TAboutBox::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    placeVersionLine();
}

void TAboutBox::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    placeVersionLine();
}

void TAboutBox::ShowAbout(base::UiServices& ui, const QString& catalogueVersion, QWidget* parent)
{
    // Runs modally on the stack; the box is destroyed when exec returns.
    TAboutBox box(ui, catalogueVersion, parent);
    box.exec();
}

std::unique_ptr<TAboutBox> TAboutBox::showForPicture(base::UiServices& ui,
                                                     const QString& catalogueVersion)
{
    // Created without a parent, so the caller's pointer alone decides how long the box lives.
    auto box = std::make_unique<TAboutBox>(ui, catalogueVersion);
    box->show();
    return box;
}

} // namespace pelvaro::app::ui
