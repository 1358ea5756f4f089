/*
 * Lays out a row of rich-text link labels, one for each caption and address pair, each followed by
 * a stretch that spreads the links across the panel. Activating a link passes its URL to
 * UiServices::openInBrowser. The addresses come from static functions, so other code can read the
 * same addresses without a panel.
 */
#include "app/ui/ProgramLinksPanel.h"

#include "app/AboutInfo.h"
#include "base/UiServices.h"
#include "catalogue/EngineDetails.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QUrl>

#include <utility>

namespace pelvaro::app::ui {

ProgramLinksPanel::ProgramLinksPanel(base::UiServices& ui, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("BottomPanel"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 2);
    const std::pair<QString, QString> links[] = {
        {tr("Zur Web-Site von Pelvaro!"), productSiteAddress()},
        {tr("Zum Diskussions- und Support-Forum"), forumAddress()},
        {tr("Zur Web-Site von Trevanix"), makerSiteAddress()},
    };
    int n = 0;
    for (const auto& [caption, address] : links) {
        auto* link = new QLabel(
            QStringLiteral("<a href=\"%1\">%2</a>").arg(address, caption.toHtmlEscaped()), this);
        // The pre-increment numbers the labels from one: BottomLink1, BottomLink2, BottomLink3.
        link->setObjectName(QStringLiteral("BottomLink%1").arg(++n));
        link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        connect(link, &QLabel::linkActivated, this,
                [&ui](const QString& url) { ui.openInBrowser(QUrl(url)); });
        layout->addWidget(link);
        // A stretch after each link, the last one included, leaves equal free space to the right
        // of each link.
        layout->addStretch(1);
    }
}

QString ProgramLinksPanel::productSiteAddress()
{
    return catalogue::EngineDetails::productHomePage();
}

QString ProgramLinksPanel::forumAddress()
{
    return AboutInfo::forumAddress();
}

QString ProgramLinksPanel::makerSiteAddress()
{
    return QStringLiteral("http://www.trevanix.example/");
}

} // namespace pelvaro::app::ui
