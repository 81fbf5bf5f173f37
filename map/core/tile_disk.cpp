/*
 * Keeps map tiles as PNG files under a directory laid out z/x/y.png. It reads a tile with its
 * modification time, writes one through an atomic replace after creating its directories, and
 * removes one. Every filesystem error is caught through error codes or stream state and reported
 * as nullopt or false.
 */
#include "map/core/tile_disk.h"

#include "records/atomic_file.h"

#include <fstream>
#include <system_error>

namespace drawmap {

namespace {

WallTime toWallTime(std::filesystem::file_time_type time)
{
    // Converts the file clock to the system clock, then casts to the system clock's own duration.
    return std::chrono::time_point_cast<std::chrono::system_clock::duration>(std::chrono::file_clock::to_sys(time));
}

} // namespace

std::filesystem::path TileDisk::pathOf(int32_t z, int32_t x, int32_t y) const
{
    return m_directory / std::to_string(z) / std::to_string(x) / (std::to_string(y) + ".png");
}

std::optional<TileDisk::Cached> TileDisk::read(int32_t z, int32_t x, int32_t y) const
{
    const std::filesystem::path path = pathOf(z, x, y);
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    // The size is checked before anything is allocated, so a missing or oversized file gives
    // nullopt.
    if (error || size > MaxTileFileBytes)
        return std::nullopt;
    const auto modified = std::filesystem::last_write_time(path, error);
    if (error)
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    Cached cached;
    cached.bytes.resize(static_cast<std::size_t>(size));
    in.read(cached.bytes.data(), static_cast<std::streamsize>(size));
    // If the file shrank between the size check and the read, only the bytes actually read are
    // kept.
    cached.bytes.resize(static_cast<std::size_t>(in.gcount()));
    cached.modified = toWallTime(modified);
    return cached;
}

bool TileDisk::remove(int32_t z, int32_t x, int32_t y) const
{
    std::error_code error;
    // False when there was no file or the removal failed; the error code keeps it from throwing.
    return std::filesystem::remove(pathOf(z, x, y), error);
}

bool TileDisk::write(int32_t z, int32_t x, int32_t y, const std::string& bytes) const
{
    const std::filesystem::path path = pathOf(z, x, y);
    std::error_code error;
    // A failure to create the directories fails the write before replaceFile is tried.
    std::filesystem::create_directories(path.parent_path(), error);
    return !error && records::replaceFile(path, bytes);
}

} // namespace drawmap
