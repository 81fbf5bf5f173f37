/*
 * Converts between Windows-1251 bytes and Unicode, and folds case through a 256-entry table built
 * at compile time. Bytes below 0x80 map to themselves, 0xC0..0xFF map arithmetically onto one
 * contiguous Cyrillic run, and 0x80..0xBF map through a 64-entry table that the reverse direction
 * searches. UTF-8 is decoded in up to four bytes and written in up to three. The case-insensitive
 * search and comparisons lower every byte through the same table, so they agree with toLower.
 */
#include "cp1251.h"

#include <array>
#include <cstdint>

namespace records::cp1251 {
namespace {

// Code points of bytes 0x80..0xBF; 0xC0..0xFF are U+0410..U+044F in order.
constexpr std::array<char16_t, 64> UpperHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, // 0x80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, // 0x88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 0x90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, // 0x98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, // 0xA0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, // 0xA8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, // 0xB0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, // 0xB8
};

constexpr std::array<unsigned char, 256> makeLowerTable()
{
    // The table starts as the identity, so every byte not raised below lowers to itself.
    std::array<unsigned char, 256> t{};
    for (int i = 0; i < 256; ++i)
        t[i] = static_cast<unsigned char>(i);
    for (int i = 'A'; i <= 'Z'; ++i)
        t[i] = static_cast<unsigned char>(i + 32);
    for (int i = 0xC0; i <= 0xDF; ++i)
        t[i] = static_cast<unsigned char>(i + 32);
    // Upper-half capitals whose small letters are elsewhere in the table.
    constexpr unsigned char pairs[][2] = {{0x80, 0x90}, {0x81, 0x83}, {0x8A, 0x9A}, {0x8C, 0x9C},
                                          {0x8D, 0x9D}, {0x8E, 0x9E}, {0x8F, 0x9F}, {0xA1, 0xA2},
                                          {0xA3, 0xBC}, {0xA5, 0xB4}, {0xA8, 0xB8}, {0xAA, 0xBA},
                                          {0xAF, 0xBF}, {0xB2, 0xB3}, {0xBD, 0xBE}};
    // The pairs are written last and only at their capital's index, so no small letter maps back
    // up.
    for (const auto& p : pairs)
        t[p[0]] = p[1];
    return t;
}

constexpr std::array<unsigned char, 256> LowerTable = makeLowerTable();

// Every code point that toUnicode yields lies below 0x10000, so three bytes suffice here; for
// example, U+0410 becomes 0xD0 0x90.
void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Decodes one UTF-8 sequence at text[i]; advances i. Returns U+FFFD for a malformed sequence.
char32_t nextCodePoint(std::string_view text, std::size_t& i)
{
    const auto lead = static_cast<unsigned char>(text[i++]);
    if (lead < 0x80)
        return lead;
    int extra = 0;
    char32_t cp = 0;
    // The lead byte's high bits give the count of continuation bytes and its low bits the payload;
    // a lone continuation byte or a lead from 0xF8 up yields U+FFFD after consuming only that
    // byte.
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        cp = lead & 0x07;
    } else {
        return 0xFFFD;
    }
    for (int k = 0; k < extra; ++k) {
        // A missing or non-continuation byte ends the sequence without being consumed, so the next
        // call reads it as a lead.
        if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            return 0xFFFD;
        cp = (cp << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
    }
    return cp;
}

} // namespace

// For example, 0xC5 gives 0x0410 + 5 = U+0415, and 0x80 reads UpperHalf[0].
char32_t toUnicode(unsigned char byte)
{
    if (byte < 0x80)
        return byte;
    if (byte >= 0xC0)
        return 0x0410 + (byte - 0xC0);
    return UpperHalf[byte - 0x80];
}

// This is the inverse of toUnicode: the same two ranges by arithmetic, then a linear search of
// UpperHalf whose index plus 0x80 is the byte.
char fromUnicode(char32_t cp)
{
    if (cp < 0x80)
        return static_cast<char>(cp);
    if (cp >= 0x0410 && cp <= 0x044F)
        return static_cast<char>(0xC0 + (cp - 0x0410));
    for (std::size_t i = 0; i < UpperHalf.size(); ++i) {
        if (UpperHalf[i] == cp)
            return static_cast<char>(0x80 + i);
    }
    return '?';
}

std::string toUtf8(std::string_view text)
{
    std::string out;
    // Most Cyrillic letters take two UTF-8 bytes; the string still grows past this for three-byte
    // code points.
    out.reserve(text.size() * 2);
    for (char c : text)
        appendUtf8(out, toUnicode(static_cast<unsigned char>(c)));
    return out;
}

std::string fromUtf8(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    // Each call consumes at least one byte, so the loop ends; U+FFFD has no Windows-1251 byte and
    // becomes '?'.
    while (i < utf8.size())
        out.push_back(fromUnicode(nextCodePoint(utf8, i)));
    return out;
}

char toLower(char c)
{
    return static_cast<char>(LowerTable[static_cast<unsigned char>(c)]);
}

std::string toLower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = toLower(c);
    return out;
}

// An empty needle matches any haystack, even an empty one; otherwise every start where the needle
// fits is tried, so a haystack of 5 and a needle of 2 try starts 0..3.
bool containsNoCase(std::string_view haystack, std::string_view needle)
{
    if (needle.empty())
        return true;
    if (needle.size() > haystack.size())
        return false;
    const std::size_t last = haystack.size() - needle.size();
    for (std::size_t start = 0; start <= last; ++start) {
        std::size_t k = 0;
        while (k < needle.size() && toLower(haystack[start + k]) == toLower(needle[k]))
            ++k;
        if (k == needle.size())
            return true;
    }
    return false;
}

// Lowered bytes are compared as unsigned, so Cyrillic sorts after ASCII; on a common prefix the
// shorter text comes first.
int compareNoCase(std::string_view a, std::string_view b)
{
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(toLower(a[i]));
        const auto cb = static_cast<unsigned char>(toLower(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool equalNoCase(std::string_view a, std::string_view b)
{
    // The size test settles texts of different lengths without a scan.
    return a.size() == b.size() && compareNoCase(a, b) == 0;
}

} // namespace records::cp1251
