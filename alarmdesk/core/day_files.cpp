/*
 * Places the day archive in a per-server folder under a temporary root, and reads and writes its
 * three part files with POSIX calls. Each operation opens its file through FileDescriptor, which
 * closes it on every return, and checks with fstat that it is a regular file. Writes go through
 * writeAll at a fixed offset and are followed by fsync. extend only appends past the current size,
 * overwrite only touches bytes below it, and replace writes a sibling ".new" file and renames it
 * over the target.
 */
#include "day_files.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace alarmdesk {
namespace {

// Indexed by ArchivePart, so its order must match that enum's values.
constexpr const char* Extensions[PartCount] = {".fm8", ".fp8", ".fz8"};

// Closes a descriptor on every way out.
class FileDescriptor
{
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

bool writeAll(int fd, std::string_view bytes, off_t at)
{
    while (!bytes.empty()) {
        // pwrite takes the offset itself, so after a short write the loop continues at at + n
        // without relying on a file position.
        const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), at);
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes counts as failure, which keeps the loop from spinning forever.
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
        at += n;
    }
    return true;
}

} // namespace

std::filesystem::path archiveFolder(const std::filesystem::path& tmpRoot, std::string_view host, int port)
{
    // Host "a/b" with port 2000 gives the tag "a_b-2000".
    std::string tag(host);
    for (char& c : tag)
        if (c == '/' || c == '\\' || c == '\0')
            c = '_';
    tag.push_back('-');
    tag.append(std::to_string(port));
    return tmpRoot / "temp" / tag;
}

bool createArchiveFolder(const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // Success is whether the directory exists afterwards, so a folder that already existed also
    // gives true; the error from create_directories is not checked.
    return std::filesystem::is_directory(folder, error);
}

std::string dayNameOf(double archiveDay) { return "mes_" + formatYyyymmdd(archiveDay); }

std::filesystem::path DayFiles::pathOf(std::string_view dayName, ArchivePart part) const
{
    return m_folder / (std::string(dayName) + Extensions[part]);
}

std::string DayFiles::read(std::string_view dayName, ArchivePart part) const
{
    const FileDescriptor fd(::open(pathOf(dayName, part).c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info{};
    if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    // A file larger than MaxPartSize yields only its first MaxPartSize bytes.
    const std::size_t wanted = static_cast<std::size_t>(std::min<int64_t>(info.st_size, MaxPartSize));
    std::string data(wanted, '\0');
    std::size_t got = 0;
    while (got < wanted) {
        const ssize_t n = ::read(fd.get(), data.data() + got, wanted - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    data.resize(got); // a file that shrank while read: what was there
    return data;
}

std::optional<std::size_t> DayFiles::extend(std::string_view dayName, ArchivePart part,
                                            std::string_view received) const
{
    std::error_code error;
    // A folder that has disappeared is created again before the file is opened.
    if (!std::filesystem::is_directory(m_folder, error) && !createArchiveFolder(m_folder))
        return std::nullopt;
    // There is no O_TRUNC or O_APPEND: an existing file keeps its bytes, and the write goes to an
    // explicit offset.
    const FileDescriptor fd(::open(pathOf(dayName, part).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    struct stat info{};
    if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    const auto size = static_cast<std::size_t>(info.st_size);
    // Bytes already on disk are taken as matching. A 100-byte file with 80 received bytes returns
    // 100 and writes nothing.
    if (size >= received.size())
        return size;
    // Only the tail is written: with 100 bytes on disk and 150 received, bytes 100..149 go to
    // offset 100.
    if (!writeAll(fd.get(), received.substr(size), static_cast<off_t>(size)) || ::fsync(fd.get()) != 0)
        return std::nullopt;
    return received.size();
}

bool DayFiles::overwrite(std::string_view dayName, ArchivePart part, std::size_t offset, std::string_view bytes) const
{
    const FileDescriptor fd(::open(pathOf(dayName, part).c_str(), O_WRONLY | O_CLOEXEC));
    struct stat info{};
    if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    const auto size = static_cast<std::size_t>(info.st_size);
    // An offset at or past the end returns true without writing, leaving those bytes to extend().
    if (offset >= size)
        return true;
    // Clamped to the file: with size 100, offset 90 and 20 bytes, only 10 bytes are written.
    bytes = bytes.substr(0, std::min(bytes.size(), size - offset));
    return writeAll(fd.get(), bytes, static_cast<off_t>(offset)) && ::fsync(fd.get()) == 0;
}

std::optional<std::size_t> DayFiles::replace(std::string_view dayName, ArchivePart part,
                                             std::string_view received) const
{
    std::error_code error;
    if (!std::filesystem::is_directory(m_folder, error) && !createArchiveFolder(m_folder))
        return std::nullopt;
    const std::filesystem::path target = pathOf(dayName, part);
    std::filesystem::path fresh = target;
    fresh += ".new";
    {
        // O_TRUNC discards any ".new" left by an interrupted replace. The block closes the
        // descriptor before the rename.
        const FileDescriptor fd(::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        if (fd.get() < 0 || !writeAll(fd.get(), received, 0) || ::fsync(fd.get()) != 0)
            return std::nullopt;
    }
    // The new file takes the target's name in one step; on failure the old file stays as it was.
    std::filesystem::rename(fresh, target, error);
    if (error)
        return std::nullopt;
    return received.size();
}

} // namespace alarmdesk
