#pragma once
// Calendar arithmetic of OLE date-times and time stamps.
//
// An OLE date-time is a double counting days since 1899-12-30 00:00; its fraction is the time of
// day. Before that day the value is negative and the fraction still runs forward from midnight:
// -1.25 is 1899-12-29 06:00. A time stamp counts whole seconds since 2000-01-01 00:00 local time.

#include <cstdint>
#include <optional>

namespace records {

struct CalendarDateTime
{
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

inline constexpr double OleDate_2000 = 36526.0; // 2000-01-01
inline constexpr int64_t MillisecondsPerDay = 86'400'000;

bool isLeapYear(int year);
int daysInMonth(int year, int month);

// Whole days of a calendar date; nullopt when the date does not exist (month 13, 30 February...).
std::optional<double> encodeDate(int year, int month, int day);
// Fraction of a day; nullopt when a part is out of range.
std::optional<double> encodeTime(int hour, int minute, int second, int millisecond = 0);

// Date and time of day, the time rounded to the millisecond (a value that rounds up to midnight
// belongs to the next day). Values outside years 1..9999 are clamped to those years' ends.
CalendarDateTime decodeDateTime(double value);

// The parts of a date-time as OLE dates: whole days and the time of day, and back.
double oleDatePart(double value);
double oleTimePart(double value);
double oleCombine(double datePart, double timePart);

// Time stamp (seconds since 2000-01-01) as a date-time.
double timeStampToDateTime(int64_t seconds);
// Whole days from 2000-01-01 to the date of the value, times 86 400, plus the whole seconds of
// its time of day (milliseconds dropped). Negative before 2000; may exceed 32 bits.
int64_t dateTimeToTimeStamp(double value);

} // namespace records
