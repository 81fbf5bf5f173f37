/*
 * Converts between the system clock and local date-times counted in days since 1899-12-30, where
 * the fraction is the time of day, and splits them into calendar fields. The calendar arithmetic
 * itself is done by the records encode and decode functions. addDays() and dayNameOf() are built
 * on oleDateOf() and localTimeOf().
 */
#include "clock.h"

#include "records/datetime.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace msgserver {
namespace {

// Days between 1970-01-01 and 1899-12-30.
constexpr int64_t OleDays_1970_01_01 = 25569;

} // namespace

double oleNow()
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    std::tm local{};
    // localtime_r and tm_gmtoff are POSIX and BSD/glibc extensions; tm_gmtoff is the local offset
    // from UTC in seconds, daylight saving included. Adding it turns UTC epoch seconds into local
    // wall-clock seconds, and the milliseconds are added on top.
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
    const records::CalendarDateTime date = records::decodeDateTime(static_cast<double>(days));
    t.date = {date.year, date.month, date.day};
    t.hour = static_cast<int>(inDay / 3600);
    t.minute = static_cast<int>(inDay / 60 % 60);
    t.second = static_cast<int>(inDay % 60);
    return t;
}

double oleDateOf(const CivilDate& date)
{
    // A date that encodeDate rejects yields 0.0, the epoch itself.
    return records::encodeDate(date.year, date.month, date.day).value_or(0.0);
}

CivilDate addDays(const CivilDate& date, int days)
{
    // Adds whole days to the day's start and decodes the result, so month and year ends are
    // handled by the decoder.
    return localTimeOf(oleDateOf(date) + days).date;
}

std::string dayNameOf(const CivilDate& date)
{
    char text[32];
    // Four-digit year and two-digit month and day, zero-padded, after the "mes_" prefix.
    std::snprintf(text, sizeof text, "mes_%04d%02d%02d", date.year, date.month, date.day);
    return text;
}

} // namespace msgserver
