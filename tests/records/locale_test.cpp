// Calendar arithmetic and the text forms of dates, times and numbers.

#include "records/datetime.h"
#include "records/locale.h"

#include <gtest/gtest.h>

using namespace records;

TEST(DateTime, CalendarDatesAndOleDaysAgree)
{
    struct Case { int year, month, day; double ole; };
    // Day 0 is 30 December 1899 and day 2 is 1 January 1900. The cases run from year 1 to year
    // 9999, and each one is checked both ways: from the calendar date to the day number, and back
    // again.
    const Case cases[] = {{1899, 12, 30, 0},     {1900, 1, 1, 2},      {2000, 1, 1, 36526},
                          {2000, 2, 29, 36585},  {2024, 12, 31, 45657}, {1899, 12, 29, -1},
                          {1, 1, 1, -693593},    {9999, 12, 31, 2958465}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ole);
        EXPECT_EQ(encodeDate(c.year, c.month, c.day), c.ole);
        const CalendarDateTime back = decodeDateTime(c.ole);
        EXPECT_EQ(back.year, c.year);
        EXPECT_EQ(back.month, c.month);
        EXPECT_EQ(back.day, c.day);
    }
    // encodeDate and encodeTime give an empty optional for impossible values: 29 February in the
    // non-leap year 2001, month 13 and hour 24.
    EXPECT_FALSE(encodeDate(2001, 2, 29));
    EXPECT_FALSE(encodeDate(2000, 13, 1));
    EXPECT_FALSE(encodeTime(24, 0, 0));
}

TEST(DateTime, NegativeDatesCountTheTimeForward)
{
    // In -1.25 the whole part -1 is 29 December 1899. The fraction .25 is counted forward from
    // that midnight, which gives 6:00, so splitting and recombining returns -1.25 unchanged.
    const CalendarDateTime t = decodeDateTime(-1.25);
    EXPECT_EQ(t.day, 29);
    EXPECT_EQ(t.hour, 6);
    EXPECT_EQ(oleCombine(oleDatePart(-1.25), oleTimePart(-1.25)), -1.25);
}

TEST(DateTime, TimeRoundsToTheMillisecondAndCarriesIntoTheNextDay)
{
    // 0.9999999999 of a day is about 86399.99999 seconds. That rounds to 86400.000 at the
    // millisecond, so it carries into 2 January at 0:00:00.000.
    const CalendarDateTime t = decodeDateTime(36526.0 + 0.9999999999);
    EXPECT_EQ(t.day, 2);
    EXPECT_EQ(t.hour, 0);
    EXPECT_EQ(t.millisecond, 0);
}

TEST(DateTime, TimeStampsCountSecondsFrom2000)
{
    EXPECT_EQ(timeStampToDateTime(0), OleDate_2000);
    // 90061 seconds is 86400 (one day) plus 3661 (1 h 1 min 1 s).
    EXPECT_NEAR(timeStampToDateTime(90061), OleDate_2000 + 1 + 3661.0 / 86400, 1e-9);
    EXPECT_EQ(dateTimeToTimeStamp(OleDate_2000 + 1 + 3661.0 / 86400), 90061);
    EXPECT_EQ(dateTimeToTimeStamp(OleDate_2000 - 1), -86400);
}

TEST(Locale, RussianDefaults)
{
    const Locale& ru = Locale::russian();
    const double moment = *encodeDate(2024, 3, 5) + *encodeTime(7, 8, 9);
    // The Russian defaults pad the day and month with zeros, write the hour with no leading zero
    // and use a comma for decimals. A moment with no time part prints only its date.
    EXPECT_EQ(formatDate(moment, ru), "05.03.2024");
    EXPECT_EQ(formatTime(moment, ru), "7:08:09");
    EXPECT_EQ(formatDateTime(moment, ru), "05.03.2024 7:08:09");
    EXPECT_EQ(formatDateTime(*encodeDate(2024, 3, 5), ru), "05.03.2024");
    EXPECT_EQ(formatFloat(1234.5, ru), "1234,5");
    Locale iso{"yyyy-MM-dd", "HH:mm", '.'};
    EXPECT_EQ(formatDateTime(moment, iso), "2024-03-05 07:08");
    EXPECT_EQ(formatFloat(0.5, iso), "0.5");
}

TEST(Locale, ParsesDatesAndTimesInTheLocaleOrder)
{
    const Locale& ru = Locale::russian();
    struct Case { const char* text; std::optional<double> value; };
    // The two-digit years 24 and 99 become 2024 and 1999. Spaces around and between the parts are
    // skipped, and a time on its own parses to just the day fraction.
    const Case cases[] = {
        {"05.03.2024", *encodeDate(2024, 3, 5)},
        {"5.3.2024 7:08", *encodeDate(2024, 3, 5) + *encodeTime(7, 8, 0)},
        {" 05.03.2024  07:08:09 ", *encodeDate(2024, 3, 5) + *encodeTime(7, 8, 9)},
        {"05.03.24", *encodeDate(2024, 3, 5)},
        {"05.03.99", *encodeDate(1999, 3, 5)},
        {"12:30", *encodeTime(12, 30, 0)},
        {"31.02.2024", std::nullopt},
        {"2024", std::nullopt},
        {"05.03.2024 25:00", std::nullopt},
        {"", std::nullopt},
        {"a.b.c", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = parseDateTime(c.text, ru);
        // ASSERT ends the case before an empty optional would be dereferenced.
        ASSERT_EQ(parsed.has_value(), c.value.has_value());
        if (parsed) {
            EXPECT_NEAR(*parsed, *c.value, 1e-9);
        }
    }
    EXPECT_NEAR(*parseDateTime("2024-03-05", Locale{"yyyy-MM-dd", "H:mm:ss", '.'}), *encodeDate(2024, 3, 5), 0);
}

TEST(Locale, NumbersFromText)
{
    const Locale& ru = Locale::russian();
    EXPECT_EQ(parseFloat("1,5", ru), 1.5);
    EXPECT_EQ(parseFloat(" -2,5E3 ", ru), -2500.0);
    // Only the locale's comma is accepted as the decimal separator. A period, "inf" and empty text
    // all give an empty result.
    EXPECT_FALSE(parseFloat("1.5", ru));
    EXPECT_FALSE(parseFloat("inf", ru));
    EXPECT_FALSE(parseFloat("", ru));
    EXPECT_EQ(parseDecimal(" +42 "), 42);
    EXPECT_EQ(parseDecimal("-7"), -7);
    // parseDecimal accepts one sign with spaces around it, but refuses a second sign, trailing
    // characters and a twenty-digit value beyond the 64-bit range.
    EXPECT_FALSE(parseDecimal("+-7"));
    EXPECT_FALSE(parseDecimal("4x"));
    EXPECT_FALSE(parseDecimal("99999999999999999999"));
}
