#include "map_file.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace alarmdesk {
namespace {

constexpr const char* PartialSuffix = ".part";

// Closes a descriptor on every way out.
class Descriptor
{
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() { close(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    // The close result counts: some file systems report a failed write only here.
    bool close()
    {
        if (m_fd < 0)
            return true;
        const bool ok = ::close(m_fd) == 0;
        m_fd = -1;
        return ok;
    }

private:
    int m_fd;
};

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The rename itself reaches the disk only when the folder is flushed too.
void flushFolder(const std::filesystem::path& folder)
{
    const Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0)
        ::fsync(fd.get());
}

} // namespace

bool writeMapFile(const std::filesystem::path& folder, std::string_view bytes)
{
    const std::filesystem::path target = folder / MapFileName;
    const std::filesystem::path partial = folder / (std::string(MapFileName) + PartialSuffix);
    std::error_code error;
    // A partial file left by a crash is thrown away; whatever stands under its name (a link
    // planted there, say) is never followed.
    std::filesystem::remove(partial, error);
    bool written = false;
    {
        Descriptor fd(::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
        written = fd.get() >= 0 && writeAll(fd.get(), bytes) && ::fsync(fd.get()) == 0;
        written = fd.close() && written;
    }
    if (written) {
        std::filesystem::rename(partial, target, error);
        written = !error;
    }
    if (!written) {
        std::filesystem::remove(partial, error);
        removeMapFile(folder);
        return false;
    }
    flushFolder(folder);
    return true;
}

void removeMapFile(const std::filesystem::path& folder)
{
    std::error_code ignored;
    std::filesystem::remove(folder / MapFileName, ignored);
}

} // namespace alarmdesk
