// Writes that clients send: decoded whole, applied, logged; malformed ones change nothing.

#include "harness.h"

#include "server/writes.h"

#include "records/byteio.h"
#include "records/fieldtypes.h"

#include <gtest/gtest.h>

namespace {

using msgserver::ServerTable;
using msgserver::World;
using msgserver::generateWorld;
using msgserver::testing::win;
using records::ByteWriter;

// A saved record as the table engine writes it: name9, [key], then name16 + value pairs.
struct SaveBlock
{
    // Members are built in declaration order, so bytes exists before w is bound to it, and every
    // write through w grows bytes.
    std::string bytes;
    ByteWriter w{bytes};

    // The key is written only for a record that already exists, right after the table name in its
    // Name9 slot; a new record's block goes straight on to its field pairs, which matches the
    // existing flag passed to applyRecordSave.
    SaveBlock(std::string_view table, std::optional<int32_t> key)
    {
        w.fixedText(table, records::Name9);
        if (key)
            w.i32(*key);
    }
    // The field name fills a 16-byte slot and the value follows as counted text. Returning *this
    // lets calls chain, as in the tests below.
    SaveBlock& text(std::string_view field, std::string_view value)
    {
        w.fixedText(field, 16);
        w.countedText(value);
        return *this;
    }
    // Same layout as text, but the value is a raw 32-bit integer.
    SaveBlock& integer(std::string_view field, int32_t value)
    {
        w.fixedText(field, 16);
        w.i32(value);
        return *this;
    }
};

// One save of an existing record sets three fields in the row that key 17 maps to, and adds
// exactly one change for that row.
TEST(ServerWrites, ChangedRecordIsAppliedAndLogged)
{
    World world = generateWorld({});
    ServerTable& mes = *world.table("mes");
    // Taking the sequence first means changesAfter returns only what this save logged.
    const uint64_t before = world.lastSequence();
    SaveBlock block("mes", 17);
    block.text("name", win("Склад ООО «Север»")).integer("mesto_3", 4).integer("status", 3);
    const auto result = msgserver::applyRecordSave(world, block.bytes, true);
    ASSERT_TRUE(result.applied) << result.error;
    EXPECT_EQ(result.key, 17);
    const std::size_t row = *mes.rowOfKey(17);
    EXPECT_EQ(mes.find("name")->text(row), win("Склад ООО «Север»"));
    EXPECT_EQ(mes.find("mesto_3")->integer(row), 4);
    EXPECT_EQ(mes.find("status")->integer(row), 3);
    const auto changes = world.changesAfter(before, 10);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].row, row);
}

// The block names n_abs 1, but the saved record still gets key 5 and lands in row 4. The table
// ends with 5 rows, and key(0) is still 1, so the record that already had key 1 was not
// overwritten.
TEST(ServerWrites, NewRecordGetsTheNextKeyWhateverKeyItNames)
{
    World world = generateWorld({});
    SaveBlock block("cuser", std::nullopt);
    block.integer("n_abs", 1).text("nameuser", win("Иванов И. И.")).integer("prog", 3);
    const auto result = msgserver::applyRecordSave(world, block.bytes, false);
    ASSERT_TRUE(result.applied) << result.error;
    const ServerTable& cuser = *world.table("cuser");
    EXPECT_EQ(result.key, 5);
    EXPECT_EQ(cuser.rowCount(), 5u);
    EXPECT_EQ(cuser.key(0), 1); // the first record kept its key
    EXPECT_EQ(cuser.find("prog")->integer(4), 3);
}

