// The day archive of the server: the bytes of its three parts, the chunks that bring a
// workstation's copy up to date from the sizes it reports, and the workstation's own archive code
// reading and applying what the server sends.

#include "harness.h"

#include "server/archive_chunks.h"
#include "server/archive_history.h"
#include "server/clock.h"
#include "server/day_archive_store.h"
#include "server/object_events.h"
#include "server/responder.h"

#include "alarmdesk/core/archive_format.h"
#include "alarmdesk/core/day_archive.h"
#include "link/embedded.h"
#include "link/payloads.h"
#include "records/byteio.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

using namespace msgserver;
using msgserver::testing::win;
using serverlink::ArchiveRecord;

// The archive day every test writes to; its name in the archive is "mes_20240305". Midday adds
// half a day to the day's value, and serves both as the time passed to append and as the
// responder's clock.
constexpr CivilDate Day{2024, 3, 5};
const double Midday = oleDateOf(Day) + 0.5;

// Source hours, local hours, agency and city are the same for every event, so a test varies only
// class, object, name and description. The four texts each take a length byte in the pool:
// "agency" costs 1 + 6 bytes and "city" costs 1 + 4.
ArchiveEvent event(uint8_t eventClass, int64_t object, std::string_view name, std::string_view description)
{
    ArchiveEvent e;
    e.eventClass = eventClass;
    e.sourceHours = 2;
    e.localHours = 0;
    e.object = object;
    e.objectName = name;
    e.agency = "agency";
    e.description = description;
    e.city = "city";
    return e;
}

// The three sizes are the workstation's copy of the day, in part order: pool, records, index. This
// is the same order planChunk takes its client sizes in.
std::string pollPayload(const std::string& name, int32_t pool, int32_t records, int32_t index)
{
    ArchiveRecord record;
    record.name = name;
    record.sizes[0] = pool;
    record.sizes[1] = records;
    record.sizes[2] = index;
    return serverlink::buildStatusPollPayload(std::span<const ArchiveRecord>(&record, 1));
}

// The embedded archive chunks of a status answer, walked as the workstation walks them.
std::vector<std::string> chunksOf(const Answer& answer)
{
    // The status answer's payload has a count byte at offset 8, and the embedded packets start at
    // offset 9. A payload of 8 bytes or fewer carries no packets, so no chunks are returned.
    std::vector<std::string> chunks;
    EXPECT_EQ(answer.command, serverlink::Cmd_StatusPoll);
    const std::string& p = answer.payload;
    if (p.size() <= 8)
        return chunks;
    const auto count = static_cast<uint8_t>(p[8]);
    // The callback hands back the offset of the next packet: the end of this packet's body. Only
    // archive-chunk bodies are collected, but every packet is stepped over.
    const auto walk = serverlink::walkEmbedded(p, 9, count, [&](const serverlink::EmbeddedPacket& packet) {
        if (packet.header.command == serverlink::Cmd_ArchiveChunk)
            chunks.push_back(p.substr(packet.bodyOffset, static_cast<std::size_t>(packet.header.length)));
        return std::optional<std::size_t>(packet.bodyOffset + static_cast<std::size_t>(packet.header.length));
    });
    // The walk must consume the payload exactly, so stray or cut-short bytes after the last packet
    // fail the test.
    EXPECT_TRUE(walk.complete);
    EXPECT_EQ(walk.offset, p.size());
    return chunks;
}

// The head that opens a chunk: the day name, then an offset and a length for pool, records and
// index, in that order.
struct Head
{
    std::string name;
    int32_t offset[3] = {};
    int32_t length[3] = {};
};

Head headOf(std::string_view chunk)
{
    // ok() turns false if the chunk is shorter than the head, and the EXPECT below then flags it.
    records::ByteReader in(chunk);
    Head h;
    h.name = in.fixedText(records::Name31);
    for (int p = 0; p < 3; ++p) {
        h.offset[p] = in.i32();
        h.length[p] = in.i32();
    }
    EXPECT_TRUE(in.ok());
    return h;
}

