// TGFAdvEditSpr over a table's lookup field: the names with their usage, Delete only for an
// unused entry, New and Edit sending their change, the list left as the server sent it.

#include "controls/lookup_editor.h"

#include "table_fixtures.h"

#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using namespace fixtures;

namespace {

// "kind" of three records: "fire" (1) used twice, "guard" (2) never, "post" (3) once.
void loadKinds(TGFBaseC& table)
{
    // The lookup column stores codes 1, 1 and 3 for the three records. lookupEntry supplies the
    // names delivered with the table.
    ColumnBlock key(field(1, "n_abs", gfInteger));
    ColumnBlock kind(field(2, "kind", gfWordLookup, 2, 11));
    key.integer(1).integer(2).integer(3);
    kind.integer(1).integer(1).integer(3);
    kind.lookupEntry(1, "fire").lookupEntry(2, "guard").lookupEntry(3, "post");
    ASSERT_TRUE(load(table, 3, {key, kind}, "obj"));
}

// Finds an entry's row by name in the editor's list, or returns -1. The test therefore does not
// rely on the order the list keeps.
int rowOf(const controls::TGFAdvEditSpr& editor, const char* name)
{
    const auto& entries = editor.list().entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].name == name)
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace

TEST(LookupEditor, DeleteOnlyForAnUnusedEntryAndChangesGoToTheServerNotTheList)
{
    TGFBaseC table;
    loadKinds(table);
    auto sent = capture(table);
    controls::TGFAdvEditSpr editor;
    editor.bind(&table, "kind");
    // Fatal mode aborts the test on any inconsistency the model shows while its rows and data
    // change.
    QAbstractItemModelTester tester(editor.grid()->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(editor.list().entries().size(), 3u);
    // Column 1 of the editor's grid holds the usage count.
    EXPECT_EQ(editor.grid()->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Исп."));

    const int fire = rowOf(editor, "fire");
    const int guard = rowOf(editor, "guard");
    ASSERT_GE(fire, 0);
    ASSERT_GE(guard, 0);
    EXPECT_EQ(editor.list().entries()[static_cast<std::size_t>(fire)].usage, 2);
    std::vector<std::pair<int, int>> cells;
    editor.OnSSCellMy = [&](int column, int row) { cells.emplace_back(column, row); };
    // Selecting a row copies its name into the edit line and re-checks the Delete button, button
    // 2, against the entry's usage.
    editor.grid()->setCurrentIndex(editor.grid()->model()->index(fire, 2));
    EXPECT_EQ(editor.editLine()->text(), QStringLiteral("fire"));
    EXPECT_FALSE(editor.button(2)->isEnabled()) << "two records use it";
    editor.grid()->setCurrentIndex(editor.grid()->model()->index(guard, 2));
    EXPECT_TRUE(editor.button(2)->isEnabled()) << "nobody uses it";
    // OnSSCellMy fires once for each current-cell change, one for each of the two selections
    // above.
    EXPECT_EQ(cells.size(), 2u);

    // confirmDelete answers the delete question, and true lets the click send.
    editor.confirmDelete = [] { return true; };
    QTest::mouseClick(editor.button(2), Qt::LeftButton);
    ASSERT_EQ(sent->size(), 1u);
    EXPECT_EQ(sent->back().command, TableOp_LookupList);
    EXPECT_EQ(editor.list().entries().size(), 3u) << "the list waits for the server";

    QTest::mouseClick(editor.button(0), Qt::LeftButton); // New
    EXPECT_FALSE(editor.editLine()->isReadOnly());
    EXPECT_EQ(editor.button(0)->text(), QStringLiteral("Сохранить"));
    QTest::keyClicks(editor.editLine(), "watch");
    QTest::mouseClick(editor.button(0), Qt::LeftButton); // Save
    ASSERT_EQ(sent->size(), 2u);
    // The typed name is carried in the sent block's data.
    EXPECT_NE(sent->back().data.find("watch"), std::string::npos);
    EXPECT_TRUE(editor.editLine()->isReadOnly());

    QTest::mouseClick(editor.button(1), Qt::LeftButton); // Edit
    QTest::mouseClick(editor.button(1), Qt::LeftButton); // Cancel
    EXPECT_EQ(sent->size(), 2u) << "a cancelled edit sends nothing";
}

TEST(LookupEditor, AFreedTableEmptiesTheList)
{
    auto table = std::make_unique<TGFBaseC>();
    loadKinds(*table);
    controls::TGFAdvEditSpr editor;
    editor.bind(table.get(), "kind");
    // Destroying the table must reach the bound editor, which then drops every entry.
    table.reset();
    EXPECT_TRUE(editor.list().entries().empty());
    // This click runs the Delete handler with no table bound, and the test only requires that it
    // returns.
    QTest::mouseClick(editor.button(2), Qt::LeftButton);
}
