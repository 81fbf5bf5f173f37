#include "day_archive.h"

#include "records/byteio.h"


namespace alarmdesk {
namespace {

struct PartSpan
{
    int32_t offset = 0;
    int32_t length = 0;
};

struct ChunkHead
{
    std::string dayName;
    std::array<PartSpan, PartCount> spans;
    std::size_t dataSize = 0; // sum of the positive lengths
};

// Reads and checks the head: every positive length must fit in the data that follows and, with
// its offset, inside MaxPartSize.
std::optional<ChunkHead> readHead(std::string_view data)
{
    records::ByteReader in(data);
    ChunkHead head;
    head.dayName = in.fixedText(records::Name31);
    for (PartSpan& span : head.spans) {
        span.offset = in.i32();
        span.length = in.i32();
    }
    if (!in.ok())
        return std::nullopt;
    int64_t total = 0;
    for (const PartSpan& span : head.spans) {
        if (span.length <= 0)
            continue;
        if (span.offset < 0 || int64_t{span.offset} + span.length > MaxPartSize)
            return std::nullopt;
        total += span.length;
    }
    if (total > static_cast<int64_t>(in.remaining()))
        return std::nullopt;
    head.dataSize = static_cast<std::size_t>(total);
    return head;
}

} // namespace

void DayArchive::open(double archiveDay)
{
    {
        const std::lock_guard lock(m_requestLock);
        m_requestOn = false;
    }
    m_day = dateOnly(archiveDay);
    m_dayName = dayNameOf(m_day);
    for (int p = 0; p < PartCount; ++p) {
        m_parts[p] = m_files.read(m_dayName, static_cast<ArchivePart>(p));
        m_received[p].reset(m_parts[p].size());
        m_onDisk[p] = m_parts[p].size();
        m_fileStale[p] = false;
    }
    if (!m_parts[Part_Index].empty())
        m_header = readIndexHeader(m_parts[Part_Index], m_header, m_day);
    {
        const std::lock_guard lock(m_requestLock);
        m_requestOn = true;
    }
    publishRequest();
}

std::optional<serverlink::ArchiveRecord> DayArchive::archiveRequest() const
{
    const std::lock_guard lock(m_requestLock);
    if (!m_requestOn)
        return std::nullopt;
    return m_request;
}

void DayArchive::publishRequest()
{
    const std::lock_guard lock(m_requestLock);
    m_request.name = m_dayName;
    for (int p = 0; p < PartCount; ++p)
        m_request.sizes[p] = static_cast<int32_t>(m_parts[p].size()); // at most MaxPartSize
}

std::optional<ChunkOutcome> DayArchive::applyChunk(std::string_view data)
{
    const std::optional<ChunkHead> head = readHead(data);
    if (!head)
        return std::nullopt;
    ChunkOutcome out;
    out.consumed = ChunkHeadSize + head->dataSize;
    if (head->dayName != m_dayName || m_dayName.empty())
        return out; // another day's chunk: skipped with its data

    out.forOpenDay = true;
    std::size_t at = ChunkHeadSize;
    std::array<SentBytes, PartCount> sent{};
    std::array<bool, PartCount> applied{};
    for (int p = 0; p < PartCount; ++p) {
        const PartSpan span = head->spans[p];
        std::string_view bytes;
        if (span.length > 0) {
            bytes = data.substr(at, static_cast<std::size_t>(span.length));
            at += bytes.size();
        }
        applied[p] = applyPart(static_cast<ArchivePart>(p), span.offset, span.length, bytes, out);
        if (applied[p] && !bytes.empty())
            sent[p] = {static_cast<std::size_t>(span.offset), bytes};
    }
    writeFiles(sent);
    if (head->spans[Part_Index].length == IndexUnchanged)
        out.rebuildIfRows = true;
    if (!m_parts[Part_Index].empty())
        m_header = readIndexHeader(m_parts[Part_Index], m_header, m_day);

    const PartSpan index = head->spans[Part_Index];
    if (index.offset > 0 && head->spans[Part_Records].offset > 0 && index.length > 0 && applied[Part_Index]) {
        out.newEntries = true;
        out.newFrom = static_cast<std::size_t>(index.offset);
        out.newTo = out.newFrom + static_cast<std::size_t>(index.length);
    }
    publishRequest();
    return out;
}

bool DayArchive::applyPart(ArchivePart p, int32_t offset, int32_t length, std::string_view bytes, ChunkOutcome& out)
{
    std::string& memory = m_parts[p];
    if (length == 0) {
        // The server's part is empty: so is ours in memory. The file keeps its bytes until the
        // server sends the part again; then they are replaced (they are no prefix of it).
        memory.clear();
        m_received[p].clear();
        m_fileStale[p] = true;
        out.rebuildEventList = true;
        return true;
    }
    if (length < 0)
        return true;
    const auto from = static_cast<std::size_t>(offset);
    // The request asks for each part from the end of what is held, so bytes far beyond the
    // gap-free prefix come only from a broken or hostile server. They are refused: otherwise one
    // chunk of a few bytes would make the workstation hold, and walk, up to 256 MB of nothing.
    if (from > m_received[p].prefix() + MaxArchiveGap)
        return false;
    if (memory.size() < from + bytes.size())
        memory.resize(from + bytes.size());
    memory.replace(from, bytes.size(), bytes);
    m_received[p].add(from, from + bytes.size());
    if (p == Part_Index)
        out.rebuildEventList = true;
    return true;
}

void DayArchive::writeFiles(const std::array<SentBytes, PartCount>& sent)
{
    // Pool, then records, then index, each flushed before the next, and nothing after a part that
    // failed: an index entry in a file never points at a record or text missing from its file.
    for (int p = 0; p < PartCount; ++p) {
        const std::size_t received = m_received[p].prefix();
        const bool chunkHasBytes = !sent[p].bytes.empty();
        if (!chunkHasBytes && m_onDisk[p] >= received)
            continue;
        const auto part = static_cast<ArchivePart>(p);
        // Bytes sent again inside what the file holds replace the old ones there. They come from
        // the chunk, not from memory, where entries carry marks of our own.
        if (chunkHasBytes && !m_fileStale[p] && sent[p].offset < m_onDisk[p] &&
            !m_files.overwrite(m_dayName, part, sent[p].offset, sent[p].bytes))
            return;
        const std::string_view prefix = std::string_view(m_parts[p]).substr(0, received);
        if (m_fileStale[p] && received == 0)
            continue; // nothing of the server's yet: the old file stays as it is
        const std::optional<std::size_t> size =
            m_fileStale[p] ? m_files.replace(m_dayName, part, prefix) : m_files.extend(m_dayName, part, prefix);
        if (!size)
            return;
        m_onDisk[p] = *size;
        m_fileStale[p] = false;
    }
}

void DayArchive::markEntryStart(std::size_t position)
{
    if (position < m_parts[Part_Index].size())
        m_parts[Part_Index][position] = static_cast<char>(EntryStartMark);
}

} // namespace alarmdesk
