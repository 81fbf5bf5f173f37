#include "map_file.h"

#include "records/atomic_file.h"

namespace alarmdesk {

bool writeMapFile(const std::filesystem::path& folder, std::string_view bytes)
{
    // The old map is not the one asked for: when the new one cannot be written, none is shown.
    if (records::replaceFile(folder / MapFileName, bytes))
        return true;
    removeMapFile(folder);
    return false;
}

void removeMapFile(const std::filesystem::path& folder)
{
    std::error_code ignored;
    std::filesystem::remove(folder / MapFileName, ignored);
}

} // namespace alarmdesk
