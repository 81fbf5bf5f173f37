/*
 * Converts OLE date-times to whole day numbers, seconds of the day, calendar fields, weekdays and
 * fixed-width text. Each function first rounds the value to a whole second through totalSeconds,
 * then splits it with floorDiv. Because of this, date-times before 1899-12-30 still fall on the
 * earlier day and keep a non-negative second of the day. Calendar dates are decoded by
 * records::decodeDateTime from the whole day number alone.
 */
#include "day_calendar.h"

#include "records/datetime.h"

#include <cmath>
#include <cstdio>

namespace alarmdesk {
namespace {

constexpr int64_t SecondsPerDay = 86400;

int64_t floorDiv(int64_t a, int64_t b)
{
    const int64_t q = a / b;
    // Truncating division turned into flooring: floorDiv(-1, 86400) has q = 0, a nonzero remainder
    // and differing signs, so it gives -1.
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

int64_t totalSeconds(double dateTime)
{
    // Far outside any calendar we show; clamping keeps the integer conversion defined.
    constexpr double Limit = 1e7;
    // Written as a negated comparison so that NaN also fails the test and is clamped to -Limit.
    if (!(dateTime > -Limit))
        dateTime = -Limit;
    if (dateTime > Limit)
        dateTime = Limit;
    // Rounding to the nearest second sends 0.99999999 days to 86400 s, which is day 1, as the
    // header promises.
    return std::llround(dateTime * static_cast<double>(SecondsPerDay));
}

} // namespace

int64_t dayNumber(double dateTime) { return floorDiv(totalSeconds(dateTime), SecondsPerDay); }

double dateOnly(double dateTime) { return static_cast<double>(dayNumber(dateTime)); }

int secondOfDay(double dateTime)
{
    const int64_t s = totalSeconds(dateTime);
    // Floor remainder: for -0.25 days, s = -21600 and floorDiv gives -1, so the result is 64800,
    // which is 18:00 of the day before.
    return static_cast<int>(s - floorDiv(s, SecondsPerDay) * SecondsPerDay);
}

CalendarDate calendarDate(double dateTime)
{
    const records::CalendarDateTime c = records::decodeDateTime(static_cast<double>(dayNumber(dateTime)));
    return {c.year, c.month, c.day};
}

CalendarTime calendarTime(double dateTime)
{
    const int s = secondOfDay(dateTime);
    // Hour, minute and second come from the same rounded second that decides the date, so the time
    // never disagrees with calendarDate for the same value.
    return {calendarDate(dateTime), s / 3600, s / 60 % 60, s % 60};
}

bool isValidDate(int year, int month, int day) { return records::encodeDate(year, month, day).has_value(); }

std::optional<double> encodeDate(int year, int month, int day) { return records::encodeDate(year, month, day); }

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
    // % keeps the dividend's sign, so day -8 gives (-8 + 6) % 7 = -2, and adding 7 makes it 5
    // (Friday).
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
