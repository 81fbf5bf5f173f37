#include "clock.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace msgserver {
namespace {

// Days between 1970-01-01 and 1899-12-30.
constexpr int64_t OleDays_1970_01_01 = 25569;

// Days since 1970-01-01 of a proleptic Gregorian date, and back (the usual era arithmetic).
int64_t daysFromCivil(int y, int m, int d)
{
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

CivilDate civilFromDays(int64_t z)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const int y = static_cast<int>(yoe + era * 400 + (m <= 2));
    return {y, m, d};
}

} // namespace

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
    return static_cast<double>(OleDays_1970_01_01) + wall / 86400.0;
}

LocalTime localTimeOf(double oleDateTime)
{
    // Whole seconds since the OLE epoch; the date-times the server handles are all after it.
    const int64_t total = std::llround(std::max(0.0, oleDateTime) * 86400.0);
    const int64_t days = total / 86400;
    const int64_t inDay = total % 86400;
    LocalTime t;
    t.date = civilFromDays(days - OleDays_1970_01_01);
    t.hour = static_cast<int>(inDay / 3600);
    t.minute = static_cast<int>(inDay / 60 % 60);
    t.second = static_cast<int>(inDay % 60);
    return t;
}

double oleDateOf(const CivilDate& date)
{
    return static_cast<double>(daysFromCivil(date.year, date.month, date.day) + OleDays_1970_01_01);
}

CivilDate addDays(const CivilDate& date, int days)
{
    return civilFromDays(daysFromCivil(date.year, date.month, date.day) + days);
}

std::string dayNameOf(const CivilDate& date)
{
    char text[32];
    std::snprintf(text, sizeof text, "mes_%04d%02d%02d", date.year, date.month, date.day);
    return text;
}

} // namespace msgserver
