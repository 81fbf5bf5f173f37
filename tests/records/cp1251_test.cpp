/*
 * Checks the conversion between Windows-1251 bytes and UTF-8 or single code points, then the
 * case-folding helpers that work on those bytes: lowering, search, equality and ordering without
 * regard to case.
 */
#include "records/cp1251.h"

#include <gtest/gtest.h>

using namespace records;

TEST(Cp1251, EveryByteSurvivesRoundTripThroughUtf8)
{
    // All 256 byte values in order; each must come back unchanged.
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    const std::string utf8 = cp1251::toUtf8(all);
    EXPECT_EQ(cp1251::fromUtf8(utf8), all);
}

TEST(Cp1251, KnownLettersMapToTheirUnicodeCharacters)
{
    struct Case { unsigned char byte; char32_t codePoint; };
    const Case cases[] = {{'A', U'A'}, {0xC0, U'А'}, {0xDF, U'Я'}, {0xE0, U'а'}, {0xFF, U'я'},
                          {0xA8, U'Ё'}, {0xB8, U'ё'}, {0xB9, U'№'}, {0x88, U'€'}, {0x96, U'–'}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.byte));
        EXPECT_EQ(cp1251::toUnicode(c.byte), c.codePoint);
        // The reverse direction is checked on the same pair, so each code point maps back to
        // exactly this byte.
        EXPECT_EQ(static_cast<unsigned char>(cp1251::fromUnicode(c.codePoint)), c.byte);
    }
}

TEST(Cp1251, Utf8TextConvertsBothWays)
{
    const std::string utf8 = "Связь с сервером отсутствует";
    const std::string bytes = cp1251::fromUtf8(utf8);
    EXPECT_EQ(bytes.size(), 28u); // one byte per character
    EXPECT_EQ(cp1251::toUtf8(bytes), utf8);
}

TEST(Cp1251, UnmappableAndMalformedInputBecomesQuestionMark)
{
    EXPECT_EQ(cp1251::fromUtf8("\xE4\xB8\xAD"), "?"); // a CJK character
    EXPECT_EQ(cp1251::fromUtf8("a\xC3"), "a?");        // truncated sequence
    // A lone 0xFF can never start a UTF-8 sequence.
    EXPECT_EQ(cp1251::fromUtf8("\xFF"), "?");
}

TEST(Cp1251, LowerCaseCoversLatinAndCyrillic)
{
    EXPECT_EQ(cp1251::toUtf8(cp1251::toLower(cp1251::fromUtf8("ПОЖАР Ёлка ЇЄІЎ Fire 12"))),
              "пожар ёлка їєіў fire 12");
}

TEST(Cp1251, CaseInsensitiveSearchAndCompare)
{
    const std::string hay = cp1251::fromUtf8("Школа №5, ул. Ленина");
    struct Case { const char* needle; bool found; };
    // An empty needle counts as found.
    const Case cases[] = {{"ШКОЛА", true}, {"ленина", true}, {"№5", true}, {"", true},
                          {"лениН", true}, {"ленинград", false}, {"Школа №6", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.needle);
        EXPECT_EQ(cp1251::containsNoCase(hay, cp1251::fromUtf8(c.needle)), c.found);
    }
    EXPECT_TRUE(cp1251::equalNoCase(cp1251::fromUtf8("ЁЖ"), cp1251::fromUtf8("ёж")));
    // б sorts before в regardless of case, and when the prefixes are equal the longer text sorts
    // after.
    EXPECT_LT(cp1251::compareNoCase(cp1251::fromUtf8("аб"), cp1251::fromUtf8("АВ")), 0);
    EXPECT_GT(cp1251::compareNoCase("abc", "AB"), 0);
}
