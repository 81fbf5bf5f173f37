// ObjectListRebuild: the workstation's object list rebuilt over 100 000 objects (search text in
// box 1, alarm filter "Все", sort column 1), against its peer ProxyModelRebuild: Qt's
// QSortFilterProxyModel over a QStandardItemModel of the same objects, filtered and sorted the
// same way. The ratio counter is rebuild time / peer time, printed by the peer's run.

#include "alarmdesk/core/object_list.h"
#include "records/cp1251.h"

#include <QSortFilterProxyModel>
#include <QStandardItemModel>

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>

using namespace alarmdesk;

namespace {

// The proxy finds the lower-case Query inside "Школа …" names only because its contains check
// ignores case.
constexpr const char* Names[] = {"Школа", "Склад", "Больница", "Аптека", "Гараж", "Магазин", "Офис", "Цех",
                                 "Музей", "Библиотека", "Детский сад", "Кафе"};
constexpr const char* Streets[] = {"ул. Ленина", "пр. Мира", "ул. Садовая", "ул. Гагарина", "ул. Баумана"};
constexpr const char* Query = "школа";

// Column-wise objects, as the table engine keeps them.
struct Columns : ObjectSource
{
    std::vector<int32_t> statuses;
    std::vector<std::string> names, tels, addresses, cities;
    std::vector<int64_t> numbers;

