/*
 * Creates the OK, Abbrechen and Hilfe buttons as children of the dialog and puts them
 * right-aligned in a new row layout, which the caller still has to add to the dialog's layout.
 */
#include "base/ui/DialogButtons.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

namespace pelvaro::base::ui {

DialogButtons::DialogButtons(QDialog* dialog)
    : ok(new QPushButton(tr("&OK"), dialog)), cancel(new QPushButton(tr("&Abbrechen"), dialog)),
      help(new QPushButton(tr("&Hilfe"), dialog)), row(new QHBoxLayout)
{
    ok->setObjectName(QStringLiteral("OkButton"));
    ok->setDefault(true);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    help->setObjectName(QStringLiteral("HelpButton"));
    // With auto-default off, Hilfe does not take over Enter when it has focus, so Enter keeps
    // going to OK.
    help->setAutoDefault(false);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    row->addWidget(help);
}

} // namespace pelvaro::base::ui
