#pragma once
// The day slot: the archive day's text pool, record part and index in memory and in the day files,
// kept in step with the server by the archive chunks of the status answers.
//
// Runs on the user-interface thread (opening a day, chunks as UI steps). The only thing another
// thread reads is the archive request the session puts into every status poll; it is kept as a
// small snapshot under its own lock, so the session never looks at the parts themselves.

#include "archive_format.h"
#include "day_files.h"
#include "link/payloads.h"
#include "received_ranges.h"

#include <array>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace alarmdesk {

inline constexpr std::size_t ChunkHeadSize = 55;
// The index length the server sends when the index did not change; the event list is redrawn.
inline constexpr int32_t IndexUnchanged = -2;
// How far beyond the bytes received without a gap a chunk may place its part's bytes; a part that
// starts further on is refused and the rest of the chunk applied.
inline constexpr std::size_t MaxArchiveGap = std::size_t{1} << 20;

// What applying one chunk asks of the rest of the workstation.
struct ChunkOutcome
{
    std::size_t consumed = 0;      // head and data: where the next embedded packet starts
    bool forOpenDay = false;       // false: a chunk for another day, skipped
    bool rebuildEventList = false; // the index grew or a part was emptied
    bool rebuildIfRows = false;    // the index length was -2: redraw when the list has rows
    // The index bytes received by this chunk, to be checked for new fire events; set only when
    // the chunk continues both the record part and the index (their offsets above 0).
    bool newEntries = false;
    std::size_t newFrom = 0, newTo = 0;
};

class DayArchive
{
public:
    explicit DayArchive(std::filesystem::path folder) : m_files(std::move(folder)) {}

    // Opens a day: its name, its parts read from the day files (empty when absent) and the index
    // header; then the archive request is on.
    void open(double archiveDay);

    double day() const { return m_day; }
    const std::string& dayName() const { return m_dayName; }
    std::string_view part(ArchivePart p) const { return m_parts[p]; }
    const IndexHeader& header() const { return m_header; }
    const DayFiles& files() const { return m_files; }

    // The record of the next status poll; nullopt while no day is open. Safe from any thread.
    std::optional<serverlink::ArchiveRecord> archiveRequest() const;

    // Applies the chunk that starts at data[0] (`data` may run on past the chunk). nullopt when the
    // chunk is malformed or hostile (shorter than it announces, a negative offset, or reaching
    // beyond MaxPartSize): then nothing has changed and nothing was allocated. A part placed more
    // than MaxArchiveGap beyond what arrived without a gap is left out, the others applied.
    std::optional<ChunkOutcome> applyChunk(std::string_view data);

    // Overwrites the first byte of the index entry at `position` with the start mark (memory only).
    void markEntryStart(std::size_t position);

private:
    void publishRequest();
    // False when the part's bytes were refused (they start too far beyond what arrived).
    bool applyPart(ArchivePart p, int32_t offset, int32_t length, std::string_view bytes, ChunkOutcome& out);
    // What one chunk carried for a part: its offset and the server's bytes.
    struct SentBytes
    {
        std::size_t offset = 0;
        std::string_view bytes;
    };
    void writeFiles(const std::array<SentBytes, PartCount>& sent);

    DayFiles m_files;
    double m_day = 0;
    std::string m_dayName;
    std::array<std::string, PartCount> m_parts;
    // Which bytes of each part the server sent: only the gap-free prefix is written to the day
    // files, so a file never holds a byte the server did not send in its place.
    std::array<ReceivedRanges, PartCount> m_received;
    // Size of each day file as last seen; a file behind the received prefix is extended with the next chunk.
    std::array<std::size_t, PartCount> m_onDisk{};
    // Parts the server emptied while their files kept the old bytes: the next bytes received for
    // such a part replace its file instead of extending it.
    std::array<bool, PartCount> m_fileStale{};
    IndexHeader m_header;

    mutable std::mutex m_requestLock;
    bool m_requestOn = false;
    serverlink::ArchiveRecord m_request;
};

} // namespace alarmdesk