// The client state handed to the responder in these tests: logged in, greeted and marked as the
// workstation module.
ClientState workstationClient()
{
    ClientState client;
    client.loggedIn = true;
    client.module = msgserver::Module_Alarmdesk;
    client.greeted = true;
    return client;
}

// A temporary folder removed at the end of the test.
struct TempFolder
{
    std::filesystem::path path;
    TempFolder()
    {
        // The pid and the test name go into the path, so separate runs and separate tests never
        // share a folder. remove_all clears what an earlier run with the same pid left behind.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path = std::filesystem::temp_directory_path() /
               ("msgserver_archive_" + std::to_string(::getpid()) + "_" + info->name());
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
};

TEST(ServerArchive, PartsHoldHeaderRecordsIndexAndSharedTexts)
{
    ArchiveDay day(Day);
    EXPECT_EQ(day.name(), "mes_20240305");
    // An empty day is its index header: kind 3, year, month, day.
    EXPECT_EQ(day.part(ArchiveIndex), std::string("\x03\xE8\x07\x03\x05", 5));
    EXPECT_TRUE(day.part(ArchivePool).empty());
    EXPECT_TRUE(day.part(ArchiveRecords).empty());

    // win() gives the cp1251 bytes, one byte per character, so this name is 8 bytes long ("№"
    // included).
    const std::string name = win("Склад №1");
    ASSERT_TRUE(day.append(9, 15, 7, Midday, event(2, (int64_t{4} << 32) | 3, name, win("Пожар"))));
    const std::size_t poolAfterFirst = day.part(ArchivePool).size();
    // The first event adds all four texts, each with its length byte: 9 + 7 + 6 + 5 = 27 bytes,
    // since "Пожар" is 5 bytes.
    EXPECT_EQ(poolAfterFirst, (1 + name.size()) + (1 + 6) + (1 + 5) + (1 + 4));
    ASSERT_TRUE(day.append(23, 59, 59, Midday, event(14, (int64_t{4} << 32) | 3, name, win("Подтверждение"))));
    // Only the new description joins the pool; the other texts are referred to again.
    EXPECT_EQ(day.part(ArchivePool).size(), poolAfterFirst + 1 + 13);
    EXPECT_EQ(day.eventCount(), 2u);
    // Each record is 3 bytes of time (hour, minute, second) followed by 35 more bytes, so two
    // events take 76 bytes.
    EXPECT_EQ(day.part(ArchiveRecords).size(), 2 * (3 + 35u));
    EXPECT_EQ(day.part(ArchiveIndex).size(), 5 + 2 * 7u);
    // The second entry: start mark, marker 0x9900, record offset 38.
    EXPECT_EQ(day.part(ArchiveIndex).substr(12), std::string("\xFF\x00\x99\x26\x00\x00\x00", 7));

    // The workstation's readers see the same events.
    const std::string_view index = day.part(ArchiveIndex);
    const alarmdesk::IndexHeader header = alarmdesk::readIndexHeader(index, {}, oleDateOf(Day));
    EXPECT_EQ(header.kind, 3);
    EXPECT_EQ(header.length, 5);
    EXPECT_EQ(header.year, 2024);
    EXPECT_EQ(header.month, 3);
    EXPECT_EQ(header.day, 5);
    struct Expected { int hour, minute, second; uint8_t eventClass; const char* description; };
    const Expected expected[] = {{9, 15, 7, 2, "Пожар"}, {23, 59, 59, 14, "Подтверждение"}};
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        // Entries sit back to back after the 5-byte header, 7 bytes each.
        const auto entry = alarmdesk::entryAt(index, 5 + 7 * i);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->marker, alarmdesk::EventMarker);
        const auto record = alarmdesk::recordAt(day.part(ArchiveRecords), header, entry->recordOffset);
        ASSERT_TRUE(record);
        ASSERT_TRUE(record->timeValid);
        EXPECT_EQ(record->time.hour, expected[i].hour);
        EXPECT_EQ(record->time.minute, expected[i].minute);
        EXPECT_EQ(record->time.second, expected[i].second);
        EXPECT_EQ(record->eventClass, expected[i].eventClass);
        EXPECT_EQ(record->sourceHours, 2);
        EXPECT_EQ(record->localHours, 0);
        EXPECT_EQ(record->object, (int64_t{4} << 32) | 3);
        const std::string_view pool = day.part(ArchivePool);
        EXPECT_EQ(alarmdesk::poolText(pool, record->nameOffset), name);
        EXPECT_EQ(alarmdesk::poolText(pool, record->agencyOffset), "agency");
        EXPECT_EQ(alarmdesk::poolText(pool, record->descriptionOffset), win(expected[i].description));
        EXPECT_EQ(alarmdesk::poolText(pool, record->cityOffset), "city");
    }
}

