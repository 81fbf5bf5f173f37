// Degrees, minutes, seconds and hundredths as the calibration window reads and shows them.

#include "map/core/calibration_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <tuple>

namespace {

using namespace drawmap;

struct DmsCase
{
    const char* name;
    int d, m, s, h;
    double expected;
};

class DmsToDegrees : public testing::TestWithParam<DmsCase>
{
};

TEST_P(DmsToDegrees, FieldsGiveDegrees)
{
    const DmsCase& c = GetParam();
    EXPECT_DOUBLE_EQ(dmsToDegrees(c.d, c.m, c.s, c.h), c.expected);
}

// Each expected value is d + (m*6000 + s*100 + h) / 360000 with every field taken modulo 256.
// Moscow gives 45*6000 + 21*100 + 50 = 272150, 300 degrees becomes 44, and 250 hundredths simply
// adds 250/360000 instead of carrying into seconds.
INSTANTIATE_TEST_SUITE_P(
    Cases, DmsToDegrees,
    testing::Values(DmsCase{"Moscow", 55, 45, 21, 50, 55.0 + 272150.0 / 360000.0},
                    DmsCase{"DegreesModulo256", 300, 0, 0, 0, 44.0},
                    DmsCase{"EveryFieldModulo256", 256, 256 + 30, 256 + 15, 256 + 7, (30 * 6000 + 15 * 100 + 7) / 360000.0},
                    DmsCase{"HundredthsOver100Carry", 10, 0, 0, 250, 10.0 + 250.0 / 360000.0},
                    DmsCase{"Zero", 0, 0, 0, 0, 0.0},
                    DmsCase{"Largest", 255, 255, 255, 255, 255.0 + (255 * 6000 + 255 * 100 + 255) / 360000.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DmsToDegrees, MoscowIs55Point7559722)
{
    // 272150 / 360000 = 0.7559722..., so the tolerance of 1e-7 pins the seventh decimal.
    EXPECT_NEAR(dmsToDegrees(55, 45, 21, 50), 55.7559722, 1e-7);
}

TEST(DmsField, EditTextsAreReadAsBytes)
{
    const struct
    {
        const char* text;
        int value;
    } cases[] = {{"", 0}, {"0", 0}, {"55", 55}, {"255", 255}, {"256", 0}, {"300", 44}, {"999", 231},
                 {"12a", 12}, {"x12", 0},
                 // Kept modulo 256 while it grows: 99999999999999999999 mod 256 = 255, no overflow.
                 {"99999999999999999999", 255}};
    // Leading digits are read up to the first non-digit, so 12a gives 12 and x12 gives 0. The
    // result wraps modulo 256, so 999 - 3*256 = 231.
    for (const auto& c : cases)
        EXPECT_EQ(dmsField(c.text), c.value) << c.text;
}

TEST(DegreesToDms, ShowsValuesToTheHundredth)
{
    const auto moscow = degreesToDms(dmsToDegrees(55, 45, 21, 50));
    ASSERT_TRUE(moscow);
    EXPECT_EQ(moscow->degrees, 55);
    EXPECT_EQ(moscow->minutes, 45);
    EXPECT_EQ(moscow->seconds, 21);
    EXPECT_EQ(moscow->hundredths, 50);

    // Every typed value comes back as the same fields.
    for (int d : {0, 1, 37, 89, 179, 255})
        for (int m : {0, 1, 30, 59})
            for (int s : {0, 7, 59})
                for (int h : {0, 1, 50, 99}) {
                    // Hundredths up to 99, and seconds and minutes up to 59, survive the division
                    // by 360000 and the conversion back exactly.
                    const auto back = degreesToDms(dmsToDegrees(d, m, s, h));
                    ASSERT_TRUE(back);
                    EXPECT_EQ(std::tie(back->degrees, back->minutes, back->seconds, back->hundredths),
                              std::tie(d, m, s, h));
                }

    // A value a hair under a whole degree rounds up to it; a negative value shows its magnitude.
    const auto carry = degreesToDms(36.9999999999);
    ASSERT_TRUE(carry);
    EXPECT_EQ(carry->degrees, 37);
    // Minutes, seconds and hundredths are never negative here, so a sum of zero means all three
    // are 0.
    EXPECT_EQ(carry->minutes + carry->seconds + carry->hundredths, 0);
    const auto west = degreesToDms(-12.5);
    ASSERT_TRUE(west);
    EXPECT_EQ(west->degrees, 12);
    EXPECT_EQ(west->minutes, 30);
}

TEST(DegreesToDms, NothingForValuesTheEditsCannotShow)
{
    EXPECT_FALSE(degreesToDms(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(degreesToDms(std::numeric_limits<double>::infinity()));
    // 1000 is refused while 999.5 is still shown, so the limit lies between these two cases.
    EXPECT_FALSE(degreesToDms(1e300));
    EXPECT_FALSE(degreesToDms(1000.0));
    EXPECT_TRUE(degreesToDms(999.5));
}

} // namespace
