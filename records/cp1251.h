#pragma once
// Windows-1251, the 8-bit text encoding of the wire, the files and the server tables.
//
// Logic code keeps every text as Windows-1251 bytes; windows and JSON output convert at the edge.
// All 256 byte values survive a round trip: the one unassigned byte (0x98) maps to U+0098.

#include <string>
#include <string_view>

namespace records::cp1251 {

// Unicode code point of one Windows-1251 byte.
char32_t toUnicode(unsigned char byte);

// The Windows-1251 byte of a code point, or '?' when the encoding has none.
char fromUnicode(char32_t codePoint);

std::string toUtf8(std::string_view text);

// Invalid UTF-8 sequences and characters without a Windows-1251 byte become '?'.
std::string fromUtf8(std::string_view utf8);

// Lower case of Latin and Cyrillic letters (including Ё and the other Cyrillic letters of the
// upper half); every other byte is returned unchanged.
char toLower(char c);
std::string toLower(std::string_view text);

// Case-insensitive search and comparison for Latin and Cyrillic letters.
bool containsNoCase(std::string_view haystack, std::string_view needle);
bool equalNoCase(std::string_view a, std::string_view b);
int compareNoCase(std::string_view a, std::string_view b);

} // namespace records::cp1251
