#pragma once
// Text forms of numbers, dates and times.
//
// Grids and edits show dates, times and fractions the way the operator's locale writes them. The
// programs may fill a Locale from the system; the defaults are the Russian ones, which the tests
// pin. Format patterns use d/dd (day), M/MM (month), yy/yyyy (year), H/HH (hour), m/mm (minute),
// s/ss (second) and zzz (millisecond); every other character is written as it is.

#include <optional>
#include <string>
#include <string_view>

namespace records {

struct Locale
{
    std::string shortDateFormat = "dd.MM.yyyy";
    std::string longTimeFormat = "H:mm:ss";
    char decimalSeparator = ',';

    // The Russian defaults above.
    static const Locale& russian();
};

std::string formatDate(double dateTime, const Locale& locale);
std::string formatTime(double dateTime, const Locale& locale);
// Short date, a blank and long time; only the date when the time of day is exactly midnight.
std::string formatDateTime(double dateTime, const Locale& locale);

// A date, a time, or a date, blanks and a time, in the locale's order of day, month and year and
// with its separators; a two-digit year means 1950..2049. Seconds may be left out.
std::optional<double> parseDateTime(std::string_view text, const Locale& locale);

// The shortest text that reads back as the same value, with the locale's decimal separator.
std::string formatFloat(double value, const Locale& locale);
std::string formatSingle(float value, const Locale& locale);
// A decimal number with the locale's separator and an optional exponent; blanks around it are
// allowed. nullopt when the text is not such a number.
std::optional<double> parseFloat(std::string_view text, const Locale& locale);

// A decimal integer with an optional sign; blanks around it are allowed. nullopt when the text is
// not one or does not fit 64 bits.
std::optional<long long> parseDecimal(std::string_view text);

} // namespace records