TEST(ServerArchive, EventsGoToTheDayOfTheirLocalTimeAndLongTextsAreCut)
{
    DayArchiveStore store;
    const std::string longText(300, 'x');
    // One second before midnight still falls on the 5th. A 300-byte name cannot fit a one-byte
    // length, so it is stored cut.
    ASSERT_TRUE(store.append(oleDateOf(Day) + 1.0 - 1.0 / 86400, event(1, 1, longText, "a")));
    // Exactly midnight opens the 6th, so the two events land in two separate day archives.
    ASSERT_TRUE(store.append(oleDateOf(Day) + 1.0, event(1, 1, "n", "b")));
    const ArchiveDay* first = store.find("mes_20240305");
    const ArchiveDay* second = store.find("mes_20240306");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->eventCount(), 1u);
    EXPECT_EQ(second->eventCount(), 1u);
    // The first record bytes are hour, minute and second: 0x17 is 23 and 0x3B is 59.
    EXPECT_EQ(first->part(ArchiveRecords).substr(0, 3), std::string("\x17\x3B\x3B", 3)); // 23:59:59
    EXPECT_EQ(second->part(ArchiveRecords).substr(0, 3), std::string("\x00\x00\x00", 3));
    // The cut name is stored with length byte 255, which is the most one byte can hold.
    EXPECT_EQ(static_cast<uint8_t>(first->part(ArchivePool)[0]), 255);
    // No event falls on the 7th, so the store holds no archive for it.
    EXPECT_EQ(store.find("mes_20240307"), nullptr);
}

// A day of known sizes: pool 32, records 114, index 26 (three events).
ArchiveDay smallDay()
{
    // Pool: "aaaa", "agency", "bbbb" and "city" give 5 + 7 + 5 + 5 = 22 bytes. "cccc" adds 5 and
    // "dddd" adds 5, for 32. Records are 3 × 38 = 114 bytes; the index is 5 + 3 × 7 = 26 bytes.
    ArchiveDay day(Day);
    day.append(1, 0, 0, Midday, event(2, 1, "aaaa", "bbbb"));
    day.append(2, 0, 0, Midday, event(10, 2, "cccc", "bbbb"));
    day.append(3, 0, 0, Midday, event(11, 2, "cccc", "dddd"));
    return day;
}

