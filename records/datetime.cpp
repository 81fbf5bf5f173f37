/*
 * Converts between OLE day counts, calendar parts and seconds since 2000, using days since
 * 1970-01-01 as the common ground, shifted by that day's OLE number. Encoding refuses dates and
 * times that do not exist. Decoding clamps to years 1..9999 and rounds to the millisecond.
 * Negative values are split and joined with sign-aware helpers so the time of day always runs
 * forward.
 */
#include "records/datetime.h"

#include <cmath>

namespace records {

namespace {

constexpr int64_t OleDayOfUnixEpoch = 25569; // 1970-01-01

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's civil-day algorithm).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // This counts the year from March, so January and February belong to the previous year and the
    // leap day ends the year.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For example, 1970-01-01 gives y 1969, era 4, yoe 369, doy 306 and doe 135080, and 4 × 146097
    // + 135080 − 719468 = 0.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void civilFromDays(int64_t z, int& year, int& month, int& day)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (month <= 2));
}

// OLE days of 0001-01-01 and 9999-12-31: the range the calendar functions cover.
constexpr double MinOleDay = -693593.0;
constexpr double MaxOleDay = 2958465.0;

} // namespace

bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

std::optional<double> encodeDate(int year, int month, int day)
{
    // A day past the month's end is refused, so day 29 of February fails in a year that isLeapYear
    // rejects.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month))
        return std::nullopt;
    return static_cast<double>(daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) +
                               OleDayOfUnixEpoch);
}

std::optional<double> encodeTime(int hour, int minute, int second, int millisecond)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
        millisecond > 999)
        return std::nullopt;
    // For example, 12:00:00.000 gives 43,200,000 ms, which divided by MillisecondsPerDay is 0.5.
    const int64_t ms = ((hour * 60LL + minute) * 60 + second) * 1000 + millisecond;
    return static_cast<double>(ms) / static_cast<double>(MillisecondsPerDay);
}

double oleDatePart(double value)
{
    return std::trunc(value);
}

double oleTimePart(double value)
{
    // The absolute value keeps the time positive for negative values: -1.25 gives date -1 and time
    // 0.25.
    return std::fabs(value - std::trunc(value));
}

double oleCombine(double datePart, double timePart)
{
    // A negative date subtracts the time, undoing the split: -1 and 0.25 give -1.25.
    return datePart < 0 ? datePart - timePart : datePart + timePart;
}

CalendarDateTime decodeDateTime(double value)
{
    if (!(value >= MinOleDay)) // NaN too
        value = MinOleDay;
    // Any larger value becomes midnight of the last day.
    if (value > MaxOleDay + 0.999)
        value = MaxOleDay;
    int64_t days = static_cast<int64_t>(oleDatePart(value));
    int64_t ms = std::llround(oleTimePart(value) * static_cast<double>(MillisecondsPerDay));
    // A fraction within half a millisecond of 1 rounds to a full day and moves to the next day at
    // 0 ms.
    if (ms >= MillisecondsPerDay) {
        ms -= MillisecondsPerDay;
        ++days;
    }
    CalendarDateTime out;
    civilFromDays(days - OleDayOfUnixEpoch, out.year, out.month, out.day);
    out.millisecond = static_cast<int>(ms % 1000);
    ms /= 1000;
    out.second = static_cast<int>(ms % 60);
    ms /= 60;
    out.minute = static_cast<int>(ms % 60);
    out.hour = static_cast<int>(ms / 60);
    return out;
}

double timeStampToDateTime(int64_t seconds)
{
    // Division truncates toward zero, so -3600 gives day 0 and -3,600,000 ms; oleCombine adds that
    // to the positive date 36526, which lands at 23:00 of the day before.
    const int64_t days = seconds / 86400;
    const int64_t ms = (seconds - days * 86400) * 1000;
    return oleCombine(OleDate_2000 + static_cast<double>(days),
                      static_cast<double>(ms) / static_cast<double>(MillisecondsPerDay));
}

int64_t dateTimeToTimeStamp(double value)
{
    // The calendar round trip applies the clamping and rounding above; the clamped parts always
    // form an existing date, so encodeDate has a value.
    const CalendarDateTime parts = decodeDateTime(value);
    const double date = *encodeDate(parts.year, parts.month, parts.day);
    const int64_t days = static_cast<int64_t>(date - OleDate_2000);
    // For example, 36527.5 is 1 day and 43,200 seconds, giving 129,600.
    return days * 86400 + (parts.hour * 60 + parts.minute) * 60 + parts.second;
}

} // namespace records
