// The single-value controls and the button group over a real table: each shows the current
// record, writes the operator's change only while the table edits, and survives its table.

#include "controls/button_group.h"
#include "controls/value_controls.h"

#include "table_fixtures.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace fixtures;

namespace {

// Table "obj": two records of n_abs, name, level, flags (byte), rights (4-byte block), kind (a
// lookup: 1 "fire", 2 "guard"), on (boolean) and stamp (date-time).
void loadTable(TGFBaseC& table)
{
    ColumnBlock key(field(1, "n_abs", gfInteger));
    ColumnBlock name(field(2, "name", gfText, 21));
    ColumnBlock level(field(3, "level", gfInteger));
    ColumnBlock flags(field(4, "flags", gfByte));
    ColumnBlock rights(field(5, "rights", gfBlock, 4));
    ColumnBlock kind(field(6, "kind", gfWordLookup, 2, 11));
    ColumnBlock on(field(7, "on", gfBoolean));
    ColumnBlock stamp(field(8, "stamp", gfDateTime));
    key.integer(1).integer(2);
    name.text("first").text("second");
    level.integer(5).integer(7);
    flags.integer(0x40).integer(0);
    // Record 1's rights has 0x01 in byte 0 and 0x80 in byte 2. Record 2's block is all zero, and
    // the check-box test sets bits in it.
    rights.block(std::string("\x01\x00\x80\x00", 4)).block(std::string(4, '\0'));
    // Record 1 holds code 2 (guard) and record 2 holds code 1 (fire); the combo-box test reads
    // these back.
    kind.integer(2).integer(1);
    kind.lookupEntry(1, "fire").lookupEntry(2, "guard");
    on.integer(1).integer(0);
    stamp.real(46000.75).real(46001.25);
    ASSERT_TRUE(load(table, 2, {key, name, level, flags, rights, kind, on, stamp}, "obj"));
}

bool sentField(const std::vector<SentBlock>& sent, std::string_view name)
{
    // Only the last block sent is searched, so a later send would hide a match in an earlier one.
    return !sent.empty() && sent.back().data.find(std::string(name)) != std::string::npos;
}

// The `size` bytes written for a field in the last block sent (after its 16-byte name slot);
// empty when the block has no such field.
std::string sentValue(const std::vector<SentBlock>& sent, std::string_view name, std::size_t size)
{
    if (sent.empty())
        return {};
    // The name is searched in the 16-byte slot form built by slot. The value is read right after
    // the first match.
    const std::string nameSlot = slot(name, 16);
    const auto at = sent.back().data.find(nameSlot);
    if (at == std::string::npos)
        return {};
    return sent.back().data.substr(at + nameSlot.size(), size);
}

} // namespace

TEST(ValueControls, AnEditShowsTheCurrentRecordAndWritesOnlyWhileTheTableEdits)
{
    TGFBaseC table;
    loadTable(table);
    auto sent = capture(table);
    controls::TGFEdit name, level;
    name.bind(&table, "name");
    level.bind(&table, "level");
    // Record indexes count from 1, and moving the cursor refreshes every bound control.
    table.SetRecordIndex(1);
    EXPECT_EQ(name.text(), QStringLiteral("first"));
    EXPECT_TRUE(name.isReadOnly()) << "read-only while browsing";
    table.SetRecordIndex(2);
    EXPECT_EQ(name.text(), QStringLiteral("second"));

    // Once the table edits, the bound controls become writable.
    ASSERT_TRUE(table.Edit());
    EXPECT_FALSE(name.isReadOnly());
    name.selectAll();
    QTest::keyClicks(&name, "renamed");
    level.selectAll();
    QTest::keyClicks(&level, "12x"); // not a number: 0
    // Post sends the record with both typed values.
    table.Post();
    ASSERT_FALSE(sent->empty());
    EXPECT_TRUE(sentField(*sent, "renamed"));
    // The level value is compared as the 4 bytes that le produces for 0.
    EXPECT_EQ(sentValue(*sent, "level", 4), le<int32_t>(0)) << "a text that is no number writes 0";
}

TEST(ValueControls, CheckBoxesBindABooleanABitOfAByteAndABitOfABlock)
{
    TGFBaseC table;
    loadTable(table);
    auto sent = capture(table);
    controls::TGFCheckBox on, flag7, right3;
    on.bind(&table, "on");
    flag7.bind(&table, "flags", 7);           // bit 6 of the byte: value 64
    right3.bind(&table, "rights", 8, 2);      // bit 7 of byte 2: value 0x80
    // Bit numbers count from 1, so 7 is 0x40 and 8 is 0x80. The byte offset counts from 0, so byte
    // 2 is the third byte, which is 0x80 in record 1.
    table.SetRecordIndex(1);
    EXPECT_TRUE(on.isChecked());
    EXPECT_TRUE(flag7.isChecked());
    EXPECT_TRUE(right3.isChecked());
    EXPECT_FALSE(on.isEnabled()) << "not while browsing";
    table.SetRecordIndex(2);
    EXPECT_FALSE(on.isChecked());
    EXPECT_FALSE(flag7.isChecked());

    ASSERT_TRUE(table.Edit());
    // Record 2 starts with both bits clear, so each click sets its bit while the table edits.
    flag7.click(); // as the operator's click does
    right3.click();
    table.Post();
    EXPECT_EQ(sentValue(*sent, "flags", 1), std::string("\x40")) << "bit 7 set in record 2's byte";
    EXPECT_EQ(sentValue(*sent, "rights", 4), std::string("\x00\x00\x80\x00", 4)) << "bit 8 of byte 2";
    controls::TGFCheckBox outside;
    outside.bind(&table, "rights", 8, 9); // byte 9 is outside the 4-byte block: never checked
    EXPECT_FALSE(outside.isChecked());
}