TEST(ServerArchive, ChunkPlanFollowsTheClientSizes)
{
    const ArchiveDay day = smallDay();
    ASSERT_EQ(day.part(ArchivePool).size(), 32u);
    ASSERT_EQ(day.part(ArchiveRecords).size(), 114u);
    ASSERT_EQ(day.part(ArchiveIndex).size(), 26u);
    // In expected, each part is (offset, length). A length of -1 leaves the client's part as it
    // is. Offset 0 with length 0 empties the part so it is filled again from the start.
    struct Case
    {
        const char* what;
        int32_t client[3];
        std::size_t budget;
        ChunkPart expected[3];
        bool send;
    };
    // Worked traces. A client at {10, 38, 12} gets 32−10, 114−38 and 26−12 bytes. A budget of 100
    // spends 32 bytes on the pool and the remaining 68 on records, leaving the index untouched. A
    // budget of 32 + 114 + 15 leaves 15 bytes for the index; that holds the 5-byte header and one
    // whole 7-byte entry, 12 bytes, but not a second entry. A client index of 5 with budget 6
    // cannot take a 7-byte entry.
    const Case cases[] = {
        {"empty client gets everything", {0, 0, 0}, ArchiveByteBudget, {{0, 32}, {0, 114}, {0, 26}}, true},
        {"partial client gets the rest", {10, 38, 12}, ArchiveByteBudget, {{10, 22}, {38, 76}, {12, 14}}, true},
        {"unchanged pool is left as is", {32, 76, 19}, ArchiveByteBudget, {{32, -1}, {76, 38}, {19, 7}}, true},
        {"up to date: nothing to send", {32, 114, 26}, ArchiveByteBudget, {{32, -1}, {114, -1}, {26, -1}}, false},
        {"client ahead on the index only", {32, 114, 40}, ArchiveByteBudget, {{32, -1}, {114, -1}, {0, 0}}, true},
        {"client ahead on the pool: the rest it has is emptied too", {33, 50, 12}, ArchiveByteBudget,
         {{0, 0}, {0, 0}, {0, 0}}, true},
        {"client ahead on the pool, nothing else held", {33, 0, 0}, ArchiveByteBudget, {{0, 0}, {0, -1}, {0, -1}}, true},
        {"negative sizes count as nothing", {-5, -1, INT32_MIN}, ArchiveByteBudget, {{0, 32}, {0, 114}, {0, 26}}, true},
        {"budget cut in the pool holds records and index", {0, 0, 0}, 20, {{0, 20}, {0, -1}, {0, -1}}, true},
        {"budget cut in the records holds the index", {0, 0, 0}, 100, {{0, 32}, {0, 68}, {0, -1}}, true},
        {"index cut at whole entries", {0, 0, 0}, 32 + 114 + 15, {{0, 32}, {0, 114}, {0, 12}}, true},
        {"index budget below one entry sends none", {32, 114, 5}, 6, {{32, -1}, {114, -1}, {5, -1}}, false},
        {"no budget at all", {0, 0, 0}, 0, {{0, -1}, {0, -1}, {0, -1}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ChunkPlan plan = planChunk(day, c.client, c.budget);
        std::size_t data = 0;
        for (int p = 0; p < 3; ++p) {
            EXPECT_EQ(plan.parts[p].offset, c.expected[p].offset) << "part " << p;
            EXPECT_EQ(plan.parts[p].length, c.expected[p].length) << "part " << p;
            // Lengths of 0 and -1 carry no bytes, so only positive lengths count toward the data
            // size.
            data += static_cast<std::size_t>(std::max(c.expected[p].length, 0));
        }
        EXPECT_EQ(plan.dataSize, data);
        EXPECT_LE(plan.dataSize, c.budget);
        // In this table, the plans not worth sending are exactly those whose three lengths are all
        // -1.
        EXPECT_EQ(plan.worthSending(), c.send);
        if (!plan.worthSending())
            continue;
        // The body: the head, then the data of every part with a positive length, in order.
        const std::string body = chunkBody(day, plan);
        ASSERT_EQ(body.size(), ArchiveChunkHeadSize + data);
        const Head head = headOf(body);
        EXPECT_EQ(head.name, "mes_20240305");
        std::size_t at = ArchiveChunkHeadSize;
        for (int p = 0; p < 3; ++p) {
            EXPECT_EQ(head.offset[p], plan.parts[p].offset);
            EXPECT_EQ(head.length[p], plan.parts[p].length);
            // Parts that are left as they are, or emptied, add no bytes to the body, so the next
            // part's data follows on directly.
            if (head.length[p] <= 0)
                continue;
            const auto length = static_cast<std::size_t>(head.length[p]);
            EXPECT_EQ(body.substr(at, length), day.part(p).substr(static_cast<std::size_t>(head.offset[p]), length));
            at += length;
        }
    }
}

TEST(ServerArchive, PollRecordsAreReadOnlyWhenTheyFit)
{
    const std::string one = pollPayload("mes_20240305", 1, 2, 3);
    std::string two = one;
    // The count is a 4-byte little-endian signed number at the start of the payload. Changing its
    // low byte announces a second record that never follows.
    two[0] = 2; // announces two records, holds one
    struct Case { const char* what; std::string payload; std::optional<std::size_t> records; };
    // An empty payload means no archive records, not an error. Any count the remaining bytes
    // cannot hold fails the whole parse, including negative counts, a count near INT32_MAX and a
    // count field cut short.
    const Case cases[] = {
        {"no payload: no records", "", 0},
        {"one record", one, 1},
        {"count without records", std::string("\x01\x00\x00\x00", 4), std::nullopt},
        {"more announced than held", two, std::nullopt},
        {"negative count", std::string("\xFF\xFF\xFF\xFF", 4) + one.substr(4), std::nullopt},
        {"huge count", std::string("\xFF\xFF\xFF\x7F", 4) + one.substr(4), std::nullopt},
        {"count cut short", std::string("\x01\x00", 2), std::nullopt},
        {"zero count", std::string("\x00\x00\x00\x00", 4), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto records = parseArchiveRecords(c.payload);
        ASSERT_EQ(records.has_value(), c.records.has_value());
        if (!records)
            continue;
        ASSERT_EQ(records->size(), *c.records);
        if (!records->empty()) {
            EXPECT_EQ((*records)[0].name, "mes_20240305");
            EXPECT_EQ((*records)[0].sizes[0], 1);
            EXPECT_EQ((*records)[0].sizes[1], 2);
            EXPECT_EQ((*records)[0].sizes[2], 3);
        }
    }
}

TEST(ServerArchive, StatusAnswerCarriesChunksForKnownDaysOnly)
{
    World world = generateWorld({3, 50});
    generateArchiveHistory(world, {3, 3, 300}, Midday);
    Responder responder(world, [] { return Midday; });
    ClientState client = workstationClient();
    struct Case { const char* what; std::string payload; std::size_t chunks; };
    const ArchiveDay& today = *world.archive().find("mes_20240305");
    // The server's own part sizes; a poll carrying them reports a client that is already up to
    // date.
    const auto size = [&](int p) { return static_cast<int32_t>(today.part(p).size()); };
    const Case cases[] = {
        {"today from nothing", pollPayload("mes_20240305", 0, 0, 0), 1},
        {"a past day", pollPayload("mes_20240302", 0, 0, 0), 1},
        {"a day before the history", pollPayload("mes_20240301", 0, 0, 0), 0},
        {"a name that is no day", pollPayload("whatever", 0, 0, 0), 0},
        {"today up to date", pollPayload("mes_20240305", size(0), size(1), size(2)), 0},
        {"hostile count", std::string("\xFF\xFF\xFF\x7F", 4), 0},
        {"no archive record", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Answer answer = responder.answer(client, serverlink::Cmd_StatusPoll, c.payload);
        const auto chunks = chunksOf(answer);
        ASSERT_EQ(chunks.size(), c.chunks);
        for (const std::string& chunk : chunks)
            EXPECT_EQ(headOf(chunk).name, records::ByteReader(c.payload.substr(4)).fixedText(records::Name31));
    }
}

// Feeds the server's chunks into the workstation's archive until it asks for nothing more;
// returns the number of polls that carried a chunk.
int pollUntilUpToDate(Responder& responder, ClientState& client, alarmdesk::DayArchive& archive)
{
    // The 1000-poll limit stops the loop if the archive never comes up to date. Each round asks
    // for what the archive's current part sizes lack and applies the single chunk that comes back.
    for (int polls = 0; polls < 1000; ++polls) {
        const auto request = archive.archiveRequest();
        EXPECT_TRUE(request);
        if (!request)
            return polls;
        const Answer answer = responder.answer(client, serverlink::Cmd_StatusPoll,
                                               serverlink::buildStatusPollPayload(std::span(&*request, 1)));
        const auto chunks = chunksOf(answer);
        if (chunks.empty())
            return polls;
        EXPECT_EQ(chunks.size(), 1u);
        std::size_t data = 0;
        for (const std::string& chunk : chunks) {
            const auto outcome = archive.applyChunk(chunk);
            EXPECT_TRUE(outcome);
            if (!outcome)
                return polls;
            EXPECT_TRUE(outcome->forOpenDay);
            EXPECT_EQ(outcome->consumed, chunk.size());
            data += chunk.size() - ArchiveChunkHeadSize;
        }
        // The chunk data excludes the head, and each answer must stay within the server's byte
        // budget.
        EXPECT_LE(data, ArchiveByteBudget);
        // Every index entry the client holds points at a record and texts it holds.
        const std::string_view index = archive.part(alarmdesk::Part_Index);
        // Only whole 7-byte entries past the header are checked. A record or text an entry points
        // at that the client does not yet hold would fail here, so each partial state must stay
        // readable.
        for (std::size_t at = 5; at + 7 <= index.size(); at += 7) {
            const auto entry = alarmdesk::entryAt(index, at);
            const auto record = alarmdesk::recordAt(archive.part(alarmdesk::Part_Records), archive.header(),
                                                    entry->recordOffset);
            EXPECT_TRUE(record) << "entry at " << at;
            if (record) {
                const std::string_view pool = archive.part(alarmdesk::Part_Pool);
                EXPECT_FALSE(alarmdesk::poolText(pool, record->nameOffset).empty());
                EXPECT_FALSE(alarmdesk::poolText(pool, record->descriptionOffset).empty());
            }
        }
    }
    ADD_FAILURE() << "the archive never came up to date";
    return 1000;
}

void expectSameParts(const alarmdesk::DayArchive& client, const ArchiveDay& server)
{
    for (int p = 0; p < 3; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(client.part(static_cast<alarmdesk::ArchivePart>(p)), server.part(p));
        // The day files hold the same bytes.
        EXPECT_EQ(client.files().read(server.name(), static_cast<alarmdesk::ArchivePart>(p)), server.part(p));
    }
}

TEST(ServerArchive, WorkstationArchiveMirrorsTheServerDayOverSeveralPolls)
{
    TempFolder folder;
    World world = generateWorld({4, 2000});
    generateArchiveHistory(world, {4, 1, 300}, Midday);
    // Today gets big enough to need several answers: more than 256 KiB of texts and records.
    const ServerTable& mes = *world.table("mes");
    // Stepping by 7919 modulo the row count spreads the events over many objects. The times climb
    // through the first half of the day, and the texts repeat in 700 variants.
    for (std::size_t i = 0; i < 14000; ++i) {
        const std::size_t row = (i * 7919) % mes.rowCount();
        const std::string text = win("Неисправность шлейфа ") + std::to_string(i % 700);
        ASSERT_TRUE(recordObjectEvent(world, row, 4, text, oleDateOf(Day) + 0.5 * static_cast<double>(i) / 14000));
    }
    double now = Midday;
    Responder responder(world, [&] { return now; });
    ClientState client = workstationClient();
    alarmdesk::DayArchive archive(folder.path);
    archive.open(oleDateOf(Day));

    const int polls = pollUntilUpToDate(responder, client, archive);
    // At least three polls show the day was sent in several budget-limited chunks.
    EXPECT_GE(polls, 3);
    const ArchiveDay& today = *world.archive().find("mes_20240305");
    expectSameParts(archive, today);

    // New events arrive as small chunks that continue the parts (offsets above 0).
    for (int i = 0; i < 5; ++i) {
        // now moves 10 seconds at a time (10/86400 of a day), so each fire event falls after the
        // previous one.
        now += 10.0 / 86400;
        raiseFire(world, static_cast<std::size_t>(i), now, static_cast<uint32_t>(i));
        const auto request = archive.archiveRequest();
        const auto chunks = chunksOf(responder.answer(client, serverlink::Cmd_StatusPoll,
                                                      serverlink::buildStatusPollPayload(std::span(&*request, 1))));
        ASSERT_EQ(chunks.size(), 1u);
        const auto outcome = archive.applyChunk(chunks[0]);
        ASSERT_TRUE(outcome);
        EXPECT_TRUE(outcome->newEntries) << "a fire event of a running day is a new event";
        // One fire event adds one index entry, so the new range spans 7 bytes.
        EXPECT_EQ(outcome->newTo - outcome->newFrom, 7u);
    }
    expectSameParts(archive, today);

    // The next start reads the files and asks only for what is new.
    now += 10.0 / 86400;
    raiseWarning(world, 9, now);
    alarmdesk::DayArchive restarted(folder.path);
    restarted.open(oleDateOf(Day));
    // The restarted archive reads its sizes back from the files, so a single poll brings just the
    // new warning event.
    EXPECT_EQ(pollUntilUpToDate(responder, client, restarted), 1);
    expectSameParts(restarted, today);
}

TEST(ServerArchive, AnEmptiedClientPartIsSentAgainFromTheStart)
{
    TempFolder folder;
    World world = generateWorld({4, 100});
    generateArchiveHistory(world, {4, 1, 300}, Midday);
    Responder responder(world, [] { return Midday; });
    ClientState client = workstationClient();
    alarmdesk::DayArchive archive(folder.path);
    archive.open(oleDateOf(Day));
    pollUntilUpToDate(responder, client, archive);

    // A client that holds more than the server (a server restarted with another world).
    const ArchiveDay& today = *world.archive().find("mes_20240305");
    // This chunk continues the pool at the server's pool size with 7 bytes of 'x'. Records and
    // index have length -1 and stay as they are, so the client's pool ends up larger than the
    // server's.
    std::string ahead;
    records::ByteWriter w(ahead);
    w.fixedText("mes_20240305", records::Name31);
    const auto grown = static_cast<int32_t>(today.part(ArchivePool).size());
    w.i32(grown);
    w.i32(7);
    w.i32(0);
    w.i32(-1);
    w.i32(0);
    w.i32(-1);
    w.bytes(std::string(7, 'x'));
    ASSERT_TRUE(archive.applyChunk(ahead));
    ASSERT_GT(archive.part(alarmdesk::Part_Pool).size(), today.part(ArchivePool).size());

    const auto request = archive.archiveRequest();
    const auto chunks = chunksOf(responder.answer(client, serverlink::Cmd_StatusPoll,
                                                  serverlink::buildStatusPollPayload(std::span(&*request, 1))));
    ASSERT_EQ(chunks.size(), 1u);
    const Head head = headOf(chunks[0]);
    // With the client's pool ahead, the server empties all three parts, as in the matching
    // planChunk case.
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(head.length[p], 0) << "part " << p;
    ASSERT_TRUE(archive.applyChunk(chunks[0]));
    EXPECT_TRUE(archive.part(alarmdesk::Part_Index).empty());
    // Polling then fills all three parts again from offset 0 until they equal the server's.
    pollUntilUpToDate(responder, client, archive);
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(archive.part(static_cast<alarmdesk::ArchivePart>(p)), today.part(p));
}

} // namespace
