// TGFStringGrid over a real table: cells as the Part draws them, the empty view, sorting by a
// title press, the table's cursor following the operator, and a table freed under the grid.

#include "controls/string_grid.h"

#include "records/cp1251.h"
#include "table_fixtures.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QImage>
#include <QHeaderView>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using namespace fixtures;
using controls::BoundGridModel;
using controls::TGFStringGrid;

namespace {

// Three people: a name, an address that may be an e-mail, a marker byte.
void loadPeople(TGFBaseC& table)
{
    // The p_d byte is the column the grid reads for marked records.
    ColumnBlock key(field(1, "n_abs", gfInteger));
    ColumnBlock flags(field(2, "p_d", gfByte));
    ColumnBlock name(field(3, "name", gfText, 21));
    ColumnBlock mail(field(4, "mail", gfText, 31));
    // Only the second person has flag 64. Of the addresses, only the first has both @ and a dot.
    const struct { const char* name; const char* mail; int flags; } people[] = {
        {"Волков", "volkov@mail.ru", 0}, {"Анисимов", "anisimov-at-home", 64}, {"Борисов", "no@dot", 0}};
    int32_t n = 0;
    for (const auto& p : people) {
        // Keys run from 1 to 3, and n ends as the record count passed to load.
        key.integer(++n);
        flags.integer(p.flags);
        name.text(cp1251::fromUtf8(p.name));
        mail.text(p.mail);
    }
    ASSERT_TRUE(load(table, n, {key, flags, name, mail}, "people"));
}

// A row-number column, a name column and a right-aligned mail column; every other GridColumn
// setting keeps its default.
std::vector<client::GridColumn> columns()
{
    client::GridColumn number;
    number.title = "N";
    number.field = "NUMBERROW";
    client::GridColumn name;
    name.title = "Name";
    name.field = "name";
    client::GridColumn mail;
    mail.title = "Mail";
    mail.field = "mail";
    mail.cellAlignment = client::CellAlignment::Right;
    return {number, name, mail};
}

} // namespace

TEST(StringGrid, CellsShowTheViewWithRowNumbersMailsUnderlinedAndMarkedRecords)
{
    TGFBaseC table;
    loadPeople(table);
    TGFStringGrid grid;
    grid.setColumns(columns());
    grid.setTable(&table);
    QAbstractItemModel* model = grid.model();
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(model->rowCount(), 3);
    ASSERT_EQ(model->columnCount(), 3);
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Name"));
    // The row-number column counts from 1, so view row 2 shows 3.
    EXPECT_EQ(model->index(2, 0).data().toString(), QStringLiteral("3"));
    EXPECT_EQ(model->index(0, 1).data().toString(), QStringLiteral("Волков"));
    // "@" and "." underline; "@" alone does not.
    EXPECT_TRUE(model->index(0, 2).data(BoundGridModel::EmailRole).toBool());
    EXPECT_FALSE(model->index(1, 2).data(BoundGridModel::EmailRole).toBool());
    EXPECT_FALSE(model->index(2, 2).data(BoundGridModel::EmailRole).toBool());
    // Marking comes from the record's p_d byte and is checked here on the name column.
    EXPECT_TRUE(model->index(1, 1).data(BoundGridModel::MarkedRole).toBool()) << "p_d bit 64";
    EXPECT_FALSE(model->index(0, 1).data(BoundGridModel::MarkedRole).toBool());
    // Right cell alignment comes with vertical centring.
    EXPECT_EQ(model->index(0, 2).data(Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::AlignRight | Qt::AlignVCenter);
}

TEST(StringGrid, AnEmptyViewShowsOneBlankRowUnderTheTitles)
{
    TGFBaseC table;
    ColumnBlock key(field(1, "n_abs", gfInteger));
    ColumnBlock name(field(3, "name", gfText, 21));
    ASSERT_TRUE(load(table, 0, {key, name}, "people"));
    TGFStringGrid grid;
    grid.setColumns(columns());
    grid.setTable(&table);
    // With zero records the model still reports one row, and that row is blank.
    EXPECT_EQ(grid.model()->rowCount(), 1);
    EXPECT_TRUE(grid.model()->index(0, 1).data().toString().isEmpty());
}

TEST(StringGrid, ATitlePressSortsTheTableAndSelectingARowMovesItsCursor)
{
    TGFBaseC table;
    loadPeople(table);
    TGFStringGrid grid;
    grid.setColumns(columns());
    grid.setTable(&table);
    grid.resize(400, 200);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    QHeaderView* header = grid.horizontalHeader();
    // A press 5 px inside section 1 sorts the table by that column's field.
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(1) + 5, 5));
    EXPECT_TRUE(table.Sorted());
    EXPECT_EQ(table.Sort(), "name");
    // Sorted by name, Анисимов comes first, ahead of Борисов and Волков.
    EXPECT_EQ(grid.model()->index(0, 1).data().toString(), QStringLiteral("Анисимов"));
    // The model reports grey as the background of the sorted column's title.
    EXPECT_EQ(grid.model()->headerData(1, Qt::Horizontal, Qt::BackgroundRole).value<QColor>(), QColor(Qt::gray));
    // The header paints it: the sorted title on grey, the others on silver.
    QImage image(grid.size(), QImage::Format_RGB32);
    grid.render(&image);
    // Takes a point 6 px inside the section's right edge at half the header height, clear of the
    // title text. It is mapped into grid coordinates so it can be read from the rendered image.
    auto besideTheTitle = [&](int section) { // right of the text, inside the section's frame
        return header->mapTo(&grid, QPoint(header->sectionViewportPosition(section) + header->sectionSize(section) - 6,
                                           header->height() / 2));
    };
    const QPoint sortedTitle = besideTheTitle(1);
    const QPoint otherTitle = besideTheTitle(2);
    // The style lays a faint shade over the sections: near the colour, and far from the other.
    auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) <= 12 && std::abs(a.green() - b.green()) <= 12 && std::abs(a.blue() - b.blue()) <= 12;
    };
    EXPECT_TRUE(near(image.pixelColor(sortedTitle), QColor(Qt::gray))) << image.pixelColor(sortedTitle).name().toStdString();
    EXPECT_TRUE(near(image.pixelColor(otherTitle), QColor(0xC0, 0xC0, 0xC0))) << image.pixelColor(otherTitle).name().toStdString();

    // RecordIndex follows the sorted order and counts from 1. View row 2, Волков, is therefore
    // record 3.
    grid.selectRow(2);
    EXPECT_EQ(table.RecordIndex(), 3);
    EXPECT_EQ(table.FieldAtRow("name", table.RecordIndex())->AsString(), cp1251::fromUtf8("Волков"));
}

