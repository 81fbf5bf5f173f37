#include "map/core/tile_disk.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <system_error>

namespace drawmap {

namespace {

WallTime toWallTime(std::filesystem::file_time_type time)
{
    return std::chrono::time_point_cast<std::chrono::system_clock::duration>(std::chrono::file_clock::to_sys(time));
}

bool writeAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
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
    cached.bytes.resize(static_cast<std::size_t>(in.gcount()));
    cached.modified = toWallTime(modified);
    return cached;
}

bool TileDisk::remove(int32_t z, int32_t x, int32_t y) const
{
    std::error_code error;
    return std::filesystem::remove(pathOf(z, x, y), error);
}

bool TileDisk::write(int32_t z, int32_t x, int32_t y, const std::string& bytes) const
{
    const std::filesystem::path path = pathOf(z, x, y);
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error)
        return false;
    std::filesystem::path partial = path;
    partial += ".part";
    // O_EXCL and O_NOFOLLOW: never write through a file or link someone left at the partial name.
    std::filesystem::remove(partial, error);
    const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        std::filesystem::remove(partial, error);
        return false;
    }
    std::filesystem::rename(partial, path, error);
    if (error) {
        std::filesystem::remove(partial, error);
        return false;
    }
    return true;
}

} // namespace drawmap
