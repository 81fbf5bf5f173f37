#pragma once
// The users this workstation watches over (server table "cuser") and the closed access that
// guards the main window against being closed by an operator.

#include "records/tgfbasec.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace alarmdesk {

// One row of the connected-users window (texts in Windows-1251).
struct ControlledUserRow
{
    std::string number;   // 1, 2, ...
    std::string name;     // "nameuser"
    std::string activity; // "На связи" or "Отсутствие связи"
    std::string module;   // the program the user runs, by "prog"; empty for an unknown one
    bool active = false;  // shown dark green when true, red otherwise
};

class ControlledUsers
{
public:
    // The table may be absent (before the table list, after a lost session).
    explicit ControlledUsers(const records::TGFBaseC* cuser = nullptr) : m_cuser(cuser) {}
    void setTable(const records::TGFBaseC* cuser) { m_cuser = cuser; }

    int count() const;
    // Row r of the window (0-based): the r-th record of the table.
    ControlledUserRow row(int r) const;
    // Whether some controlled user has lost the link: the walk from the first record stops at the
    // first one that is not active.
    bool someoneOffline() const;

private:
    const records::TGFBaseC* m_cuser;
};

// "ShowConnectUser" of section "Main" of setup.ini: whether the connected-users button may show.
bool showConnectedUsersSetting(const std::filesystem::path& setupIni);

// The closed access: the main window closes for good only with this code.
inline constexpr std::string_view AccessCode = "39071";
enum class AccessResult : uint8_t { Granted, WrongCode, Cancelled };
// What the closed-access window's "ОК" gives for the typed text (the whole text counts).
AccessResult checkAccessCode(std::string_view typed);

} // namespace alarmdesk
