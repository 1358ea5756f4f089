/*
 * A dialog with one line edit per keyword slot, laid out in columns of five numbered rows. The
 * caller fills it with setKeywords, runs it, and reads the texts back by index with keywords after
 * acceptance; the dialog itself neither checks nor changes the texts. Help goes to
 * KeywordEditor::HelpContext through UiServices.
 */
#include "site/ui/KeywordsDialog.h"

#include "base/UiServices.h"
#include "base/ui/DialogButtons.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace pelvaro::site::ui {

namespace {
// Field index i goes to row i % 5 of column i / 5; for example, index 6 lands in row 1 of column
// 1, which is grid columns 2 and 3.
constexpr int rowsPerColumn = 5;
}

KeywordsDialog::KeywordsDialog(base::UiServices& ui, QWidget* parent) : QDialog(parent), m_ui(ui)
{
    setObjectName(QStringLiteral("TKeywordsDlg"));
    setWindowTitle(tr("Schlüsselwörter"));

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    for (int i = 0; i < KeywordEditor::FieldCount; ++i) {
        auto* field = new QLineEdit(this);
        field->setObjectName(fieldName(i));
        field->setMinimumWidth(150);
        auto* label = new QLabel(QString::number(i + 1) + QLatin1Char('.'), this);
        label->setBuddy(field);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        const int column = i / rowsPerColumn;
        grid->addWidget(label, i % rowsPerColumn, column * 2);
        grid->addWidget(field, i % rowsPerColumn, column * 2 + 1);
        m_fields[size_t(i)] = field;
    }
    // Every label column after the first gets a minimum width of 24 so the columns stand apart;
    // the loop counts only whole columns of five.
    for (int column = 1; column < KeywordEditor::FieldCount / rowsPerColumn; ++column)
        grid->setColumnMinimumWidth(column * 2, 24);

    const base::ui::DialogButtons buttons(this);
    connect(buttons.ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(buttons.help, &QPushButton::clicked, this,
            [this] { m_ui.ShowHelp(KeywordEditor::HelpContext); });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addSpacing(6);
    layout->addLayout(buttons.row);
    // The dialog takes the size of its layout and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Object names: the first three fields are "Key1".."Key3" and the rest lower case, so index 3
// gives "key4".
QString KeywordsDialog::fieldName(int index)
{
    return (index < 3 ? QStringLiteral("Key%1") : QStringLiteral("key%1")).arg(index + 1);
}

void KeywordsDialog::setKeywords(const KeywordEditor::Keywords& keywords)
{
    // Copies by position; slot i of keywords goes to field i.
    for (size_t i = 0; i < m_fields.size(); ++i)
        m_fields[i]->setText(keywords[i]);
}

KeywordEditor::Keywords KeywordsDialog::keywords() const
{
    KeywordEditor::Keywords texts;
    for (size_t i = 0; i < m_fields.size(); ++i)
        texts[i] = m_fields[i]->text();
    return texts;
}

} // namespace pelvaro::site::ui
