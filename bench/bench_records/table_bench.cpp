// Table engine benchmarks.
//
// TableLoad/1000000 loads a Cmd_TableColumns body of 1 000 000 records shaped like the
// workstation's object table into a fresh table; its peer TableLoadMemcpy/1000000 copies the
// same bytes into a fresh buffer. TableLoad also reports time_vs_memcpy, the ratio of the two
// measured in alternation (the load must stay within 2x its peer), and reload_vs_memcpy, the same
// ratio with warm memory (a reload into a table that holds the columns against a copy into an
// existing buffer).
// ViewSort/100000 rebuilds the view of 100 000 records sorted by a gfText field; the counter
// per_record is the time per record.

#include "records/cp1251.h"
#include "records/table_encode.h"
#include "records/table_load.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <random>

using namespace records;

namespace {

constexpr const char* Names[] = {"Школа", "Склад", "Больница", "Аптека", "Гараж", "Магазин", "Офис", "Цех",
                                 "Музей", "Библиотека", "Детский сад", "Кафе"};
constexpr const char* Cities[] = {"Москва", "Омск", "Томск", "Казань", "Пермь", "Тверь"};
constexpr const char* Streets[] = {"ул. Ленина", "пр. Мира", "ул. Садовая", "ул. Гагарина", "ул. Баумана"};

// The object table: n_abs, p_d, status, city, name, nameoa, tel, address (gfText slots), mesto,
// mesto_2, mesto_3, abs_abs.
std::string objectTableBody(int32_t count)
{
    std::vector<ColumnBlock> c{
        ColumnBlock({1, "n_abs", gfInteger, 4, 0}),    ColumnBlock({2, "p_d", gfByte, 1, 0}),
        ColumnBlock({3, "status", gfByte, 1, 0}),      ColumnBlock({4, "city", gfText, 31, 0}),
        ColumnBlock({5, "name", gfText, 51, 0}),       ColumnBlock({6, "nameoa", gfText, 51, 0}),
        ColumnBlock({7, "tel", gfText, 21, 0}),        ColumnBlock({8, "address", gfText, 71, 0}),
        ColumnBlock({9, "mesto", gfInteger, 4, 0}),    ColumnBlock({10, "mesto_2", gfInteger, 4, 0}),
        ColumnBlock({11, "mesto_3", gfInteger, 4, 0}), ColumnBlock({12, "abs_abs", gfInt64, 8, 0}),
    };
    std::mt19937 random(7);
    for (int32_t i = 0; i < count; ++i) {
        const std::string name = cp1251::fromUtf8(std::string(Names[random() % 12]) + " №" + std::to_string(random() % 500));
        c[0].integer(i + 1);
        c[1].integer(random() % 50 == 0 ? 1 : 0);
        c[2].integer(1 + random() % 3);
        c[3].text(cp1251::fromUtf8(Cities[random() % 6]));
        c[4].text(name);
        c[5].text(name + cp1251::fromUtf8(" (ОА)"));
        c[6].text(std::to_string(200000 + random() % 800000));
        c[7].text(cp1251::fromUtf8(std::string(Streets[random() % 5]) + ", " + std::to_string(random() % 200)));
        c[8].integer(random() % 100);
        c[9].integer(random() % 100);
        c[10].integer(0);
        c[11].integer((int64_t(random() % 50) << 32) | i);
    }
    return encodeTableColumns("mes", count, c);
}

const std::string& millionBody()
{
    static const std::string body = objectTableBody(1'000'000);
    return body;
}

void loadFresh(const std::string& body)
{
    auto table = std::make_unique<TGFBaseC>(RangeChecks::KeepLowOrderBytes);
    if (!applyTableColumns(*table, body))
        std::abort();
    benchmark::DoNotOptimize(table->TotalCount());
}

void copyFresh(const std::string& body)
{
    std::unique_ptr<char[]> copy(new char[body.size()]);
    std::memcpy(copy.get(), body.data(), body.size());
    benchmark::DoNotOptimize(copy.get());
    benchmark::ClobberMemory();
}

template <typename F>
double secondsOf(F&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void TableLoad(benchmark::State& state)
{
    const std::string& body = millionBody();
    for (auto _ : state)
        loadFresh(body);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
    // Best of alternating rounds of both, so that both see the same machine load.
    double bestLoad = 1e9, bestCopy = 1e9;
    for (int round = 0; round < 7; ++round) {
        bestLoad = std::min(bestLoad, secondsOf([&] { loadFresh(body); }));
        bestCopy = std::min(bestCopy, secondsOf([&] { copyFresh(body); }));
    }
    state.counters["time_vs_memcpy"] = bestLoad / bestCopy;

    // The same with warm memory: a reload into the table that already holds the columns (what a
    // column update of a known table does) against a copy into a buffer that already exists.
    TGFBaseC table(RangeChecks::KeepLowOrderBytes);
    applyTableColumns(table, body);
    std::unique_ptr<char[]> buffer(new char[body.size()]);
    double bestReload = 1e9, bestWarmCopy = 1e9;
    for (int round = 0; round < 7; ++round) {
        bestReload = std::min(bestReload, secondsOf([&] { benchmark::DoNotOptimize(applyTableColumns(table, body)); }));
        bestWarmCopy = std::min(bestWarmCopy, secondsOf([&] {
            std::memcpy(buffer.get(), body.data(), body.size());
            benchmark::ClobberMemory();
        }));
    }
    state.counters["reload_vs_memcpy"] = bestReload / bestWarmCopy;
}
BENCHMARK(TableLoad)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void TableLoadMemcpy(benchmark::State& state)
{
    const std::string& body = millionBody();
    for (auto _ : state)
        copyFresh(body);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}
BENCHMARK(TableLoadMemcpy)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// The view rebuild after a load (deleted bit, no sort), for the record.
void TableRefresh(benchmark::State& state)
{
    TGFBaseC table(RangeChecks::KeepLowOrderBytes);
    applyTableColumns(table, millionBody());
    for (auto _ : state)
        table.Refresh();
    state.counters["per_record"] = benchmark::Counter(static_cast<double>(table.TotalCount()),
                                                      benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
}
BENCHMARK(TableRefresh)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void ViewSort(benchmark::State& state)
{
    const auto count = static_cast<int32_t>(state.range(0));
    TGFBaseC table(RangeChecks::KeepLowOrderBytes);
    applyTableColumns(table, objectTableBody(count));
    table.SetSort("name");
    for (auto _ : state)
        table.SetSorted(true); // rebuilds and sorts the view
    state.counters["per_record"] = benchmark::Counter(static_cast<double>(count),
                                                      benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
}
BENCHMARK(ViewSort)->Arg(100'000)->Unit(benchmark::kMillisecond);

} // namespace