// Each case starts from a fresh world. It must fail with a message, log nothing, and leave the raw
// bytes of the mes status column as they were.
TEST(ServerWrites, MalformedBlocksChangeNothing)
{
    struct Case { const char* what; std::string bytes; bool existing; };
    SaveBlock unknownField("mes", 3);
    unknownField.integer("status", 2).integer("colour", 1);
    SaveBlock shortValue("mes", 3);
    shortValue.integer("status", 2);
    // Dropping the last byte leaves the 4-byte status value with only 3 bytes.
    shortValue.bytes.pop_back();
    SaveBlock noRecord("mes", 99999);
    noRecord.integer("status", 2);
    // This block has no fields, so the refusal can only come from the table name.
    SaveBlock noTable("nosuch", 3);
    const Case cases[] = {
        {"field that the table does not have", unknownField.bytes, true},
        {"value cut short", shortValue.bytes, true},
        {"no record with that key", noRecord.bytes, true},
        {"no such table", noTable.bytes, true},
        {"shorter than its header", std::string(5, 'm'), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World world = generateWorld({});
        const uint64_t before = world.lastSequence();
        // The column's raw bytes are compared, not a single value, so a change in any row is
        // caught.
        const auto status = world.table("mes")->find("status")->fixedBytes();
        const auto result = msgserver::applyRecordSave(world, c.bytes, c.existing);
        EXPECT_FALSE(result.applied);
        EXPECT_FALSE(result.error.empty());
        EXPECT_EQ(world.lastSequence(), before);
        EXPECT_EQ(world.table("mes")->find("status")->fixedBytes(), status);
    }
}

// Key 12 sits in row 11 of the generated mes table. Deleting it again is refused, and the sequence
// stays at 1, so the refused call logged nothing.
TEST(ServerWrites, DeleteSetsTheDeletedBitOnce)
{
    World world = generateWorld({});
    std::string block;
    ByteWriter w(block);
    w.fixedText("mes", records::Name9);
    w.i32(12);
    EXPECT_TRUE(msgserver::applyRecordDelete(world, block).applied);
    EXPECT_TRUE(world.table("mes")->isDeleted(11));
    EXPECT_FALSE(msgserver::applyRecordDelete(world, block).applied);
    EXPECT_EQ(world.lastSequence(), 1u);
}

// Builds a change to the vid lookup list of table ud. An add (1) or rename (2) carries the name; a
// delete (3) ends after the code.
std::string lookupBlock(uint8_t operation, uint16_t code, std::string_view name)
{
    std::string block;
    ByteWriter w(block);
    w.fixedText("ud", records::Name9);
    w.fixedText("vid", 16);
    w.u8(records::gfByteLookup);
    w.u8(31);
    w.u8(operation);
    w.u16(code);
    if (operation != 3) {
        std::string slot(name);
        // The name is padded with blanks, or cut, to exactly 30 bytes, then written into a 31-byte
        // slot.
        slot.resize(30, ' ');
        w.fixedText(slot, 31);
    }
    return block;
}

// The list starts with 4 entries, so the add gets code 5. Rename and delete keep the count at 4,
// and the freed code 2 is reused. The four applied changes give sequence 4; deleting the unknown
// code 77 is refused and logs nothing.
TEST(ServerWrites, LookupListAddRenameDelete)
{
    World world = generateWorld({});
    // This is a reference, so the checks below see each change as it is applied.
    const auto& lookup = world.table("ud")->find("vid")->lookup();
    const auto added = msgserver::applyLookupChange(world, lookupBlock(1, 0, win("Служба связи")));
    ASSERT_TRUE(added.applied) << added.error;
    EXPECT_EQ(added.key, 5);
    EXPECT_EQ(lookup.back().name, win("Служба связи"));
    ASSERT_TRUE(msgserver::applyLookupChange(world, lookupBlock(2, 5, win("Связь"))).applied);
    EXPECT_EQ(lookup.back().name, win("Связь"));
    ASSERT_TRUE(msgserver::applyLookupChange(world, lookupBlock(3, 2, "")).applied);
    EXPECT_EQ(lookup.size(), 4u);
    // Code 2 is free again: the next new entry takes it.
    EXPECT_EQ(msgserver::applyLookupChange(world, lookupBlock(1, 0, "X")).key, 2);
    EXPECT_FALSE(msgserver::applyLookupChange(world, lookupBlock(3, 77, "")).applied);
    EXPECT_EQ(world.lastSequence(), 4u);
}

// Two entries, each a u16 code and a 41-byte text, follow the Name41 directory name and two header
// bytes. The whole entry list is replaced.
TEST(ServerWrites, DirectoryIsReplacedWhenItsEntriesFillTheBlock)
{
    World world = generateWorld({});
    std::string block;
    ByteWriter w(block);
    w.fixedText("mespch.sp8", records::Name41);
    w.u8(2);
    w.u8(40);
    w.u16(1);
    w.fixedText(win("ПСЧ-1 Москва") + std::string(10, ' '), 41);
    w.u16(500);
    w.fixedText(win("ПСЧ-500 Новая"), 41);
    const auto result = msgserver::applyDirectoryChange(world, block);
    ASSERT_TRUE(result.applied) << result.error;
    const auto& entries = world.directories()[0].entries;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].text, win("ПСЧ-1 Москва")); // the blanks behind the name are dropped
    EXPECT_EQ(entries[1].code, 500);

    // With one byte gone, the second entry's text is short, so the block is refused and the two
    // entries from the first call remain.
    block.pop_back();
    EXPECT_FALSE(msgserver::applyDirectoryChange(world, block).applied);
    EXPECT_EQ(world.directories()[0].entries.size(), 2u);
}

} // namespace