TEST(StringGrid, ATableFreedAndRecreatedUnderTheGridLeavesNoDanglingPointer)
{
    TGFStringGrid grid;
    grid.setColumns(columns());
    auto table = std::make_unique<TGFBaseC>();
    loadPeople(*table);
    grid.setTable(table.get());
    ASSERT_EQ(grid.model()->rowCount(), 3);
    table.reset(); // a lost session
    // After the reset the grid falls back to a single blank row, and repaint then paints with no
    // table bound.
    EXPECT_EQ(grid.table(), nullptr);
    EXPECT_EQ(grid.model()->rowCount(), 1);
    EXPECT_TRUE(grid.model()->index(0, 1).data().toString().isEmpty());
    grid.repaint();

    TGFBaseC again; // the second table list
    loadPeople(again);
    // Binding a new table after the old one is gone restores the three rows.
    grid.setTable(&again);
    EXPECT_EQ(grid.model()->rowCount(), 3);
}

TEST(StringGrid, PaintsMarkedRecordsOnGreyAndTheSelectedRowInBlue)
{
    TGFBaseC table;
    loadPeople(table);
    TGFStringGrid grid;
    grid.setColumns(columns());
    grid.setTable(&table);
    // Rendered without showing the window; selectRow still selects row 2.
    grid.resize(500, 150);
    grid.selectRow(2);
    QImage image(grid.size(), QImage::Format_RGB32);
    grid.render(&image);
    auto cornerOf = [&](int row) {
        const QRect cell = grid.visualRect(grid.model()->index(row, 1));
        // Samples 2 px inside the cell's top-left corner. The point is mapped from viewport to
        // grid coordinates because the image covers the whole widget.
        const QPoint inGrid = grid.viewport()->mapTo(&grid, cell.topLeft() + QPoint(2, 2));
        return image.pixelColor(inGrid);
    };
    // In load order, row 0 (Волков) is unmarked and unselected, row 1 (Анисимов) carries p_d 64,
    // and row 2 is selected. Colours are compared exactly, with no tolerance.
    EXPECT_EQ(cornerOf(0), QColor(Qt::white));
    EXPECT_EQ(cornerOf(1), QColor(Qt::gray)) << "p_d bit 64";
    EXPECT_EQ(cornerOf(2), QColor(0, 0, 255)) << "the selected row";
    // The image is also written under SCREENS_DIR, which is created first if missing.
    QDir().mkpath(SCREENS_DIR);
    image.save(QString(SCREENS_DIR) + "/string_grid.png");
}
