#pragma once
// The main window's logic: the users, levels, modules and actions grids, the selections, the
// rights and "Контроль" toggles, the password assignment, and the two timers.
//
// Grid rows are numbered as the window shows them: row 0 is the title row, data rows from 1.
// The window asks for cell texts; it never reaches into the tables itself. Selections are kept
// as records (by key), found again after every reload and re-sort.

#include "administration.h"
#include "control_marks.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace users {

class UserBase
{
public:
    enum UserColumn { UserNumber, UserName, UserPassword, UserControl, UserColumns };
    enum LevelColumn { LevelNumber, LevelName, LevelValue, LevelColumns };
    enum RightColumn { RightNumber, RightGranted, RightName, RightColumns };

    // Shown instead of the marks while the server lists fewer than three tables.
    static std::string updateServerText();
    // Shown for a stored password while passwords are hidden.
    static std::string hiddenPasswordText();

    explicit UserBase(Administration& administration);

    // Row counts, title row included.
    int userRows() const { return static_cast<int>(m_userOrder.size()) + 1; }
    int levelRows() const;
    int moduleRows() const;
    int actionRows() const { return m_actionRows; }

    // Cell texts (Windows-1251); empty outside the grid.
    std::string userCell(int row, int column) const;
    std::string levelCell(int row, int column) const;
    std::string moduleCell(int row, int column) const;
    std::string actionCell(int row, int column) const;
    // The "Контроль" cell: the marks that exist (drawn green), or none while the column says
    // updateServerText().
    std::optional<std::array<bool, DeskKinds>> userMarks(int row) const;

    // Selections (rows of the grids). A user or level row makes its record current.
    void selectUser(int row);
    void selectLevel(int row);
    void selectModule(int row);
    int selectedUserRow() const;
    int selectedLevelRow() const;
    int selectedModuleRow() const { return m_moduleRow; }
    // The module of the selected module row; 0 when none.
    int selectedModule() const;

    // Double-clicks: the selected level's right for the selected module, or for an action of
    // it; the "Контроль" mark at `x` pixels into the user row's cell.
    void toggleModuleRight();
    void toggleActionRight(int actionRow);
    void toggleControlMark(int userRow, int x);

    // "Задать пароль" for the selected user. The typed text (Windows-1251) is taken as it is;
    // a text the login could never send is refused with the message to show.
    struct PasswordResult
    {
        bool stored = false;
        std::string message; // Windows-1251; why it was refused
    };
    PasswordResult setPassword(const std::string& typed);
    bool hasSelectedUser() const { return selectedUserRecord().has_value(); }
    std::string selectedUserName() const;

    void setShowPasswords(bool show) { m_showPasswords = show; }
    bool showPasswords() const { return m_showPasswords; }

    // The 50 ms refresh timer: what the window must repaint.
    struct Repaint
    {
        bool users = false;
        bool levels = false;
        bool rights = false; // modules and actions
    };
    Repaint refreshTick();
    // The module list arrived (start-up): the module grid's rows follow it.
    void modulesChanged();
    // The one-second timer: true when the window must close because the program was replaced.
    bool secondTick();
    // The tables went away with the link.
    void tablesDropped();

private:
    records::TGFBaseC* users() const { return m_admin.table(Table_Users); }
    records::TGFBaseC* levels() const { return m_admin.table(Table_Levels); }
    records::TGFBaseC* controlled() const { return m_admin.table(Table_ControlledUsers); }
    void rebuildUserOrder();
    std::optional<int> userRecordAt(int row) const;
    std::optional<int> levelRecordAt(int row) const;
    std::optional<int> selectedUserRecord() const;
    std::optional<int> selectedLevelRecord() const;
    void followUserSelection();
    void followLevelSelection();
    std::string levelBlock(const char* field) const;
    void toggleLevelBits(const char* field, int module, int action);

    Administration& m_admin;
    std::vector<int32_t> m_userOrder;         // storage records of table 0, by name
    std::optional<int32_t> m_selectedUserKey; // "n_abs" of the selected user
    std::optional<int32_t> m_selectedLevelKey;
    int m_moduleRow = 1;
    int m_actionRows = 2;
    bool m_showPasswords = false;
};

} // namespace users
