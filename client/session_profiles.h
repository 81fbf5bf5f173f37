#pragma once
// The two programs' session profiles: the same session design, behaving as the fire service's
// workstation or as the administration tool of the user base.

#include "link/session_profile.h"

namespace client {

serverlink::SessionProfile alarmdeskProfile(const serverlink::ProgramVersion& version);
serverlink::SessionProfile usersProfile(const serverlink::ProgramVersion& version);

} // namespace client
