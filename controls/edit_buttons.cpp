/*
 * Builds the three-button row shared by the editors, and the yes/no question asked before a
 * deletion. The buttons are parented to the caller's widget. The returned layout has no parent
 * until the caller adds it to its own layout.
 */
#include "edit_buttons.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>

namespace controls {

QHBoxLayout* makeEditButtons(QWidget* parent, QPushButton* (&buttons)[3])
{
    auto* row = new QHBoxLayout;
    const char* captions[] = {"Новый", "Редактирование", "Удаление"};
    const char* colours[] = {"color: green;", "color: blue;", "color: red;"};
    for (int i = 0; i < 3; ++i) {
        buttons[i] = new QPushButton(QString::fromUtf8(captions[i]), parent);
        // The object names run Button1 to Button3, taken from i + 1.
        buttons[i]->setObjectName(QStringLiteral("Button%1").arg(i + 1));
        buttons[i]->setStyleSheet(colours[i]);
        row->addWidget(buttons[i]);
    }
    return row;
}

bool confirmDeletion(QWidget* parent)
{
    // The title comes from the parent's top-level window. Only Yes returns true; any other answer
    // counts as no.
    return QMessageBox::question(parent, parent->window()->windowTitle(),
                                 QStringLiteral("Вы действительно хотите удалить запись?"),
                                 QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes;
}

} // namespace controls
