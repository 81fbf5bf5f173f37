/*
 * Lower-cases the name, then returns the type of the first listed extension that occurs anywhere
 * in it, or None when none occurs.
 */
#include "map/core/map_file_type.h"

#include <array>
#include <utility>

namespace drawmap {

std::string lowerFileName(std::string_view name)
{
    std::string lower(name);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

MapFileType mapFileType(std::string_view name)
{
    static constexpr std::array<std::pair<std::string_view, MapFileType>, 7> extensions{{
        {".mif", MapFileType::Mif},
        {".jpg", MapFileType::Jpeg},
        {".bmp", MapFileType::Bmp},
        {".gif", MapFileType::Gif},
        {".vsn", MapFileType::Layer},
        {".jpeg", MapFileType::Jpeg},
        {".png", MapFileType::Png},
    }};
    const std::string lower = lowerFileName(name);
    for (const auto& [extension, type] : extensions) {
        // find matches the extension at any position, not only at the end of the name.
        if (lower.find(extension) != std::string::npos)
            return type;
    }
    return MapFileType::None;
}

} // namespace drawmap
