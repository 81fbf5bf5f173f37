#pragma once
// The tiles' label font: 5 x 7 pixel glyphs for capital letters (Cyrillic, and the Latin ones
// that look like Cyrillic), digits and a little punctuation, indexed by Windows-1251 byte.
// Labels are written in capitals, which is also how the old paper maps wrote place names.

#include <cstdint>
#include <string>
#include <string_view>

namespace msgserver::tilefont {

inline constexpr int GlyphWidth = 5;
inline constexpr int GlyphHeight = 7;
inline constexpr int Advance = GlyphWidth + 1;

// The glyph's rows, top first, bit 4 the leftmost pixel; null for a byte without a glyph (it
// takes the place of a space).
const uint8_t* glyph(uint8_t character);

// Capital letters of a Windows-1251 text (Cyrillic and Latin).
std::string capitals(std::string_view text);

inline int textWidth(std::string_view text)
{
    return text.empty() ? 0 : static_cast<int>(text.size()) * Advance - 1;
}

} // namespace msgserver::tilefont
