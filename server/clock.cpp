#include "clock.h"

#include <chrono>
#include <ctime>

namespace msgserver {

double oleNow()
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    // Seconds since 1970-01-01 as local wall-clock time, then shifted to the OLE epoch.
    const double wall = static_cast<double>(seconds) + static_cast<double>(local.tm_gmtoff)
                      + static_cast<double>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000) / 1000.0;
    constexpr double OleDate_1970_01_01 = 25569.0;
    return OleDate_1970_01_01 + wall / 86400.0;
}

} // namespace msgserver