    explicit Columns(int n)
    {
        // The fixed seed 7 gives both benchmarks the same objects, since each builds its own
        // Columns.
        std::mt19937 random(7);
        for (int i = 0; i < n; ++i) {
            const int kind = random() % 100;
            // About 2 % of objects get status 3, 3 % status 2 and the rest status 1, for kind 0–1,
            // 2–4 and 5–99.
            statuses.push_back(kind < 2 ? 3 : kind < 5 ? 2 : 1);
            // Texts are stored in CP1251, the encoding ObjectSource hands out; the proxy converts
            // them back to UTF-8.
            names.push_back(records::cp1251::fromUtf8(std::string(Names[random() % 12]) + " №" +
                                                      std::to_string(random() % 500)));
            tels.push_back(std::to_string(200000 + random() % 800000));
            addresses.push_back(records::cp1251::fromUtf8(std::string(Streets[random() % 5]) + ", " +
                                                          std::to_string(random() % 200)));
            // Cities stay empty here; the proxy's city column comes from the enterprise list
            // instead.
            cities.push_back({});
            // The high 32 bits take one of 50 values and the low bits hold the object's index, so
            // every number differs.
            numbers.push_back((int64_t(random() % 50) << 32) | i);
        }
    }
    int count() const override { return static_cast<int>(statuses.size()); }
    int32_t status(int r) const override { return statuses[r]; }
    std::string_view name(int r) const override { return names[r]; }
    std::string_view city(int r) const override { return cities[r]; }
    // nameoa is always empty, so the proxy's filter can leave it out without changing which rows
    // it keeps.
    std::string_view nameoa(int) const override { return {}; }
    std::string_view tel(int r) const override { return tels[r]; }
    std::string_view address(int r) const override { return addresses[r]; }
    int32_t fireUnit(int, int) const override { return 0; }
    bool hasFireUnits() const override { return true; }
    int64_t objectNumber(int r) const override { return numbers[r]; }
};

EnterpriseList makeEnterprises()
{
    EnterpriseList list;
    // Only even indices from 0 to 48 get an entry, 25 in all.
    for (int e = 0; e < 50; e += 2)
        list.store(e, {"", "", records::cp1251::fromUtf8("ЧОП №" + std::to_string(e)),
                       records::cp1251::fromUtf8(std::to_string(e) + "#Город " + std::to_string(e))});
    return list;
}

// Holds the time of ObjectListRebuild's last iteration, left for ProxyModelRebuild, which is
// registered after it and turns the time into the ratio counter.
double g_rebuildSeconds = 0;

void ObjectListRebuild(benchmark::State& state)
{
    const Columns objects(static_cast<int>(state.range(0)));
    const EnterpriseList enterprises = makeEnterprises();
    const FireUnitChooser units;
    std::vector<uint8_t> mask(CityMaskSize, 1);
    ObjectListSettings settings;
    settings.query1 = records::cp1251::fromUtf8(Query);
    settings.cityMask = &mask;
    ObjectList list;
    for (auto _ : state) {
        // Only the rebuild is timed by hand; the settings, sources and list are set up once
        // outside the loop.
        const auto start = std::chrono::steady_clock::now();
        list.rebuild(objects, enterprises, units, settings);
        g_rebuildSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(list.rows().data());
    }
    // shown is the row count after the last rebuild, for comparison with the proxy's count.
    state.counters["shown"] = list.rowCount();
}

// The same filter and sort as the object list: box 1 over name, tel, enterprise city, nameoa,
// address; non-normal objects first, then by name, case-insensitively.
class ObjectProxy : public QSortFilterProxyModel
{
public:
    QString query;
    enum { Status, Name, Tel, City, Address, Count };

protected:
    // Keeps a row when any of the four text columns contains query, ignoring case; the status
    // column is never searched.
    bool filterAcceptsRow(int row, const QModelIndex&) const override
    {
        const QAbstractItemModel* m = sourceModel();
        for (int column : {Name, Tel, City, Address}) {
            if (m->index(row, column).data().toString().contains(query, Qt::CaseInsensitive))
                return true;
        }
        return false;
    }
    bool lessThan(const QModelIndex& a, const QModelIndex& b) const override
    {
        const QAbstractItemModel* m = sourceModel();
        // Non-normal objects (status other than 1) sort first. For statuses 3 and 1, normalA is
        // false and normalB true, so a comes before b. On the same side, names decide, ignoring
        // case, and statuses 2 and 3 are not ordered against each other.
        const bool normalA = m->index(a.row(), Status).data().toInt() == 1;
        const bool normalB = m->index(b.row(), Status).data().toInt() == 1;
        if (normalA != normalB)
            return !normalA;
        return m->index(a.row(), Name).data().toString().compare(m->index(b.row(), Name).data().toString(),
                                                                  Qt::CaseInsensitive) < 0;
    }
};

void ProxyModelRebuild(benchmark::State& state)
{
    const Columns objects(static_cast<int>(state.range(0)));
    const EnterpriseList enterprises = makeEnterprises();
    QStandardItemModel model(objects.count(), ObjectProxy::Count);
    // The model is filled once, outside the timing, with each text converted to UTF-8.
    for (int r = 0; r < objects.count(); ++r) {
        auto text = [](std::string_view cp1251) { return QString::fromStdString(records::cp1251::toUtf8(cp1251)); };
        model.setItem(r, ObjectProxy::Status, new QStandardItem(QString::number(objects.status(r))));
        model.setItem(r, ObjectProxy::Name, new QStandardItem(text(objects.name(r))));
        model.setItem(r, ObjectProxy::Tel, new QStandardItem(text(objects.tel(r))));
        model.setItem(r, ObjectProxy::City,
                      new QStandardItem(text(enterprises.cityName(enterpriseIndexOf(objects.objectNumber(r))))));
        model.setItem(r, ObjectProxy::Address, new QStandardItem(text(objects.address(r))));
    }
    ObjectProxy proxy;
    proxy.query = QString::fromUtf8(Query);
    proxy.setSourceModel(&model);
    // Sorting is switched on once with the status column; lessThan ignores the column and applies
    // its own order.
    proxy.sort(ObjectProxy::Status);
    double peerSeconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // invalidate makes the proxy filter and sort all rows again, so each iteration times a
        // full refilter and resort, as ObjectList::rebuild does.
        proxy.invalidate();
        benchmark::DoNotOptimize(proxy.rowCount());
        peerSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["shown"] = proxy.rowCount();
    // The counter is skipped while either time is zero, as when the rebuild benchmark was filtered
    // out. Each time comes from a single last iteration, not a mean.
    if (g_rebuildSeconds > 0 && peerSeconds > 0)
        state.counters["rebuild_over_peer"] = g_rebuildSeconds / peerSeconds;
}

} // namespace

BENCHMARK(ObjectListRebuild)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(ProxyModelRebuild)->Arg(100000)->Unit(benchmark::kMillisecond);
