/*
 * Turns the "cuser" table, taken in its current view order, into rows for the connected-users
 * window. It also reads the setup.ini flag for that window's button and checks a typed access
 * code. Table reads tolerate an absent table or field and then give a zero count, default texts or
 * false.
 */
#include "controlled_users.h"

#include "records/cp1251.h"

#include <INIReader.h>

namespace alarmdesk {

namespace {

std::string programText(int64_t prog)
{
    // Program numbers other than 1 to 3 give an empty module text.
    switch (prog) {
    case 1: return records::cp1251::fromUtf8("Дежурный оператор");
    case 2: return records::cp1251::fromUtf8("АРМ ZUV");
    case 3: return records::cp1251::fromUtf8("АРМ МВД");
    default: return {};
    }
}

} // namespace

int ControlledUsers::count() const
{
    return m_cuser ? static_cast<int>(m_cuser->View().size()) : 0;
}

ControlledUserRow ControlledUsers::row(int r) const
{
    ControlledUserRow out;
    // An absent table or an out-of-range row gives a default row: empty texts and active false.
    if (!m_cuser || r < 0 || r >= count())
        return out;
    const int32_t record = m_cuser->View()[static_cast<std::size_t>(r)];
    const records::FieldGFB* name = m_cuser->FindField("nameuser");
    const records::FieldGFB* active = m_cuser->FindField("active");
    const records::FieldGFB* prog = m_cuser->FindField("prog");
    // Numbering is 1-based and follows the view order, not the stored record number.
    out.number = std::to_string(r + 1);
    out.name = name ? name->TextAt(record) : std::string();
    out.active = active && active->IntegerAt(record) != 0;
    out.activity = records::cp1251::fromUtf8(out.active ? "На связи" : "Отсутствие связи");
    out.module = prog ? programText(prog->IntegerAt(record)) : std::string();
    return out;
}

bool ControlledUsers::someoneOffline() const
{
    // Without the table or its "active" field, nobody counts as offline.
    const records::FieldGFB* active = m_cuser ? m_cuser->FindField("active") : nullptr;
    if (!active)
        return false;
    for (int32_t record : m_cuser->View()) {
        if (active->IntegerAt(record) == 0)
            return true;
    }
    return false;
}

bool showConnectedUsersSetting(const std::filesystem::path& setupIni)
{
    // Section and key names compare case-insensitively; a missing file or key gives false.
    const INIReader ini(setupIni.string());
    return ini.GetBoolean("Main", "ShowConnectUser", false);
}

AccessResult checkAccessCode(std::string_view typed)
{
    // The comparison is exact, so leading or trailing spaces make the typed code wrong.
    return typed == AccessCode ? AccessResult::Granted : AccessResult::WrongCode;
}

} // namespace alarmdesk
