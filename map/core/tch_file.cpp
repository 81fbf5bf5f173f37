/*
 * Reads, checks and writes the small binary calibration file kept beside a map file.
 * calibrationFileName derives its path from the map path, and readCalibrationFile opens only a
 * regular file, reads at most one byte past the largest valid size, and hands the bytes to
 * parseCalibration. That function rejects the whole file with a TchStatus on the first fault.
 * writeCalibrationFile serializes the points and replaces the file atomically, and tchStatusText
 * turns each status into a message.
 */
#include "map/core/tch_file.h"

#include "records/atomic_file.h"
#include "records/byteio.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace drawmap {

namespace {

constexpr std::string_view CalibrationSuffix = "tch";

// `suffix` must be lower case; only the text side is lowered.
bool endsWithNoCase(std::string_view text, std::string_view suffix)
{
    if (text.size() < suffix.size())
        return false;
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        const char a = text[text.size() - suffix.size() + i];
        const char lower = (a >= 'A' && a <= 'Z') ? static_cast<char>(a - 'A' + 'a') : a;
        if (lower != suffix[i])
            return false;
    }
    return true;
}

// Closes a descriptor on every path out of the writer.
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
    bool close()
    {
        // m_fd is set to -1 before closing, so the destructor never closes it a second time, even
        // when close fails.
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};


} // namespace

const char* tchStatusText(TchStatus status)
{
    switch (status) {
    case TchStatus::Ok: return "ok";
    case TchStatus::Missing: return "no calibration file";
    case TchStatus::NoName: return "the map file name gives no calibration file name";
    case TchStatus::Unreadable: return "the calibration file cannot be read";
    case TchStatus::TooShort: return "the calibration file is shorter than its point count";
    case TchStatus::BadCount: return "the calibration file's point count is outside 0..6";
    case TchStatus::Truncated: return "the calibration file holds fewer points than its count says";
    case TchStatus::BadValue: return "the calibration file holds a latitude or longitude that is not a number";
    case TchStatus::WriteFailed: return "the calibration file cannot be written";
    }
    return "unknown calibration file status";
}

std::optional<std::string> calibrationFileName(std::string_view mapFile)
{
    const std::size_t slash = mapFile.find_last_of('/');
    // The length of the part after the last '/': "maps/ab" gives 2, which is too short for a name.
    const std::size_t nameLength = slash == std::string_view::npos ? mapFile.size() : mapFile.size() - slash - 1;
    if (nameLength < CalibrationSuffix.size() || endsWithNoCase(mapFile, CalibrationSuffix))
        return std::nullopt;
    // "maps/plan.PNG" gives "maps/plan.tch". The check above ignores case, so "x.TCH" gives no
    // name.
    std::string name(mapFile.substr(0, mapFile.size() - CalibrationSuffix.size()));
    name += CalibrationSuffix;
    return name;
}

ParsedCalibration parseCalibration(std::string_view bytes)
{
    records::ByteReader in(bytes);
    // Fewer than four bytes cannot even hold the count.
    if (!in.has(TchCountSize))
        return {{}, TchStatus::TooShort};
    const int32_t count = in.i32();
    if (count < 0 || count > MaxCalibrationPoints)
        return {{}, TchStatus::BadCount};
    // The count is at most 6, so the product cannot overflow. A count of 2 needs 50 bytes after
    // the count, 54 in all.
    if (!in.has(static_cast<std::size_t>(count) * TchRecordSize))
        return {{}, TchStatus::Truncated};

    ParsedCalibration parsed;
    parsed.points.reserve(static_cast<std::size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        CalibrationRecord record;
        record.x = in.i32();
        record.y = in.i32();
        record.latitude = in.f64();
        record.longitude = in.f64();
        // The padding byte is skipped unread.
        in.skip(1);
        // One bad record rejects the whole file, and no points are returned.
        if (!std::isfinite(record.latitude) || !std::isfinite(record.longitude))
            return {{}, TchStatus::BadValue};
        parsed.points.push_back(record);
    }
    return parsed;
}

std::string serializeCalibration(const std::vector<CalibrationRecord>& points)
{
    std::string bytes;
    // Reserves the exact size: 4 + 25 per point.
    bytes.reserve(TchCountSize + TchRecordSize * points.size());
    records::ByteWriter out(bytes);
    out.i32(static_cast<int32_t>(points.size()));
    for (const CalibrationRecord& record : points) {
        out.i32(record.x);
        out.i32(record.y);
        out.f64(record.latitude);
        out.f64(record.longitude);
        out.u8(0);
    }
    return bytes;
}

ParsedCalibration readCalibrationFile(const std::string& path)
{
    // Non-blocking, so that a pipe or a device under the calibration name cannot stall the view;
    // anything but a regular file is not a calibration.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return {{}, errno == ENOENT ? TchStatus::Missing : TchStatus::Unreadable};
    FileDescriptor file(fd);
    struct stat info {};
    // Directories, pipes and devices are rejected here, before any read.
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return {{}, TchStatus::Unreadable};

    // One byte more than the largest valid file is enough to see everything that is read.
    char buffer[TchMaxSize + 1];
    std::size_t got = 0;
    // Reads until the buffer is full or end of file, continuing after short reads and retrying on
    // EINTR.
    while (got < sizeof buffer) {
        const ssize_t n = ::read(file.get(), buffer + got, sizeof buffer - got);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return {{}, TchStatus::Unreadable};
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    // Anything read past the records is ignored by parseCalibration, so the extra byte changes no
    // result.
    return parseCalibration(std::string_view(buffer, got));
}

TchStatus writeCalibrationFile(const std::string& path, const std::vector<CalibrationRecord>& points)
{
    // The check runs before serializing, so nothing is written for an oversized list.
    if (points.size() > static_cast<std::size_t>(MaxCalibrationPoints))
        return TchStatus::WriteFailed;
    return records::replaceFile(path, serializeCalibration(points)) ? TchStatus::Ok : TchStatus::WriteFailed;
}

} // namespace drawmap
