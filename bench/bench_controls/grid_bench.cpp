// BoundGridModel: one screen of the data-bound grid (TGFStringGrid) filled and painted over a
// table of 100 000 records, against its peer StandardItemModel: the same rows put into a
// QStandardItemModel and the same screen of a QTableView painted. The bound grid reads the cells
// it paints straight from the table; the peer must copy every row first.

#include "controls/string_grid.h"
#include "records/table_encode.h"
#include "records/table_load.h"
#include "records/fieldtypes.h"

#include <QApplication>
#include <QImage>
#include <QStandardItemModel>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

// Builds and paints one 800 x 600 screen of the bound grid over a shared users table, then does
// the same with a QStandardItemModel and QTableView as the peer. application() and table() create
// their objects once on first call, so both benchmarks share one offscreen QApplication and one
// table whose building stays outside the timed loops. Each iteration makes a new widget, so its
// setup is timed with the painting. The peer copies the name and mail of every row into items
// before painting, while the grid is only handed the table.
constexpr int Rows = 100000;

QApplication& application()
{
    // These are static because QApplication keeps a reference to argc and uses argv for its whole
    // life.
    static int argc = 1;
    static char name[] = "bench_controls";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QApplication> app = [] {
        // The platform is chosen when QApplication is constructed, so the offscreen setting must
        // come first; without it, running needs a display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return std::make_unique<QApplication>(argc, argv);
    }();
    return *app;
}

records::FieldDescriptor field(uint32_t id, const char* name, uint8_t type, uint32_t size)
{
    return records::FieldDescriptor{id, name, type, size, 0};
}

// Users: key, name, address and a marker byte.
records::TGFBaseC& table()
{
    static std::unique_ptr<records::TGFBaseC> t = [] {
        auto table = std::make_unique<records::TGFBaseC>();
        records::ColumnBlock key(field(1, "n_abs", records::gfInteger, 4));
        records::ColumnBlock flags(field(2, "p_d", records::gfByte, 1));
        records::ColumnBlock name(field(3, "name", records::gfText, 31));
        records::ColumnBlock mail(field(4, "mail", records::gfText, 41));
        for (int i = 1; i <= Rows; ++i) {
            key.integer(i);
            // Every 50th record gets the marker 64, e.g. records 50 and 100; all others get 0.
            flags.integer(i % 50 == 0 ? 64 : 0);
            name.text("User number " + std::to_string(i));
            mail.text("user" + std::to_string(i) + (i % 3 == 0 ? "@mail.example" : ""));
        }
        table->SetNameTable("users");
        // The four columns are encoded together with the row count, then applied to the named
        // table before Refresh.
        records::applyTableColumns(*table, records::encodeTableColumns("users", Rows, {key, flags, name, mail}));
        table->Refresh();
        return table;
    }();
    return *t;
}

std::vector<client::GridColumn> columns()
{
    std::vector<client::GridColumn> out(3);
    out[0].title = "N";
    out[0].field = "NUMBERROW";
    out[1].title = "Name";
    out[1].field = "name";
    out[1].width = 200;
    out[2].title = "Mail";
    out[2].field = "mail";
    out[2].width = 250;
    return out;
}

void BoundGridModel(benchmark::State& state)
{
    application();
    records::TGFBaseC& users = table();
    QImage screen(800, 600, QImage::Format_RGB32);
    // The image is reused across iterations; DoNotOptimize on its bits keeps the painting from
    // being discarded.
    for (auto _ : state) {
        controls::TGFStringGrid grid;
        grid.resize(screen.size());
        grid.setColumns(columns());
        grid.setTable(&users);
        grid.render(&screen);
        benchmark::DoNotOptimize(screen.constBits());
    }
    state.counters["rows"] = Rows;
}

void StandardItemModel(benchmark::State& state)
{
    application();
    records::TGFBaseC& users = table();
    QImage screen(800, 600, QImage::Format_RGB32);
    for (auto _ : state) {
        QStandardItemModel model(Rows, 3);
        for (int row = 0; row < Rows; ++row) {
            model.setItem(row, 0, new QStandardItem(QString::number(row + 1)));
            // FieldAtRow is given row + 1, so model row 0 holds table record 1, matching the
            // number column's value.
            model.setItem(row, 1, new QStandardItem(QString::fromStdString(users.FieldAtRow("name", row + 1)->AsString())));
            model.setItem(row, 2, new QStandardItem(QString::fromStdString(users.FieldAtRow("mail", row + 1)->AsString())));
        }
        QTableView view;
        view.resize(screen.size());
        view.setModel(&model);
        view.render(&screen);
        benchmark::DoNotOptimize(screen.constBits());
    }
    state.counters["rows"] = Rows;
}

} // namespace

BENCHMARK(BoundGridModel)->Name("BoundGridModel/100000")->Unit(benchmark::kMillisecond);
BENCHMARK(StandardItemModel)->Name("StandardItemModel/100000")->Unit(benchmark::kMillisecond);
