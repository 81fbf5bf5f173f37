#include "map/core/map_file_type.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using drawmap::MapFileType;

struct NameCase
{
    const char* name;
    MapFileType type;
};

class MapFileTypeByName : public ::testing::TestWithParam<NameCase> {};

TEST_P(MapFileTypeByName, FirstExtensionFoundAnywhereInTheLowerCasedNameWins)
{
    EXPECT_EQ(drawmap::mapFileType(GetParam().name), GetParam().type) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Names, MapFileTypeByName,
    ::testing::Values(NameCase{"Map.GIF", MapFileType::Gif},              // lower-cased first
                      NameCase{"plan.gif.bak", MapFileType::Gif},         // a substring, not the ending
                      NameCase{"temp.gif", MapFileType::Gif},
                      NameCase{"city.mif", MapFileType::Mif},
                      NameCase{"photo.JPG", MapFileType::Jpeg},
                      NameCase{"scan.bmp", MapFileType::Bmp},
                      NameCase{"roads.VSN", MapFileType::Layer},
                      NameCase{"a.vsn.mif", MapFileType::Mif},            // ".mif" is tested before ".vsn"
                      NameCase{"a.gif.jpg", MapFileType::Jpeg},           // ".jpg" before ".gif"
                      NameCase{"a.png.bmp", MapFileType::Bmp},            // the later additions come last
                      NameCase{"photo.jpeg", MapFileType::Jpeg},
                      NameCase{"tile.PNG", MapFileType::Png},
                      NameCase{"notes.txt", MapFileType::None},
                      NameCase{"gif", MapFileType::None},                 // no dot, no extension
                      NameCase{"", MapFileType::None}));

TEST(MapFileType, LowerCasingLeavesNonAsciiBytesAlone)
{
    // "Карта.GIF" in Windows-1251: the Cyrillic bytes stay as they are, the ASCII letters drop case.
    const std::string name = "\xCA\xE0\xF0\xF2\xE0.GIF";
    EXPECT_EQ(drawmap::lowerFileName(name), "\xCA\xE0\xF0\xF2\xE0.gif");
    EXPECT_EQ(drawmap::mapFileType(name), MapFileType::Gif);
}

} // namespace
