#pragma once

#include <QCoreApplication>

class QDialog;
class QHBoxLayout;
class QPushButton;

namespace pelvaro::base::ui {

// The row of OK, Abbrechen and Hilfe at the foot of a dialog, right-aligned, named as every
// window of the program names them (OkButton, CancelButton, HelpButton). OK is the default
// button; Cancel goes to reject(). The caller connects OK and Hilfe.
struct DialogButtons
{
    Q_DECLARE_TR_FUNCTIONS(DialogButtons)

public:
    explicit DialogButtons(QDialog* dialog);

    QPushButton* ok;
    QPushButton* cancel;
    QPushButton* help;
    QHBoxLayout* row;
};

} // namespace pelvaro::base::ui
