#include "day_calendar.h"

#include <cmath>
#include <cstdio>

namespace alarmdesk {
namespace {

constexpr int64_t SecondsPerDay = 86400;
constexpr int64_t OleDayOfUnixEpoch = 25569; // 1970-01-01

int64_t floorDiv(int64_t a, int64_t b)
{
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

int64_t totalSeconds(double dateTime)
{
    // Far outside any calendar we show; clamping keeps the integer conversion defined.
    constexpr double Limit = 1e7;
    if (!(dateTime > -Limit))
        dateTime = -Limit;
    if (dateTime > Limit)
        dateTime = Limit;
    return std::llround(dateTime * static_cast<double>(SecondsPerDay));
}

// Days since 1970-01-01 from a proleptic Gregorian date, and back (the usual era-based method).
int64_t daysFromCivil(int64_t y, int m, int d)
{
    y -= m <= 2;
    const int64_t era = floorDiv(y, 400);
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

CalendarDate civilFromDays(int64_t z)
{
    z += 719468;
    const int64_t era = floorDiv(z, 146097);
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {static_cast<int>(yoe + era * 400 + (m <= 2)), m, d};
}

int daysInMonth(int year, int month)
{
    static constexpr int Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : Days[month - 1];
}

} // namespace

int64_t dayNumber(double dateTime) { return floorDiv(totalSeconds(dateTime), SecondsPerDay); }

double dateOnly(double dateTime) { return static_cast<double>(dayNumber(dateTime)); }

int secondOfDay(double dateTime)
{
    const int64_t s = totalSeconds(dateTime);
    return static_cast<int>(s - floorDiv(s, SecondsPerDay) * SecondsPerDay);
}

CalendarDate calendarDate(double dateTime) { return civilFromDays(dayNumber(dateTime) - OleDayOfUnixEpoch); }

CalendarTime calendarTime(double dateTime)
{
    const int s = secondOfDay(dateTime);
    return {calendarDate(dateTime), s / 3600, s / 60 % 60, s % 60};
}

bool isValidDate(int year, int month, int day)
{
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth(year, month);
}

std::optional<double> encodeDate(int year, int month, int day)
{
    if (!isValidDate(year, month, day))
        return std::nullopt;
    return static_cast<double>(daysFromCivil(year, month, day) + OleDayOfUnixEpoch);
}

std::optional<double> encodeDateTime(const CalendarTime& t)
{
    const std::optional<double> date = encodeDate(t.date.year, t.date.month, t.date.day);
    if (!date || t.hour < 0 || t.hour > 23 || t.minute < 0 || t.minute > 59 || t.second < 0 || t.second > 59)
        return std::nullopt;
    return *date + (t.hour * 3600 + t.minute * 60 + t.second) * OneSecond;
}

int weekday(double dateTime)
{
    // 1899-12-30 was a Saturday.
    const int64_t w = (dayNumber(dateTime) + 6) % 7;
    return static_cast<int>(w < 0 ? w + 7 : w);
}

std::string formatYyyymmdd(double dateTime)
{
    const CalendarDate d = calendarDate(dateTime);
    char text[16];
    std::snprintf(text, sizeof text, "%04d%02d%02d", d.year, d.month, d.day);
    return text;
}

std::string formatShortDate(double dateTime)
{
    const CalendarDate d = calendarDate(dateTime);
    char text[16];
    std::snprintf(text, sizeof text, "%02d.%02d.%04d", d.day, d.month, d.year);
    return text;
}

std::string formatLongTime(double dateTime)
{
    const CalendarTime t = calendarTime(dateTime);
    char text[16];
    std::snprintf(text, sizeof text, "%d:%02d:%02d", t.hour, t.minute, t.second);
    return text;
}

} // namespace alarmdesk
