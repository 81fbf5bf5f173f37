#pragma once
// Archive chunks for a status poll: the poll says, per day, how many bytes of each part the
// workstation has; the answer carries the bytes it lacks as Cmd_ArchiveChunk packets.
//
// A chunk body: name31 of the day, then for the text pool, the record part and the index an int32
// offset O and an int32 length L (55 bytes), then the data of every part with L > 0 in that order.
// L = -1 leaves the client's part as it is; L = 0 tells a client that has more bytes than the
// server to empty its part (it then asks again from byte 0); the later parts it holds are emptied
// with it, since they point into bytes that are not this server's.
//
// A client must never hold an index entry whose record or texts it lacks. Parts go out in the
// order pool, records, index, and a part gets bytes only when the parts before it are complete on
// the client after this chunk; the index is cut at whole entries. So a day larger than the
// budget arrives over several polls, its index last.

#include "day_archive_store.h"

#include "link/payloads.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace msgserver {

inline constexpr std::size_t ArchiveChunkHeadSize = 55;
// Archive data bytes in one status answer, over all its chunks.
inline constexpr std::size_t ArchiveByteBudget = 256 * 1024;
inline constexpr int32_t ChunkLeaveAsIs = -1;
inline constexpr int32_t ChunkEmptyPart = 0;

// The archive records of a status poll's payload: int32 count, then 43-byte records. An empty
// payload has none. nullopt when the count is negative or more records are announced than the
// payload holds; nothing is allocated for such a count.
std::optional<std::vector<serverlink::ArchiveRecord>> parseArchiveRecords(std::string_view payload);

struct ChunkPart
{
    int32_t offset = 0;
    int32_t length = ChunkLeaveAsIs;
};

// What one chunk would carry for a client with these sizes, spending at most `budget` data bytes.
struct ChunkPlan
{
    ChunkPart parts[ArchivePartCount];
    std::size_t dataSize = 0;
    // False when nothing at all changes for the client: no chunk is sent.
    bool worthSending() const;
};

ChunkPlan planChunk(const ArchiveDay& day, const int32_t clientSizes[ArchivePartCount], std::size_t budget);

// The chunk's body: head and data.
std::string chunkBody(const ArchiveDay& day, const ChunkPlan& plan);

} // namespace msgserver
