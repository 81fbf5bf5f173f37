#pragma once
// The two programs' session profiles: the same session design, behaving as the fire service's
// workstation or as the administration tool of the user base.

#include "link/session_profile.h"

namespace client {

// The programs' module numbers: a login names the program, and the user's level must allow it.
inline constexpr int16_t ModuleCode_Alarmdesk = 34;
inline constexpr int16_t ModuleCode_Users = 5;

serverlink::SessionProfile alarmdeskProfile(const serverlink::ProgramVersion& version);
serverlink::SessionProfile usersProfile(const serverlink::ProgramVersion& version);

} // namespace client
