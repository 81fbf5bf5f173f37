/*
 * Implements the system clock on the standard steady and system clocks. The local date-time is the
 * UTC second count plus the zone offset, plus the current milliseconds, expressed in days from
 * 1899-12-30.
 */
#include "records/clock.h"

#include <chrono>
#include <ctime>

namespace records {

int64_t SystemClock::monotonicMs() const
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

double SystemClock::localDateTime() const
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    // Days from 1899-12-30 to 1970-01-01, then the local wall-clock time of day.
    constexpr double UnixEpochDays = 25569.0;
    // tm_gmtoff is the zone's offset in seconds east of UTC, so adding it turns UTC seconds into
    // local wall-clock seconds; for example, 86400 seconds at offset 0 gives 25570.0.
    const double localSeconds = static_cast<double>(seconds) + static_cast<double>(local.tm_gmtoff);
    const double fraction =
        static_cast<double>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000) / 1000.0;
    return UnixEpochDays + (localSeconds + fraction) / 86400.0;
}

} // namespace records
