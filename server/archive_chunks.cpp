#include "archive_chunks.h"

#include "records/byteio.h"

#include <algorithm>

namespace msgserver {

std::optional<std::vector<serverlink::ArchiveRecord>> parseArchiveRecords(std::string_view payload)
{
    std::vector<serverlink::ArchiveRecord> out;
    if (payload.empty())
        return out;
    records::ByteReader in(payload);
    const int32_t count = in.i32();
    if (!in.ok() || count < 0 || static_cast<std::size_t>(count) > in.remaining() / serverlink::ArchiveRecordSize)
        return std::nullopt;
    out.resize(static_cast<std::size_t>(count));
    for (serverlink::ArchiveRecord& record : out) {
        record.name = in.fixedText(records::Name31);
        for (int32_t& size : record.sizes)
            size = in.i32();
    }
    if (!in.ok())
        return std::nullopt;
    return out;
}

bool ChunkPlan::worthSending() const
{
    return std::any_of(std::begin(parts), std::end(parts), [](const ChunkPart& p) { return p.length >= 0; });
}

ChunkPlan planChunk(const ArchiveDay& day, const int32_t clientSizes[ArchivePartCount], std::size_t budget)
{
    ChunkPlan plan;
    // Set once a part stays incomplete on the client: the parts after it wait for a later poll.
    bool held = false;
    // Set once the client holds more of a part than the server: its bytes are not this server's
    // day, so whatever it holds of the later parts (which point into it) is emptied too.
    bool reset = false;
    for (int p = 0; p < ArchivePartCount; ++p) {
        const std::size_t server = day.part(p).size();
        const std::size_t client = static_cast<std::size_t>(std::max<int32_t>(clientSizes[p], 0));
        ChunkPart& part = plan.parts[p];
        if (client > server || (reset && client > 0)) {
            part = {0, ChunkEmptyPart};
            held = reset = true;
            continue;
        }
        part = {static_cast<int32_t>(client), ChunkLeaveAsIs};
        if (client == server || held)
            continue;
        std::size_t end = std::min(server, client + budget);
        if (p == ArchiveIndex && end < server && end > ArchiveIndexHeaderSize)
            end -= (end - ArchiveIndexHeaderSize) % ArchiveEntrySize; // whole entries only
        if (end <= client) {
            held = true;
            continue;
        }
        part.length = static_cast<int32_t>(end - client);
        budget -= end - client;
        plan.dataSize += end - client;
        if (end < server)
            held = true;
    }
    return plan;
}

std::string chunkBody(const ArchiveDay& day, const ChunkPlan& plan)
{
    std::string body;
    body.reserve(ArchiveChunkHeadSize + plan.dataSize);
    records::ByteWriter w(body);
    w.fixedText(day.name(), records::Name31);
    for (const ChunkPart& part : plan.parts) {
        w.i32(part.offset);
        w.i32(part.length);
    }
    for (int p = 0; p < ArchivePartCount; ++p) {
        const ChunkPart& part = plan.parts[p];
        if (part.length > 0)
            w.bytes(day.part(p).substr(static_cast<std::size_t>(part.offset), static_cast<std::size_t>(part.length)));
    }
    return body;
}

} // namespace msgserver
