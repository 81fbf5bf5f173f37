#pragma once
// Which reader a map file goes to, decided by its name alone.
//
// The name is lower-cased and searched for the extensions in a fixed order; the first one that
// occurs anywhere in the name wins, so "Map.GIF" is a GIF and so is "plan.gif.bak". The order
// matters for names that hold two of them ("a.vsn.mif" is MIF). ".jpeg" and ".png" come last so
// that they never take a name the older extensions already claim.

#include <cstdint>
#include <string>
#include <string_view>

namespace drawmap {

enum class MapFileType : uint8_t { None, Mif, Jpeg, Bmp, Gif, Layer, Png };

// ASCII letters lower-cased; every other byte (Windows-1251 letters included) is left alone.
std::string lowerFileName(std::string_view name);

MapFileType mapFileType(std::string_view name);

// Whether files of this type become vector frames (layer files and MIF) or raster frames.
constexpr bool isVectorFileType(MapFileType type) { return type == MapFileType::Mif || type == MapFileType::Layer; }
constexpr bool isRasterFileType(MapFileType type)
{
    return type == MapFileType::Jpeg || type == MapFileType::Bmp || type == MapFileType::Gif || type == MapFileType::Png;
}

} // namespace drawmap
