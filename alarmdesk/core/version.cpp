/*
 * Returns the four ALARMDESK_VERSION macros in major, minor, release, build order.
 */
#include "version.h"

namespace alarmdesk {

std::array<int16_t, 4> fileVersion()
{
    return {ALARMDESK_VERSION_MAJOR, ALARMDESK_VERSION_MINOR, ALARMDESK_VERSION_PATCH, ALARMDESK_VERSION_TWEAK};
}

} // namespace alarmdesk
