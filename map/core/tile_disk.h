#pragma once
// The disk cache of tiles: <dir>/<z>/<x>/<y>.png. Files older than fourteen times "23:59:59" are
// expired: deleted when next needed while the link is up, kept and shown while it is down. Tiles
// received from the server are written here so the next start draws from disk.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace drawmap {

using WallTime = std::chrono::system_clock::time_point;

constexpr std::chrono::seconds TileCacheLifetime{14 * (23 * 3600 + 59 * 60 + 59)};
// No tile is larger than this; a bigger file in the cache is not a tile.
constexpr std::uintmax_t MaxTileFileBytes = 4u << 20;

class TileDisk
{
public:
    explicit TileDisk(std::filesystem::path directory) : m_directory(std::move(directory)) {}

    const std::filesystem::path& directory() const { return m_directory; }
    std::filesystem::path pathOf(int32_t z, int32_t x, int32_t y) const;

    struct Cached
    {
        std::string bytes;
        WallTime modified;
    };
    std::optional<Cached> read(int32_t z, int32_t x, int32_t y) const;
    bool remove(int32_t z, int32_t x, int32_t y) const;
    // Written beside and renamed over, so a crash never leaves half a tile under the tile's name.
    bool write(int32_t z, int32_t x, int32_t y, const std::string& bytes) const;

private:
    std::filesystem::path m_directory;
};

inline bool tileExpired(WallTime modified, WallTime now)
{
    return now > modified + TileCacheLifetime;
}

} // namespace drawmap
