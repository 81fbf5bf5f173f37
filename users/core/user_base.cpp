/*
 * Turns the users, levels and controlled-users tables held by Administration into grid rows and
 * cell texts. The user and level selections are kept as record keys, so they can be found again
 * after a reload. Users are shown in m_userOrder, a copy of the table view sorted by name. Levels
 * keep the view's own order, and modules follow the order of Administration's list. refreshTick
 * clears each table's refresh flag, rebuilds the order, finds the selections again and reports
 * which grids must be redrawn. Edits to passwords, rights blocks and control marks go through the
 * table's Edit and Post, and a thrown std::exception leads to Cancel.
 */
#include "user_base.h"

#include "password.h"
#include "rights.h"

#include "records/cp1251.h"
#include "records/field_errors.h"
#include "records/fieldtypes.h"

#include <algorithm>

namespace users {
namespace {

// Text of a rights cell whose module or action is allowed; a right that is not allowed shows an
// empty string.
constexpr const char* Ok = "Ok";

// Key value of a storage record, or 0 when the table has no key field. In that case recordOfKey
// finds nothing, so a selection made on such a table is dropped.
int32_t keyOf(records::TGFBaseC& table, int record)
{
    const records::FieldGFB* key = table.FindField(records::FieldName_Key);
    return key ? static_cast<int32_t>(key->IntegerAt(record)) : 0;
}

// The 1-based view position of a storage record; none when it is not in the view.
std::optional<int> positionOf(const records::TGFBaseC& table, int record)
{
    const auto& view = table.View();
    const auto found = std::find(view.begin(), view.end(), record);
    if (found == view.end())
        return std::nullopt;
    // Worked example: for a view {7, 3, 9}, record 9 sits at index 2 and so at position 3.
    return static_cast<int>(found - view.begin()) + 1;
}

// Scans the view in order, so only records that are in the view count, and the first match wins
// when keys repeat.
std::optional<int> recordOfKey(records::TGFBaseC& table, int32_t key)
{
    const records::FieldGFB* field = table.FindField(records::FieldName_Key);
    if (!field)
        return std::nullopt;
    for (int32_t record : table.View()) {
        if (field->IntegerAt(record) == key)
            return record;
    }
    return std::nullopt;
}

// A missing field gives an empty string, the same result as an empty value.
std::string textOf(const records::TGFBaseC& table, std::string_view field, int record)
{
    const records::FieldGFB* f = table.FindField(field);
    return f ? f->TextAt(record) : std::string();
}

} // namespace

// Converted on each call because the tables and the cells use Windows-1251.
std::string UserBase::updateServerText()
{
    return records::cp1251::fromUtf8("Обновите Сервер");
}

std::string UserBase::hiddenPasswordText()
{
    return records::cp1251::fromUtf8("••••");
}

UserBase::UserBase(Administration& administration) : m_admin(administration) {}

int UserBase::levelRows() const
{
    const records::TGFBaseC* t = levels();
    // One title row plus at least one data row, even with no levels table: 0 levels give 2 rows
    // and 5 levels give 6. moduleRows counts the same way.
    return std::max(t ? t->Count() : 0, 1) + 1;
}

int UserBase::moduleRows() const
{
    return std::max(static_cast<int>(m_admin.modules().size()), 1) + 1;
}

// ---- users --------------------------------------------------------------------------------

void UserBase::rebuildUserOrder()
{
    // Cleared first, so that a missing users table leaves the grid with no data rows.
    m_userOrder.clear();
    records::TGFBaseC* t = users();
    if (!t)
        return;
    // Starts from the table's current view. Without a name field, the view order is kept as it is.
    m_userOrder = t->View();
    const records::FieldGFB* name = t->FindField("name");
    if (!name)
        return;
    // stable_sort keeps the view order among names that compare equal without regard to case.
    std::stable_sort(m_userOrder.begin(), m_userOrder.end(), [name](int32_t a, int32_t b) {
        return records::cp1251::compareNoCase(name->TextViewAt(a), name->TextViewAt(b)) < 0;
    });
}

std::optional<int> UserBase::userRecordAt(int row) const
{
    // Row 1 is m_userOrder[0]. Row 0 (the title) and rows past the end give nothing.
    if (row < 1 || row > static_cast<int>(m_userOrder.size()))
        return std::nullopt;
    return m_userOrder[static_cast<std::size_t>(row - 1)];
}

std::optional<int> UserBase::selectedUserRecord() const
{
    records::TGFBaseC* t = users();
    if (!t || !m_selectedUserKey)
        return std::nullopt;
    // The record is found by key on every call and must also be in m_userOrder. A user whose key
    // is gone, or whose record has left the order, counts as not selected.
    const auto record = recordOfKey(*t, *m_selectedUserKey);
    if (!record || std::find(m_userOrder.begin(), m_userOrder.end(), *record) == m_userOrder.end())
        return std::nullopt;
    return record;
}

int UserBase::selectedUserRow() const
{
    const auto record = selectedUserRecord();
    // With no live selection this reports row 1 when there are rows and 0 when the grid is empty;
    // reselect ignores 0.
    if (!record)
        return m_userOrder.empty() ? 0 : 1;
    return static_cast<int>(std::find(m_userOrder.begin(), m_userOrder.end(), *record) - m_userOrder.begin()) + 1;
}

std::string UserBase::selectedUserName() const
{
    const auto record = selectedUserRecord();
    return record ? textOf(*users(), "name", *record) : std::string();
}

void UserBase::selectUser(int row)
{
    records::TGFBaseC* t = users();
    const auto record = userRecordAt(row);
    // Ignored while the users table is editing, so the current record does not move during an
    // edit.
    if (!t || !record || t->Editing())
        return;
    m_selectedUserKey = keyOf(*t, *record);
    // The table's record index is a 1-based view position, unlike the name-sorted row. The bound
    // fields show the current record, so it must follow the selection.
    if (const auto position = positionOf(*t, *record))
        t->SetRecordIndex(*position);
}

// After a reload or a re-sort the same user stays selected; one who is gone gives way to the
// first row.
void UserBase::followUserSelection()
{
    const auto record = selectedUserRecord();
    // Selecting the same record's new row also makes it current again after a re-sort has moved
    // it.
    if (record)
        selectUser(selectedUserRow());
    else if (!m_userOrder.empty())
        selectUser(1);
    else
        m_selectedUserKey.reset();
}

std::string UserBase::userCell(int row, int column) const
{
    records::TGFBaseC* t = users();
    const auto record = userRecordAt(row);
    if (!t || !record)
        return {};
    switch (column) {
    // The number column is the grid row, not a table value, so it follows the name order.
    case UserNumber: return std::to_string(row);
    case UserName: return textOf(*t, "name", *record);
    case UserPassword: {
        // An empty stored password shows as empty in both modes. A stored password shows the mask
        // unless passwords are shown, and one that fails to decipher shows as empty.
        const std::string stored = textOf(*t, "password", *record);
        if (stored.empty())
            return {};
        if (!m_showPasswords)
            return hiddenPasswordText();
        return decipherPassword(stored).value_or(std::string());
    }
    // The delegate draws the marks from userMarks. This text shows only when the controlled-users
    // table is missing or Administration reports fewer than DeskKinds tables.
    case UserControl: return controlled() && m_admin.tableCount() >= DeskKinds ? std::string() : updateServerText();
    default: return {};
    }
}

std::optional<std::array<bool, DeskKinds>> UserBase::userMarks(int row) const
{
    records::TGFBaseC* t = users();
    records::TGFBaseC* c = controlled();
    const auto record = userRecordAt(row);
    // Without the controlled-users table there are no marks, and the delegate paints this cell's
    // text instead.
    if (!t || !c || !record)
        return std::nullopt;
    return controlMarks(*c, textOf(*t, "name", *record));
}

void UserBase::toggleControlMark(int userRow, int x)
{
    records::TGFBaseC* t = users();
    records::TGFBaseC* c = controlled();
    const auto record = userRecordAt(userRow);
    // An x offset that deskKindAt maps to no kind leaves everything unchanged.
    const auto kind = deskKindAt(x);
    if (!t || !c || !record || !kind)
        return;
    // A std::exception from the toggle cancels the pending edit of the controlled-users table.
    try {
        users::toggleControlMark(*c, textOf(*t, "name", *record), *kind, m_admin.now());
    } catch (const std::exception&) {
        c->Cancel();
    }
}

UserBase::PasswordResult UserBase::setPassword(const std::string& typed)
{
    PasswordResult result;
    // The typed text is checked before any table is touched, and passwordProblem's message is
    // returned unchanged.
    if (auto problem = passwordProblem(typed)) {
        result.message = *problem;
        return result;
    }
    records::TGFBaseC* t = users();
    const auto record = selectedUserRecord();
    if (!t || !record) {
        result.message = records::cp1251::fromUtf8("Не выбран пользователь.");
        return result;
    }
    // The selected user is made the current record, so the edit lands on that user's record.
    if (const auto position = positionOf(*t, *record))
        t->SetRecordIndex(*position);
    // When Edit fails, nothing has changed and nothing needs to be cancelled.
    if (!t->Edit()) {
        result.message = records::cp1251::fromUtf8("Запись пользователя сейчас редактируется.");
        return result;
    }
    records::FieldGFB* password = t->FieldByName("password");
    // Every early return after a successful Edit cancels it first, so the table is not left
    // editing.
    if (!password) {
        t->Cancel();
        result.message = records::cp1251::fromUtf8("В таблице пользователей нет поля пароля.");
        return result;
    }
    // An exception from SetAsString or from Post cancels the edit and is reported as a password
    // that does not fit the field.
    try {
        password->SetAsString(encipherPassword(typed));
        t->Post();
    } catch (const std::exception&) {
        t->Cancel();
        result.message = records::cp1251::fromUtf8("Пароль не помещается в поле таблицы.");
        return result;
    }
    result.stored = true;
    return result;
}

// ---- levels and rights --------------------------------------------------------------------

std::optional<int> UserBase::levelRecordAt(int row) const
{
    // Levels are listed in view order, so row r is View()[r-1] and its view position is also r.
    const records::TGFBaseC* t = levels();
    if (!t || row < 1 || row > t->Count())
        return std::nullopt;
    return t->View()[static_cast<std::size_t>(row - 1)];
}

std::optional<int> UserBase::selectedLevelRecord() const
{
    records::TGFBaseC* t = levels();
    if (!t || !m_selectedLevelKey)
        return std::nullopt;
    // Unlike a user, a level only needs its key to be found in the view to count as selected.
    return recordOfKey(*t, *m_selectedLevelKey);
}

int UserBase::selectedLevelRow() const
{
    records::TGFBaseC* t = levels();
    const auto record = selectedLevelRecord();
    if (!t || !record)
        return t && t->Count() > 0 ? 1 : 0;
    return positionOf(*t, *record).value_or(1);
}

void UserBase::selectLevel(int row)
{
    records::TGFBaseC* t = levels();
    const auto record = levelRecordAt(row);
    if (!t || !record || t->Editing())
        return;
    m_selectedLevelKey = keyOf(*t, *record);
    // The row is passed straight to SetRecordIndex because level rows and view positions are the
    // same.
    t->SetRecordIndex(row);
}

void UserBase::followLevelSelection()
{
    records::TGFBaseC* t = levels();
    if (selectedLevelRecord())
        selectLevel(selectedLevelRow());
    else if (t && t->Count() > 0)
        selectLevel(1);
    else
        m_selectedLevelKey.reset();
}

std::string UserBase::levelCell(int row, int column) const
{
    const records::TGFBaseC* t = levels();
    const auto record = levelRecordAt(row);
    if (!t || !record)
        return {};
    switch (column) {
    case LevelNumber: return std::to_string(row);
    case LevelName: return textOf(*t, "name", *record);
    case LevelValue: return textOf(*t, "level", *record);
    default: return {};
    }
}

std::string UserBase::levelBlock(const char* field) const
{
    records::TGFBaseC* t = levels();
    const auto record = selectedLevelRecord();
    // Reads the block at the selected level's view position. The result is empty when no level is
    // selected or the field is missing.
    const auto position = t && record ? positionOf(*t, *record) : std::nullopt;
    records::FieldGFB* f = position ? t->FieldAtRow(field, *position) : nullptr;
    return f ? f->GetBlock() : std::string();
}

// m_moduleRow is 1-based into Administration's module list. An out-of-range row gives 0, which
// actionCell and toggleLevelBits treat as no module.
int UserBase::selectedModule() const
{
    const auto& modules = m_admin.modules();
    if (m_moduleRow < 1 || m_moduleRow > static_cast<int>(modules.size()))
        return 0;
    return modules[static_cast<std::size_t>(m_moduleRow - 1)];
}

void UserBase::selectModule(int row)
{
    m_moduleRow = row;
    // m_actionRows (title row included) changes only when actionCount returns a value; otherwise
    // the previous count stays. A module with 4 actions gives 5 rows.
    if (const auto count = actionCount(selectedModule()))
        m_actionRows = *count + 1;
}

void UserBase::modulesChanged()
{
    // A row past the end of a shorter new list falls back to 1. selectModule then works out the
    // action count again.
    if (m_moduleRow > static_cast<int>(m_admin.modules().size()))
        m_moduleRow = 1;
    selectModule(m_moduleRow);
}

std::string UserBase::moduleCell(int row, int column) const
{
    const auto& modules = m_admin.modules();
    if (row < 1 || row > static_cast<int>(modules.size()))
        return {};
    const int module = modules[static_cast<std::size_t>(row - 1)];
    switch (column) {
    case RightNumber: return std::to_string(row);
    // The granted mark reads the selected level's "prog" block for this module.
    case RightGranted: return moduleAllowed(levelBlock("prog"), module) ? Ok : "";
    case RightName: return moduleName(module);
    default: return {};
    }
}

std::string UserBase::actionCell(int row, int column) const
{
    const int module = selectedModule();
    // Action rows run from 1 to m_actionRows - 1. With the starting value of 2, only row 1 exists.
    if (row < 1 || row >= m_actionRows || module == 0)
        return {};
    switch (column) {
    case RightNumber: return std::to_string(row);
    case RightGranted: return actionAllowed(levelBlock("progd"), module, row) ? Ok : "";
    // Captions come from Administration's texts, keyed by the module and the 1-based action row.
    case RightName: return actionCaption(module, row, m_admin.texts());
    default: return {};
    }
}

// Edits the selected level's record: the bit is inverted when the field holds bytes, and the
// record is posted either way. The grids show the change when the server sends the record back.
void UserBase::toggleLevelBits(const char* field, int module, int action)
{
    records::TGFBaseC* t = levels();
    const auto record = selectedLevelRecord();
    const auto position = t && record ? positionOf(*t, *record) : std::nullopt;
    // A module of 0 means no module row is selected, so nothing is edited.
    if (!position || module == 0)
        return;
    // The selected level is made current, so that Edit and FieldByName act on its record.
    t->SetRecordIndex(*position);
    if (!t->Edit())
        return;
    records::FieldGFB* f = t->FieldByName(field);
    if (!f) {
        t->Cancel();
        return;
    }
    try {
        std::string bytes = f->GetBlock();
        if (!bytes.empty()) {
            // Action 0, which toggleModuleRight passes with "prog", goes to toggleModule. Action
            // rows, passed with "progd", go to toggleAction.
            if (action == 0)
                toggleModule(bytes, module);
            else
                toggleAction(bytes, module, action);
        }
        f->SetBlock(bytes);
        t->Post();
    } catch (const std::exception&) {
        t->Cancel();
    }
}

void UserBase::toggleModuleRight()
{
    toggleLevelBits("prog", selectedModule(), 0);
}

void UserBase::toggleActionRight(int actionRow)
{
    // Rows outside 1 to m_actionRows - 1 are ignored.
    if (actionRow >= 1 && actionRow < m_actionRows)
        toggleLevelBits("progd", selectedModule(), actionRow);
}

// ---- timers -------------------------------------------------------------------------------

UserBase::Repaint UserBase::refreshTick()
{
    // Each flag is cleared as soon as it is seen, so each refresh is handled once.
    Repaint repaint;
    if (records::TGFBaseC* t = users(); t && t->FlagRefresh()) {
        t->SetFlagRefresh(false);
        // The order must be rebuilt before followUserSelection, which looks the selected record up
        // in m_userOrder.
        rebuildUserOrder();
        followUserSelection();
        repaint.users = true;
    }
    if (records::TGFBaseC* t = levels(); t && t->FlagRefresh()) {
        t->SetFlagRefresh(false);
        followLevelSelection();
        repaint.levels = true;
        // A level reload also redraws the modules and actions grids, because their marks come from
        // the selected level's blocks.
        repaint.rights = true;
    }
    if (records::TGFBaseC* t = controlled(); t && t->FlagRefresh()) {
        t->SetFlagRefresh(false);
        // A change to the controlled users only alters the marks column, so only the users grid is
        // redrawn.
        repaint.users = true;
    }
    return repaint;
}

bool UserBase::secondTick()
{
    // Once Administration reports it is closed for update, the watchdog is skipped and the window
    // is told to close.
    if (m_admin.closedForUpdate())
        return true;
    m_admin.watchdog();
    return false;
}

void UserBase::tablesDropped()
{
    // Only the order is cleared. The selected keys are kept, so followUserSelection can find the
    // same user once the order is rebuilt.
    m_userOrder.clear();
}

} // namespace users
