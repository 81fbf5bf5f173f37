/*
 * Maps a pen or brush style code to 0xRRGGBB. Codes 0..15 index the table, code 255 has a colour
 * of its own, and every other code gets none from knownStyleColor and grey from styleColor.
 */
#include "map/core/style_colors.h"

#include <array>

namespace drawmap {

namespace {

// Codes 0..15 as $00BBGGRR.
constexpr std::array<uint32_t, 16> StyleTable{
    0x000000, 0xFF8000, 0xB8CBEB, 0xCCFFFF, 0x0000FF, 0x008000, 0x0066CC, 0xC0C0C0,
    0xD9D9FF, 0xD9D9FF, 0xFFCCD2, 0xECF1B8, 0xE6E6FF, 0xE6E6E6, 0x7F7F7F, 0xE5E5E5,
};
constexpr uint8_t ExtraCode = 255;
constexpr uint32_t ExtraColor = 0x02CBFD;

} // namespace

std::optional<uint32_t> knownStyleColor(uint8_t code)
{
    if (code < StyleTable.size())
        return swapRedBlue(StyleTable[code]);
    if (code == ExtraCode)
        return swapRedBlue(ExtraColor);
    return std::nullopt;
}

uint32_t styleColor(uint8_t code)
{
    return knownStyleColor(code).value_or(UnknownStyleColor);
}

} // namespace drawmap
