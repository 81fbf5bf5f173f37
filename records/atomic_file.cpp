/*
 * Replaces a file's contents with a given byte string through a ".part" sibling. The bytes are
 * written and synced to the sibling, which gets its final mode only then and is renamed over the
 * target, so a reader sees either the old file or the whole new one. The folder is synced
 * afterwards so the rename itself is kept.
 */
#include "records/atomic_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace records {

namespace {

// Closes a descriptor on every way out; the result of close counts (some file systems report a
// failed write only there).
class Descriptor
{
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() { close(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    // Returns true when already closed, so the destructor's call after an explicit close does
    // nothing.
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

// Loops until every byte is written: partial writes continue from where they stopped, EINTR
// retries, and a zero-byte write counts as failure so the loop cannot spin.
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

// Builds the message from the current errno, so callers must keep errno from the failing call
// until here.
bool fail(std::string* error, const std::string& what)
{
    if (error)
        *error = what + ": " + std::strerror(errno);
    return false;
}

} // namespace

std::filesystem::path partialFileOf(const std::filesystem::path& path)
{
    std::filesystem::path partial = path;
    partial += ".part";
    return partial;
}

bool replaceFile(const std::filesystem::path& path, std::string_view bytes, std::string* error, mode_t mode)
{
    const std::filesystem::path partial = partialFileOf(path);
    std::error_code ignored;
    // A partial file left by a crash is thrown away; a link standing there is removed, not followed.
    std::filesystem::remove(partial, ignored);
    {
        // O_EXCL with mode 0600 makes the file new and private while written; the requested mode
        // comes only after fsync.
        Descriptor fd(::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (fd.get() < 0)
            return fail(error, "cannot create " + partial.string());
        const bool written = writeAll(fd.get(), bytes) && ::fsync(fd.get()) == 0 && ::fchmod(fd.get(), mode) == 0;
        // close may overwrite errno, so the write error is kept; a close failure after a good
        // write reports close's own errno.
        const int writeErrno = errno;
        if (!fd.close() || !written) {
            errno = written ? errno : writeErrno;
            fail(error, "cannot write " + partial.string());
            std::filesystem::remove(partial, ignored);
            return false;
        }
    }
    if (::rename(partial.c_str(), path.c_str()) != 0) {
        fail(error, "cannot rename " + partial.string() + " over " + path.string());
        std::filesystem::remove(partial, ignored);
        return false;
    }
    // The directory sync's result is not checked: once the rename succeeded, true is returned.
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    const Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0)
        ::fsync(dir.get());
    return true;
}

} // namespace records
