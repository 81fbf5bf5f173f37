// The event list rebuild over a day of 200 000 events (filter "Все") against its peer, a bare walk
// of the same index to each entry's start mark and marker. EventListRebuild also reports the time
// ratio to the peer, measured in alternating rounds so both see the same machine load.

#include "alarmdesk/core/day_archive.h"
#include "alarmdesk/core/event_list.h"
#include "records/byteio.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

constexpr int Events = 200000;

// A kind-3 day of `Events` events with a small pool of shared texts, applied as one chunk.
struct BenchDay
{
    std::filesystem::path folder;
    std::unique_ptr<alarmdesk::DayArchive> archive;

    BenchDay()
    {
        // The folder name carries the process id. It is removed first so that leftovers of an
        // earlier run under the same id do not mix into the day.
        folder = std::filesystem::temp_directory_path() / ("bench_alarmdesk_" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::string pool, records, index;
        records::ByteWriter p(pool), r(records), x(index);
        for (const char* text : {"Объект", "ОА", "Событие", "Город"})
            p.countedText(text);
        // These header bytes come before the entries; scanIndex skips header().length bytes to
        // reach the first entry.
        x.u8(3);
        x.u16(2012);
        x.u8(3);
        x.u8(5);
        for (int i = 0; i < Events; ++i) {
            const auto at = static_cast<int32_t>(records.size());
            // Spreads the events evenly over the day. The int64 product keeps i * 86399 in range
            // (199999 * 86399 is about 1.7e10). Example: i = 100000 gives second 43199, which is
            // written below as 11, 59, 59.
            const auto second = static_cast<int>(int64_t{i} * 86399 / Events);
            r.u8(static_cast<uint8_t>(second / 3600));
            r.u8(static_cast<uint8_t>(second / 60 % 60));
            r.u8(static_cast<uint8_t>(second % 60));
            r.zeros(8);
            r.u8(0);
            r.u8(0);
            r.u8(static_cast<uint8_t>(1 + i % 14));
            r.i64((int64_t{i % 500} << 32) | (i % 97));
            // Every record points at the same four pool offsets, so all events share the four
            // texts.
            for (int32_t offset : {0, 7, 10, 18})
                r.i32(offset);
            x.u8(alarmdesk::EntryStartMark);
            // Each entry is a start mark, a 16-bit marker and the record's offset. Every 50th
            // entry (i = 0, 50, 100, ...) carries 0x0001 instead of EventMarker, yet the rebuild
            // is still required to show all entries.
            x.u16(i % 50 == 0 ? 0x0001 : alarmdesk::EventMarker);
            x.i32(at);
        }
        std::string chunk;
        records::ByteWriter c(chunk);
        c.fixedText("mes_20120305", records::Name31);
        // Each of the three parts is described by two 32-bit values, the second being its size,
        // and the parts then follow in the same order.
        for (const std::string* part : {&pool, &records, &index}) {
            c.i32(0);
            c.i32(static_cast<int32_t>(part->size()));
        }
        c.bytes(pool);
        c.bytes(records);
        c.bytes(index);
        archive = std::make_unique<alarmdesk::DayArchive>(folder);
        archive->open(40973.0); // 2012-03-05
        // If the archive refuses the chunk, the process ends, because no benchmark can run without
        // the day.
        if (!archive->applyChunk(chunk))
            std::abort();
    }
    ~BenchDay() { std::filesystem::remove_all(folder); }
};

const BenchDay& benchDay()
{
    // The day is built once on first use and shared by both benchmarks; its destructor removes the
    // folder at program exit.
    static const BenchDay day;
    return day;
}

// The peer: each entry's start mark found and its marker read, nothing kept.
std::size_t scanIndex(std::string_view index, std::size_t headerLength)
{
    std::size_t entries = 0;
    std::size_t at = headerLength;
    // The loop stops when no start mark remains or when fewer than EntrySize bytes follow one.
    // Each entry found moves the search past its EntrySize bytes.
    while (at + 1 < index.size()) {
        const void* mark = std::memchr(index.data() + at, alarmdesk::EntryStartMark, index.size() - at);
        if (!mark)
            break;
        const auto position = static_cast<std::size_t>(static_cast<const char*>(mark) - index.data());
        if (index.size() - position < alarmdesk::EntrySize)
            break;
        uint16_t marker;
        // memcpy reads the possibly unaligned 16-bit marker in host byte order.
        std::memcpy(&marker, index.data() + position + 1, sizeof marker);
        benchmark::DoNotOptimize(marker);
        entries += 1;
        at = position + alarmdesk::EntrySize;
    }
    return entries;
}

template <typename F>
double secondsOf(F&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void IndexScan(benchmark::State& state)
{
    const BenchDay& day = benchDay();
    const std::string_view index = day.archive->part(alarmdesk::Part_Index);
    const auto headerLength = static_cast<std::size_t>(day.archive->header().length);
    for (auto _ : state)
        benchmark::DoNotOptimize(scanIndex(index, headerLength));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void EventListRebuild(benchmark::State& state)
{
    const BenchDay& day = benchDay();
    alarmdesk::EventList list;
    const alarmdesk::EventListScope all{};
    for (auto _ : state) {
        list.rebuild(*day.archive, all);
        benchmark::DoNotOptimize(list.rows().data());
    }
    // This check runs once after the timed loop; range(0) is the Events argument.
    if (list.rowCount() != state.range(0))
        state.SkipWithError("the list does not show every entry");
    state.SetItemsProcessed(state.iterations() * state.range(0));

    const std::string_view index = day.archive->part(alarmdesk::Part_Index);
    const auto headerLength = static_cast<std::size_t>(day.archive->header().length);
    double bestRebuild = 1e9, bestScan = 1e9;
    // Runs fifteen alternating rounds and keeps each side's fastest time, so a burst of load
    // spoils one round of either side rather than one side only. The counter is the best rebuild
    // time over the best scan time.
    for (int round = 0; round < 15; ++round) {
        bestRebuild = std::min(bestRebuild, secondsOf([&] { list.rebuild(*day.archive, all); }));
        bestScan = std::min(bestScan, secondsOf([&] { benchmark::DoNotOptimize(scanIndex(index, headerLength)); }));
    }
    state.counters["x_IndexScan"] = bestRebuild / bestScan;
}

BENCHMARK(IndexScan)->Arg(Events)->Unit(benchmark::kMicrosecond);
BENCHMARK(EventListRebuild)->Arg(Events)->Unit(benchmark::kMicrosecond);

} // namespace
