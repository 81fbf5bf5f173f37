/*
 * Edits a directory file held in memory. loadFile replaces the list only when the file loads and
 * its name matches the editor's field name. There are three modes: Browsing shows the selected
 * entry read-only, while Adding and Editing lock the grid and open the edit line. In those two
 * modes the first button saves and the second cancels. A successful add, rename or remove calls
 * send, which redraws the grid and passes the whole directory's change block to the host through
 * OnNetDataSend.
 */
#include "directory_editor.h"

#include "client/qt/qtext.h"
#include "edit_buttons.h"

#include <QHBoxLayout>

#include <algorithm>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace controls {

TGFAdvEditSpr8::TGFAdvEditSpr8(QWidget* parent) : QWidget(parent)
{
    setObjectName("GFAdvEditSpr81");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    m_grid = new QListWidget(this);
    m_grid->setObjectName("Grid");
    layout->addWidget(m_grid, 1);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName("EditLine");
    m_edit->setReadOnly(true);
    layout->addWidget(m_edit);
    auto* buttons = makeEditButtons(this, m_buttons);
    layout->addLayout(buttons);
    connect(m_buttons[0], &QPushButton::clicked, this, &TGFAdvEditSpr8::firstButton);
    connect(m_buttons[1], &QPushButton::clicked, this, &TGFAdvEditSpr8::secondButton);
    connect(m_buttons[2], &QPushButton::clicked, this, &TGFAdvEditSpr8::thirdButton);
    // The edit line follows the selection only while browsing, so a row change cannot overwrite
    // text being typed.
    connect(m_grid, &QListWidget::currentRowChanged, this, [this](int row) {
        if (m_mode == Mode::Browsing)
            m_edit->setText(row >= 0 ? m_grid->item(row)->text() : QString());
    });
    confirmDelete = [this] { return confirmDeletion(this); };
    setMode(Mode::Browsing);
}

QPushButton* TGFAdvEditSpr8::button(int index) const
{
    return index >= 0 && index < 3 ? m_buttons[index] : nullptr;
}

bool TGFAdvEditSpr8::loadFile(std::string_view file)
{
    client::DirectoryList incoming;
    // A file that fails to load, or one named for another directory, leaves the list and the mode
    // as they were.
    if (!incoming.load(file) || incoming.name() != m_fieldName)
        return false;
    m_list = std::move(incoming);
    showList();
    setMode(Mode::Browsing);
    return true;
}

void TGFAdvEditSpr8::showList()
{
    // The old row is kept by index and clamped to the new count. For example, row 5 with 3 items
    // becomes row 2, and row -1 (nothing selected) becomes row 0.
    const int row = m_grid->currentRow();
    m_grid->clear();
    for (const client::DirectoryItem& item : m_list.items())
        m_grid->addItem(client::toQt(item.text));
    if (m_grid->count() > 0)
        m_grid->setCurrentRow(std::clamp(row, 0, m_grid->count() - 1));
}

void TGFAdvEditSpr8::setMode(Mode mode)
{
    m_mode = mode;
    const bool browsing = mode == Mode::Browsing;
    m_buttons[0]->setText(browsing ? QStringLiteral("Новый") : QStringLiteral("Сохранить"));
    m_buttons[1]->setText(browsing ? QStringLiteral("Редактирование") : QStringLiteral("Отменить"));
    const bool hasEntry = m_grid->currentRow() >= 0;
    // Cancel is always enabled while adding or editing; Edit and Delete need a selected row, and
    // Delete works only while browsing.
    m_buttons[1]->setEnabled(!browsing || hasEntry);
    m_buttons[2]->setEnabled(browsing && hasEntry);
    m_grid->setEnabled(browsing);
    m_edit->setReadOnly(browsing);
    if (browsing)
        m_edit->setText(hasEntry ? m_grid->currentItem()->text() : QString());
}

void TGFAdvEditSpr8::firstButton()
{
    if (m_mode == Mode::Browsing) {
        setMode(Mode::Adding);
        m_edit->clear();
        m_edit->setFocus();
        return;
    }
    const std::string text = client::fromQt(m_edit->text().trimmed());
    // A blank text after trimming saves nothing. Only a true result from add or rename counts as a
    // change and leads to send.
    const bool changed = !text.empty()
        && (m_mode == Mode::Adding ? m_list.add(text) : m_list.rename(m_grid->currentRow(), text));
    // The editor returns to browsing whether or not anything changed.
    setMode(Mode::Browsing);
    if (changed)
        send();
}

void TGFAdvEditSpr8::secondButton()
{
    if (m_mode != Mode::Browsing) {
        setMode(Mode::Browsing); // cancel
        return;
    }
    if (m_grid->currentRow() < 0)
        return;
    setMode(Mode::Editing);
    m_edit->setFocus();
    m_edit->selectAll();
}

void TGFAdvEditSpr8::thirdButton()
{
    const int row = m_grid->currentRow();
    // The operator is asked only after the mode and row checks pass.
    if (m_mode != Mode::Browsing || row < 0 || !(confirmDelete && confirmDelete()))
        return;
    if (m_list.remove(row))
        send();
}

void TGFAdvEditSpr8::send()
{
    // The list on screen shows the change at once; the server's copy comes back with its polls.
    showList();
    // Called after every change, so the mode and buttons match the redrawn grid.
    setMode(Mode::Browsing);
    if (OnNetDataSend)
        OnNetDataSend(*this, m_list.changeBlock());
}

} // namespace controls
