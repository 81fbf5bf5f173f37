#pragma once
// Calendar arithmetic for the day archive and the event list: OLE date-times (days since
// 1899-12-30, the fraction is the time of day) to and from calendar dates, weekdays, and the text
// forms the workstation shows (short date "dd.MM.yyyy", long time "H:mm:ss").

#include <cstdint>
#include <optional>
#include <string>

namespace alarmdesk {

struct CalendarDate
{
    int year = 1899;
    int month = 12;
    int day = 30;
    friend bool operator==(const CalendarDate&, const CalendarDate&) = default;
};

struct CalendarTime
{
    CalendarDate date;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

inline constexpr double OneSecond = 1.0 / 86400.0;
inline constexpr double OneHour = 1.0 / 24.0;

// Whole days since 1899-12-30 of the date a date-time falls on (rounded to the second first, so a
// value a hair before midnight belongs to the next day).
int64_t dayNumber(double dateTime);
// Midnight of the day a date-time falls on.
double dateOnly(double dateTime);
// Seconds since midnight, 0..86399.
int secondOfDay(double dateTime);

CalendarDate calendarDate(double dateTime);
CalendarTime calendarTime(double dateTime);

bool isValidDate(int year, int month, int day);
// Midnight of a calendar date; nullopt when the date does not exist (month 13, 30 February...).
std::optional<double> encodeDate(int year, int month, int day);
// A date and a time of day; nullopt when any part is out of range.
std::optional<double> encodeDateTime(const CalendarTime& t);

// 0 = Sunday ... 6 = Saturday.
int weekday(double dateTime);

std::string formatYyyymmdd(double dateTime); // "20120305"
std::string formatShortDate(double dateTime); // "05.03.2012"
std::string formatLongTime(double dateTime);  // "9:05:07"

} // namespace alarmdesk
