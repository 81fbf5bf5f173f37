#pragma once
// What the editing controls share: the three buttons "Новый" (green), "Редактирование" (blue)
// and "Удаление" (red), and the question asked before a deletion.

#include <QString>

class QHBoxLayout;
class QPushButton;
class QWidget;

namespace controls {

// Creates the buttons (objects "Button1" to "Button3") in a row for the caller's layout.
QHBoxLayout* makeEditButtons(QWidget* parent, QPushButton* (&buttons)[3]);

// "Вы действительно хотите удалить запись?" with Yes and No; true for Yes.
bool confirmDeletion(QWidget* parent);

} // namespace controls
