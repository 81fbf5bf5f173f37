/*
 * A row of three buttons that drives one bound table through append, edit, post, cancel and
 * delete. The first two buttons switch their captions between browsing ("Новый", "Редактирование")
 * and editing ("Сохранить", "Отменить"). The notifications for a view rebuild, a cancelled edit
 * and an acknowledged write bring back the browsing look. The group stays disabled until a table
 * is bound and becomes disabled again when that table is destroyed.
 */
#include "button_group.h"

#include "edit_buttons.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace controls {

TGFButtonGroup::TGFButtonGroup(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(makeEditButtons(this, m_buttons));
    connect(m_buttons[0], &QPushButton::clicked, this, &TGFButtonGroup::firstButton);
    connect(m_buttons[1], &QPushButton::clicked, this, &TGFButtonGroup::secondButton);
    connect(m_buttons[2], &QPushButton::clicked, this, &TGFButtonGroup::thirdButton);
    confirmDelete = [this] { return confirmDeletion(this); };
    setEnabled(false);
}

void TGFButtonGroup::bind(records::TGFBaseC* table)
{
    m_binding.bind(table);
    setEnabled(table != nullptr);
    if (table)
        browsing(*table);
}

void TGFButtonGroup::tableDestroyed(records::TGFBaseC&)
{
    setEnabled(false);
}

// Normal captions; Edit and Delete while the view holds a record.
void TGFButtonGroup::browsing(const records::TGFBaseC& table)
{
    // While the table edits, a view rebuild keeps the Save and Cancel captions.
    if (table.Editing())
        return;
    m_buttons[0]->setText(QStringLiteral("Новый"));
    m_buttons[1]->setText(QStringLiteral("Редактирование"));
    m_buttons[0]->setEnabled(true);
    // Edit and Delete need a record; a Count() of 0 disables both.
    m_buttons[1]->setEnabled(table.Count() > 0);
    m_buttons[2]->setEnabled(table.Count() > 0);
}

void TGFButtonGroup::editingLook()
{
    m_buttons[0]->setText(QStringLiteral("Сохранить"));
    m_buttons[1]->setText(QStringLiteral("Отменить"));
    m_buttons[1]->setEnabled(true);
    m_buttons[2]->setEnabled(false);
}

void TGFButtonGroup::firstButton()
{
    records::TGFBaseC* table = m_binding.table();
    if (!table)
        return;
    if (table->Editing()) {
        table->Post(); // the captions come back when the server acknowledges the write
        return;
    }
    // The captions switch to Save and Cancel before the append starts.
    editingLook();
    table->Append();
}

void TGFButtonGroup::secondButton()
{
    records::TGFBaseC* table = m_binding.table();
    if (!table)
        return;
    if (table->Editing()) {
        table->Cancel();
        browsing(*table);
        return;
    }
    // Edit() may refuse; the captions change only when it returns true.
    if (table->Edit())
        editingLook();
}

void TGFButtonGroup::thirdButton()
{
    records::TGFBaseC* table = m_binding.table();
    // Deletion happens only outside an edit and only after a yes; an unset confirmDelete means
    // nothing is deleted.
    if (table && !table->Editing() && confirmDelete && confirmDelete())
        table->DeleteCurrent();
}

} // namespace controls
