/*
 * Converts between doubles holding OLE date-times and text, and between numbers and text,
 * following a Locale's patterns and decimal separator. Formatting decodes the value into calendar
 * parts and writes them through applyPattern. Parsing splits the text into digit runs with
 * numbersOf, puts them in the order the letters of shortDateFormat give, and encodes them back
 * through the date-time helpers. Number parsing turns the locale's separator into a point before
 * handing the text to std::from_chars, which ignores the C locale.
 */
#include "records/locale.h"

#include "records/datetime.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <vector>

namespace records {

const Locale& Locale::russian()
{
    // A function-local static, built once from the member defaults on the first call; C++ makes
    // that first initialisation thread-safe.
    static const Locale locale;
    return locale;
}

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Only spaces and tabs count as blanks, so a newline or other character at either end stays and
// makes the parsers refuse the text.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Pads with leading zeros up to minDigits and never cuts: 7 with two digits gives "07", but 2024
// with two digits stays "2024".
void appendNumber(std::string& out, int value, std::size_t minDigits)
{
    std::string digits = std::to_string(value);
    if (digits.size() < minDigits)
        out.append(minDigits - digits.size(), '0');
    out += digits;
}

// Writes a pattern: runs of the same letter are one field, everything else is copied.
std::string applyPattern(std::string_view pattern, const CalendarDateTime& t)
{
    std::string out;
    // A run of one letter is one field, so with 5 March 2024 "dd.MM.yyyy" gives "05" "." "03" "."
    // "2024", and "d.M.yy" gives "5.3.24".
    for (std::size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        std::size_t run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c)
            ++run;
        switch (c) {
        case 'd': appendNumber(out, t.day, run); break;
        case 'M': appendNumber(out, t.month, run); break;
        case 'y':
            // One or two y letters give the year modulo 100, always padded to two digits; three or
            // more give the whole year padded to the run's length.
            if (run <= 2)
                appendNumber(out, t.year % 100, 2);
            else
                appendNumber(out, t.year, run);
            break;
        case 'H': case 'h': appendNumber(out, t.hour, run); break;
        case 'm': appendNumber(out, t.minute, run); break;
        case 's': appendNumber(out, t.second, run); break;
        // Milliseconds always take three digits, whatever the run length.
        case 'z': appendNumber(out, t.millisecond, 3); break;
        // Any other character, letters included, is repeated as many times as it occurs in the
        // run.
        default: out.append(run, c); break;
        }
        i += run;
    }
    return out;
}

// Reads the numbers of a date or time: digit runs separated by single non-digit characters.
std::optional<std::vector<int>> numbersOf(std::string_view text, std::size_t maxCount)
{
    std::vector<int> numbers;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t start = i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
            ++i;
        // At most four digits per run, so from_chars below cannot overflow an int and its result
        // needs no check. A leading separator or two separators in a row give an empty run and
        // refuse the text.
        if (i == start || i - start > 4)
            return std::nullopt;
        int value = 0;
        std::from_chars(text.data() + start, text.data() + i, value);
        numbers.push_back(value);
        if (numbers.size() > maxCount)
            return std::nullopt;
        // Empty text leaves the loop at once with no numbers, which every caller refuses by count.
        if (i == text.size())
            break;
        ++i; // the separator
        // A trailing separator is refused, so "05.03.2024." fails.
        if (i == text.size())
            return std::nullopt;
    }
    return numbers;
}

std::optional<double> parseDate(std::string_view text, const Locale& locale)
{
    auto numbers = numbersOf(text, 3);
    if (!numbers || numbers->size() != 3)
        return std::nullopt;
    int day = 0, month = 0, year = 0;
    std::size_t next = 0;
    char last = 0;
    for (char c : locale.shortDateFormat) { // order of the fields as the pattern gives it
        // Only the first letter of each run is taken and later letters are ignored once three
        // fields are found, so "dd.MM.yyyy" assigns the numbers to day, month and year in that
        // order.
        if ((c != 'd' && c != 'M' && c != 'y') || c == last || next == 3)
            continue;
        last = c;
        (c == 'd' ? day : c == 'M' ? month : year) = (*numbers)[next++];
    }
    // A pattern that lacks day, month or year can never be parsed.
    if (next != 3)
        return std::nullopt;
    // Any year value below 100 shifts, however many digits it was written with: 49 becomes 2049,
    // 50 becomes 1950, and "0024" becomes 2024.
    if (year < 100)
        year += year < 50 ? 2000 : 1900;
    return encodeDate(year, month, day);
}

