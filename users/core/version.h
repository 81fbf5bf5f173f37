#pragma once
// The program's file version (major, minor, release, build), sent with every login.

#include "link/payloads.h"

namespace users {

serverlink::ProgramVersion fileVersion();

} // namespace users
