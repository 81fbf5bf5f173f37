#pragma once
// Colours of the style codes that layer-file records carry for their pen and brush.
//
// The table is kept as the system writes it, 32-bit values with red in the lowest byte
// ($00BBGGRR: $0000FF is red); styleColor() hands out 0xRRGGBB, the order painting code expects.

#include <cstdint>
#include <optional>

namespace drawmap {

// What a code outside the table is drawn with: a neutral grey, visible on the background and on
// every colour of the table, so that a record with an unknown style still shows without
// pretending to be one of the known kinds.
inline constexpr uint32_t UnknownStyleColor = 0x808080;

// 0xRRGGBB of a known code; nullopt for codes outside the table.
std::optional<uint32_t> knownStyleColor(uint8_t code);

// 0xRRGGBB of a code; UnknownStyleColor for codes outside the table.
uint32_t styleColor(uint8_t code);

// $00BBGGRR to 0xRRGGBB (and back: the conversion is its own inverse).
constexpr uint32_t swapRedBlue(uint32_t value)
{
    return ((value & 0xFF) << 16) | (value & 0xFF00) | ((value >> 16) & 0xFF);
}

} // namespace drawmap
