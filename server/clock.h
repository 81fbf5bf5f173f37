#pragma once
// Local date-times as the protocol carries them: days since 1899-12-30, the fraction being the
// time of day; and their calendar fields, which the day archive is organised by.

#include <cstdint>
#include <string>

namespace msgserver {

// The local date-time now.
double oleNow();

struct CivilDate
{
    int year = 1899, month = 12, day = 30;
    bool operator==(const CivilDate&) const = default;
};

struct LocalTime
{
    CivilDate date;
    int hour = 0, minute = 0, second = 0;
};

// Calendar fields of a date-time, rounded to the nearest second (a time within half a second of
// midnight belongs to the next day, as the clock's own rounding would show it).
LocalTime localTimeOf(double oleDateTime);
// The date-time of a day's start.
double oleDateOf(const CivilDate& date);
// The date `days` days later (or earlier).
CivilDate addDays(const CivilDate& date, int days);

// "mes_yyyymmdd": the name the workstation asks for a day's archive by.
std::string dayNameOf(const CivilDate& date);

} // namespace msgserver