TEST(ValueControls, AComboBoxListsTheLookupNamesAndSelectsTheCurrentCode)
{
    TGFBaseC table;
    loadTable(table);
    capture(table);
    controls::TGFComboBox kind;
    kind.bind(&table, "kind");
    // The combo lists one item for each lookup entry.
    ASSERT_EQ(kind.count(), 2);
    table.SetRecordIndex(1);
    EXPECT_EQ(kind.currentText(), QStringLiteral("guard"));
    table.SetRecordIndex(2);
    EXPECT_EQ(kind.currentText(), QStringLiteral("fire"));
    // Append starts a new record, and Cancel drops it so the table leaves editing.
    ASSERT_TRUE(table.Append());
    EXPECT_EQ(kind.currentIndex(), -1) << "a new record: nothing chosen";
    table.Cancel();
}

TEST(ValueControls, TwoPickersShowTheDateAndTheTimeHalvesOfOneField)
{
    TGFBaseC table;
    loadTable(table);
    controls::TGFDateTimePicker date(controls::TGFDateTimePicker::Half::Date);
    controls::TGFDateTimePicker time(controls::TGFDateTimePicker::Half::Time);
    date.bind(&table, "stamp");
    time.bind(&table, "stamp");
    table.SetRecordIndex(1);
    // 46000.75 splits into 46000 whole days for the date and 0.75 of a day, which is 18:00, for
    // the time.
    EXPECT_EQ(date.date(), QDate(1899, 12, 30).addDays(46000));
    EXPECT_EQ(time.time(), QTime(18, 0));
}

TEST(ButtonGroup, TheEditingCycleWithCaptionsAndAConfirmedDelete)
{
    TGFBaseC table;
    loadTable(table);
    auto sent = capture(table);
    controls::TGFButtonGroup group;
    group.bind(&table);
    // Buttons 0 to 2 change role with the table state. While browsing they are New, Edit and
    // Delete; while editing they are Save and Cancel, with Delete disabled.
    QPushButton* first = group.button(0);
    QPushButton* second = group.button(1);
    QPushButton* third = group.button(2);
    EXPECT_EQ(first->text(), QStringLiteral("Новый"));
    EXPECT_TRUE(second->isEnabled());
    EXPECT_TRUE(third->isEnabled());

    QTest::mouseClick(second, Qt::LeftButton); // edit
    EXPECT_TRUE(table.Editing());
    EXPECT_EQ(first->text(), QStringLiteral("Сохранить"));
    EXPECT_EQ(second->text(), QStringLiteral("Отменить"));
    EXPECT_FALSE(third->isEnabled());
    QTest::mouseClick(second, Qt::LeftButton); // cancel
    EXPECT_FALSE(table.Editing());
    EXPECT_EQ(first->text(), QStringLiteral("Новый"));

    bool asked = false;
    // Returning false stops the delete before anything is sent.
    group.confirmDelete = [&] { asked = true; return false; };
    const std::size_t before = sent->size();
    QTest::mouseClick(third, Qt::LeftButton);
    EXPECT_TRUE(asked);
    EXPECT_EQ(sent->size(), before) << "No sends nothing";
    group.confirmDelete = [] { return true; };
    QTest::mouseClick(third, Qt::LeftButton);
    ASSERT_EQ(sent->size(), before + 1);
    EXPECT_EQ(sent->back().command, TableOp_Delete);
}

TEST(ButtonGroup, AnEmptyTableEnablesOnlyNewAndAFreedTableDisablesTheGroup)
{
    auto table = std::make_unique<TGFBaseC>();
    ColumnBlock key(field(1, "n_abs", gfInteger));
    // With zero records there is nothing to edit or delete, so only New is enabled.
    ASSERT_TRUE(load(*table, 0, {key}, "obj"));
    controls::TGFButtonGroup group;
    group.bind(table.get());
    EXPECT_TRUE(group.button(0)->isEnabled());
    EXPECT_FALSE(group.button(1)->isEnabled());
    EXPECT_FALSE(group.button(2)->isEnabled());
    controls::TGFEdit edit;
    // A second control is bound to the same table, so freeing the table must reach both.
    edit.bind(table.get(), "n_abs");
    table.reset();
    // Freeing the table disables the whole group and clears its table pointer.
    EXPECT_FALSE(group.isEnabled());
    EXPECT_EQ(group.table(), nullptr);
    QTest::mouseClick(group.button(0), Qt::LeftButton); // nothing to reach
}

TEST(ValueControls, ALookupEditShowsTheListsOwnSpellingAndPickersWriteTheirHalf)
{
    TGFBaseC table;
    loadTable(table);
    auto sent = capture(table);
    controls::TGFEdit kind;
    controls::TGFDateTimePicker time(controls::TGFDateTimePicker::Half::Time);
    kind.bind(&table, "kind");
    time.bind(&table, "stamp");
    table.SetRecordIndex(1);
    ASSERT_TRUE(table.Edit());
    kind.selectAll();
    // Text typed in another case still resolves to a list entry.
    QTest::keyClicks(&kind, "GUARD");
    EXPECT_EQ(kind.text(), QStringLiteral("guard")) << "the list's own spelling";
    // The time picker changes only the fraction of the stamp.
    time.setTime(QTime(6, 30));
    table.Post();
    ASSERT_FALSE(sent->empty());
    // The date half stays 46000; the time half is 6:30.
    EXPECT_EQ(sentValue(*sent, "stamp", 8), le<double>(46000.0 + 6.5 / 24.0)) << "the picker wrote its half";
    // The list's own spelling, not the typed GUARD, is what appears in the sent data.
    EXPECT_NE(sent->back().data.find("guard"), std::string::npos);
}
