/*
 * Builds the "Gehe zu" box with two rich-text link labels, the home page at index 0 and the
 * submission page at index 1, and shows CatalogueLists link data in them. showLink stores each
 * address on its label as a property. Both a click and activate read that property and open it
 * through CatalogueLists::openLink inside UiServices::guarded.
 */
#include "catalogue/ui/LinkBar.h"

#include "base/UiServices.h"

#include <QHBoxLayout>
#include <QLabel>

namespace pelvaro::catalogue::ui {

LinkBar::LinkBar(base::UiServices& ui, int pair, QWidget* parent)
    : QGroupBox(tr("Gehe zu"), parent), m_ui(ui)
{
    setObjectName(QStringLiteral("LinkBar%1").arg(pair));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 2, 8, 2);
    // false builds the home-page link and true the submission link, filling m_links[0] and
    // m_links[1] in that order.
    for (bool submission : {false, true}) {
        auto* link = new QLabel(this);
        link->setObjectName((submission ? QStringLiteral("ManuellURLHyperlink%1")
                                        : QStringLiteral("URLHyperlink%1"))
                                .arg(pair));
        link->setToolTip(tr("Hier klicken, um Browser zu starten"));
        link->setTextFormat(Qt::RichText);
        link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        connect(link, &QLabel::linkActivated, this, [this, submission] { activate(submission); });
        layout->addWidget(link, 1);
        m_links[submission ? 1 : 0] = link;
    }
    // The bar starts with the links CatalogueLists gives for a bar with no service yet.
    show(CatalogueLists::initialLinkBar());
}

void LinkBar::show(const CatalogueLists::LinkBar& links)
{
    showLink(m_links[0], links.homePage);
    showLink(m_links[1], links.submissionPage);
}

void LinkBar::activate(bool submissionPage)
{
    QLabel* link = m_links[submissionPage ? 1 : 0];
    // A disabled label holds no anchor, so this makes a programmatic activation behave as a click
    // would.
    if (!link->isEnabled())
        return;
    const QString address = link->property("address").toString();
    m_ui.guarded([this, &address] { CatalogueLists::openLink(m_ui, address); });
}

void LinkBar::showLink(QLabel* label, const CatalogueLists::Link& link)
{
    label->setProperty("address", link.address);
    // A disabled link shows only its escaped caption, with no anchor to click.
    label->setText(link.enabled
                       ? QStringLiteral("<a href=\"%1\">%2</a>")
                             .arg(link.address.toHtmlEscaped(), link.caption.toHtmlEscaped())
                       : link.caption.toHtmlEscaped());
    label->setEnabled(link.enabled);
}

} // namespace pelvaro::catalogue::ui
