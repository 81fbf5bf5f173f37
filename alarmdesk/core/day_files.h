#pragma once
// Where the day archive lives on disk and how its files are read and grown.
//
// The folder is <tmp>/temp/<host>-<port>/; a day's files are its day name with ".fm8" (text pool),
// ".fp8" (record part) and ".fz8" (index). Files grow at their end, each write is flushed to disk
// before the next part is touched, and bytes the server sends again inside a file are written at
// their place: whenever the program dies, each file holds only the server's bytes, without gaps,
// and the sizes the next start reports make the server send exactly the rest.

#include "archive_format.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace alarmdesk {

// The largest part the workstation keeps (memory and file); chunks reaching beyond are refused.
inline constexpr int64_t MaxPartSize = int64_t{256} << 20;

// <tmpRoot>/temp/<host>-<port>. Path separators in the host are replaced so the folder stays
// inside <tmpRoot>/temp.
std::filesystem::path archiveFolder(const std::filesystem::path& tmpRoot, std::string_view host, int port);
// Creates the folder (and "temp" above it); false when that fails.
bool createArchiveFolder(const std::filesystem::path& folder);

// "mes_" + yyyymmdd of the day.
std::string dayNameOf(double archiveDay);

class DayFiles
{
public:
    explicit DayFiles(std::filesystem::path folder) : m_folder(std::move(folder)) {}

    const std::filesystem::path& folder() const { return m_folder; }
    std::filesystem::path pathOf(std::string_view dayName, ArchivePart part) const;

    // The whole file (at most MaxPartSize bytes); empty when it does not exist or cannot be read.
    std::string read(std::string_view dayName, ArchivePart part) const;

    // Makes the file hold `received` (the bytes of the part known to be the server's, from byte 0):
    // creates the file when missing, appends the bytes beyond its current size and flushes them to
    // disk. A file already as long or longer is left as it is. Returns the file's size afterwards;
    // nullopt when it could not be opened, written or flushed (it is then still a prefix).
    std::optional<std::size_t> extend(std::string_view dayName, ArchivePart part, std::string_view received) const;

    // Writes bytes the server sent again at `offset`, inside what the file already holds (bytes
    // beyond its end are left to extend(), so no gap can appear) and flushes them. False when the
    // file could not be opened, written or flushed.
    bool overwrite(std::string_view dayName, ArchivePart part, std::size_t offset, std::string_view bytes) const;

    // Replaces the whole file by `received`: written beside it, flushed, then renamed over it, so
    // the file is at every moment either its old bytes or exactly `received`. Used once the server
    // has emptied a part, after which the old bytes are no prefix of the server's part.
    std::optional<std::size_t> replace(std::string_view dayName, ArchivePart part, std::string_view received) const;

private:
    std::filesystem::path m_folder;
};

} // namespace alarmdesk