std::optional<double> parseTime(std::string_view text)
{
    auto numbers = numbersOf(text, 3);
    // Hour and minute are required; a missing second counts as 0, so "9:05" is 9:05:00. Any single
    // non-digit separates the numbers.
    if (!numbers || numbers->size() < 2)
        return std::nullopt;
    return encodeTime((*numbers)[0], (*numbers)[1], numbers->size() > 2 ? (*numbers)[2] : 0);
}

} // namespace

std::string formatDate(double dateTime, const Locale& locale)
{
    return applyPattern(locale.shortDateFormat, decodeDateTime(dateTime));
}

std::string formatTime(double dateTime, const Locale& locale)
{
    return applyPattern(locale.longTimeFormat, decodeDateTime(dateTime));
}

std::string formatDateTime(double dateTime, const Locale& locale)
{
    const CalendarDateTime parts = decodeDateTime(dateTime);
    std::string text = applyPattern(locale.shortDateFormat, parts);
    // The time part is written only when the decoded value is not exactly midnight.
    if (parts.hour != 0 || parts.minute != 0 || parts.second != 0 || parts.millisecond != 0) {
        text += ' ';
        text += applyPattern(locale.longTimeFormat, parts);
    }
    return text;
}

std::optional<double> parseDateTime(std::string_view text, const Locale& locale)
{
    text = trimmed(text);
    const std::size_t blank = text.find_first_of(" \t");
    if (blank == std::string_view::npos) {
        // Without a blank, a colon anywhere marks a time of day; anything else has to be a full
        // date.
        if (text.find(':') != std::string_view::npos)
            return parseTime(text);
        return parseDate(text, locale);
    }
    auto date = parseDate(text.substr(0, blank), locale);
    // The part after the first blank still starts with that blank, and trimming it also allows
    // several blanks between date and time.
    auto time = parseTime(trimmed(text.substr(blank)));
    if (!date || !time)
        return std::nullopt;
    return oleCombine(*date, *time);
}

namespace {

template <typename T>
std::string formatShortest(T value, char separator)
{
    // The comparison is also true for -0.0, which would otherwise be written as "-0".
    if (value == 0)
        return "0"; // no "-0"
    char buffer[64];
    // std::to_chars with no format gives the shortest text that reads back as the same value of T,
    // so a float 0.1 is written as "0.1" and not as its double expansion. With ',' 1.5 becomes
    // "1,5", and 1e20 becomes "1E+20".
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    for (char& c : text) {
        if (c == '.')
            c = separator;
        else if (c == 'e')
            c = 'E';
    }
    return text;
}

} // namespace

std::string formatFloat(double value, const Locale& locale)
{
    return formatShortest(value, locale.decimalSeparator);
}

std::string formatSingle(float value, const Locale& locale)
{
    return formatShortest(value, locale.decimalSeparator);
}

std::optional<double> parseFloat(std::string_view text, const Locale& locale)
{
    text = trimmed(text);
    // std::from_chars takes no leading plus, so it is stripped here; "+-5" is refused because
    // from_chars would accept the "-5" left behind.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-')
            return std::nullopt;
    }
    if (text.empty() || text.size() > 64)
        return std::nullopt;
    std::string normal(text);
    for (char& c : normal) {
        // With the separator ',' the text "1,5" becomes "1.5" and is read as 1.5, while "1.5" is
        // refused by the next branch.
        if (c == locale.decimalSeparator)
            c = '.';
        else if (c == '.' || c == ',')
            return std::nullopt; // the other separator is not a decimal point here
        else if (!std::isdigit(static_cast<unsigned char>(c)) && c != '-' && c != '+' && c != 'e' && c != 'E')
            return std::nullopt; // no "inf" or "nan" from an operator's text
    }
    double value = 0;
    auto result = std::from_chars(normal.data(), normal.data() + normal.size(), value);
    // Trailing characters, as in "1,5-", leave ptr short of the end, and a value too large for a
    // double sets ec, so both are refused.
    if (result.ec != std::errc() || result.ptr != normal.data() + normal.size())
        return std::nullopt;
    return value;
}

std::optional<long long> parseDecimal(std::string_view text)
{
    text = trimmed(text);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-')
            return std::nullopt;
    }
    if (text.empty())
        return std::nullopt;
    long long value = 0;
    // A value outside the range of long long sets ec, and text such as "0x10" or "12 " stops early
    // and is refused.
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace records
