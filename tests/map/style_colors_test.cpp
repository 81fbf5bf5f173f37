/*
 * Checks styleColor's lookup from a one-byte style code to 0xRRGGBB. The table values are noted
 * with red in the lowest byte, so $FF8000 comes back as 0x0080FF. Codes 16, 17, 100 and 254 have
 * no entry: knownStyleColor returns no value for them and styleColor gives UnknownStyleColor,
 * while 0 and 255 are in the table.
 */
#include "map/core/style_colors.h"

#include <gtest/gtest.h>

namespace {

using drawmap::styleColor;

struct ColorCase
{
    int code;
    uint32_t rgb;   // 0xRRGGBB
};

class StyleColor : public ::testing::TestWithParam<ColorCase> {};

TEST_P(StyleColor, TableValuesHaveRedInTheLowestByte)
{
    EXPECT_EQ(styleColor(static_cast<uint8_t>(GetParam().code)), GetParam().rgb) << "code " << GetParam().code;
}

INSTANTIATE_TEST_SUITE_P(
    Codes, StyleColor,
    ::testing::Values(ColorCase{0, 0x000000},
                      ColorCase{1, 0x0080FF},    // $FF8000: blue FF, green 80
                      ColorCase{2, 0xEBCBB8},
                      ColorCase{4, 0xFF0000},    // $0000FF: red, the outline of pen 4
                      ColorCase{5, 0x008000},    // green, the fill of brush 5
                      ColorCase{6, 0xCC6600},
                      ColorCase{8, 0xFFD9D9},
                      ColorCase{10, 0xD2CCFF},
                      ColorCase{11, 0xB8F1EC},
                      ColorCase{14, 0x7F7F7F},
                      ColorCase{15, 0xE5E5E5},
                      ColorCase{255, 0xFDCB02}));

TEST(StyleColorFallback, CodesOutsideTheTableAreGrey)
{
    for (int code : {16, 17, 100, 254}) {
        EXPECT_FALSE(drawmap::knownStyleColor(static_cast<uint8_t>(code)).has_value()) << code;
        EXPECT_EQ(styleColor(static_cast<uint8_t>(code)), drawmap::UnknownStyleColor) << code;
    }
    EXPECT_TRUE(drawmap::knownStyleColor(0).has_value());
}

} // namespace
