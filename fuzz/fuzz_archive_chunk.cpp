// Archive chunks on arbitrary bytes: chunks back to back (as in a status answer) applied to an open
// day in a fresh folder, then the index walked and every entry's record and texts decoded.

#include "alarmdesk/core/archive_format.h"
#include "alarmdesk/core/day_archive.h"
#include "alarmdesk/core/event_list.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

// A folder per process, in shared memory where /dev/shm exists, so that parallel runs do not share
// archive files.
std::filesystem::path scratchFolder()
{
    std::error_code error;
    std::filesystem::path base = "/dev/shm";
    if (!std::filesystem::is_directory(base, error))
        base = std::filesystem::temp_directory_path();
    return base / ("fuzz_archive_chunk_" + std::to_string(::getpid()));
}

void decodeAll(const alarmdesk::DayArchive& archive)
{
    using namespace alarmdesk;
    const std::string_view index = archive.part(Part_Index);
    const IndexHeader& header = archive.header();
    // Entries start after the header's length in EntrySize steps; the walk stops at the first
    // entry that does not decode and skips those whose record does not.
    for (std::size_t at = static_cast<std::size_t>(header.length); at < index.size(); at += EntrySize) {
        const auto entry = entryAt(index, at);
        if (!entry)
            break;
        const auto record = recordAt(archive.part(Part_Records), header, entry->recordOffset);
        if (!record)
            continue;
        for (int32_t offset : {record->nameOffset, record->agencyOffset, record->descriptionOffset, record->cityOffset})
            if (poolText(archive.part(Part_Pool), offset).size() > 255)
                std::abort();
        (void)shownEventTime(header, *record, record->sourceHours);
    }

    // The event list over the same parts: every shown row lies in the index, every cell decodes.
    const std::vector<int64_t> own = {0, (int64_t{2} << 32) | 1};
    // Two scopes, the default one and one filtered on an object, so both paths of rebuild run over
    // the same parts.
    for (const EventListScope& scope : {EventListScope{}, EventListScope{EventFilter::OnObject, 3, &own, own[1]}}) {
        EventList list;
        list.rebuild(archive, scope);
        for (int row = 0; row < list.rowCount(); ++row) {
            // Each row holds an offset into the index and must lie inside it.
            if (list.rows()[static_cast<std::size_t>(row)] >= index.size())
                std::abort();
            (void)list.rowLook(archive, row);
            for (int column = 0; column < EventList::NUM_COLUMNS; ++column)
                (void)list.cellText(archive, row, column);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Computed once; the folder is emptied before every input so each run starts from a fresh day.
    static const std::filesystem::path folder = scratchFolder();
    std::error_code error;
    std::filesystem::remove_all(folder, error);

    alarmdesk::DayArchive archive(folder);
    archive.open(40973.0); // 2012-03-05: chunks named "mes_20120305" apply, others are skipped
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    while (!rest.empty()) {
        const auto outcome = archive.applyChunk(rest);
        if (!outcome)
            break;
        // Each applied chunk must consume at least its head and no more than is left, so the loop
        // always advances and never reads past the input.
        if (outcome->consumed < alarmdesk::ChunkHeadSize || outcome->consumed > rest.size())
            std::abort();
        // A reported range of new entries must be ordered and lie inside the index.
        if (outcome->newEntries && (outcome->newFrom > outcome->newTo ||
                                    outcome->newTo > archive.part(alarmdesk::Part_Index).size()))
            std::abort();
        rest.remove_prefix(outcome->consumed);
    }
    for (int p = 0; p < alarmdesk::PartCount; ++p)
        if (archive.part(static_cast<alarmdesk::ArchivePart>(p)).size() > alarmdesk::MaxPartSize)
            std::abort();
    decodeAll(archive);
    std::filesystem::remove_all(folder, error);
    return 0;
}
