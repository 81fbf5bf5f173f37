/*
 * Builds the program's four-part version from build-time macros.
 */
#include "version.h"

namespace users {

serverlink::ProgramVersion fileVersion()
{
    return {USERS_VERSION_MAJOR, USERS_VERSION_MINOR, USERS_VERSION_PATCH, USERS_VERSION_TWEAK};
}

} // namespace users
