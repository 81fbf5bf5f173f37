/*
 * Tests the TGFDataS container: tables of typed fields whose records are packed byte strings, a
 * byte-exact serialised form behind a header, and a parser that stops on inconsistent input yet
 * keeps what it has already read. AddTable gives each table a numbering field "dn_abs" at index 0,
 * which appending fills from NextNumber, so user fields start at index 1. Record argument -1
 * appends, -2 means the current record, and a successful access moves Current to the record used.
 * The clock is injected, so Serialize writes a known stamp.
 */
#include "records/tgfdatas.h"

#include "records/fieldtypes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>

using namespace records;
using namespace std::string_literals;

namespace {

constexpr double PinnedStamp = 45678.25; // 2025-01-21 06:00

TGFDataS pinnedContainer()
{
    // The lambda replaces the clock, so every Serialize stamps PinnedStamp and byte comparisons
    // stay stable.
    return TGFDataS([] { return PinnedStamp; });
}

std::string u32le(uint32_t v)
{
    std::string out(4, '\0');
    std::memcpy(out.data(), &v, 4);
    return out;
}

std::string f64le(double v)
{
    std::string out(8, '\0');
    std::memcpy(out.data(), &v, 8);
    return out;
}

uint32_t readU32(const std::string& bytes, std::size_t offset)
{
    uint32_t v;
    std::memcpy(&v, bytes.data() + offset, 4);
    return v;
}

// A request as the workstation builds one: table "main", "command" set with record -1.
TGFDataS mapRequest()
{
    TGFDataS c = pinnedContainer();
    const int main = c.AddTable("main");
    // AddTable already put "dn_abs" at index 0, so "command" becomes index 1.
    const int command = c.AddField(main, "command", 0, gfVarText);
    // The append gives the record dn_abs 1 and leaves NextNumber at 2.
    c.SetText(main, command, "Mes_GetMap", RecordAppend);
    return c;
}

void expectSameTables(const TGFDataS& a, const TGFDataS& b)
{
    // Compares everything except Current, which a parse resets to 0.
    ASSERT_EQ(a.TableCount(), b.TableCount());
    for (std::size_t i = 0; i < a.Tables().size(); ++i) {
        SCOPED_TRACE(i);
        const auto& x = a.Tables()[i];
        const auto& y = b.Tables()[i];
        EXPECT_EQ(x.Id, y.Id);
        EXPECT_EQ(x.Name, y.Name);
        EXPECT_EQ(x.FieldCount, y.FieldCount);
        EXPECT_EQ(x.NextNumber, y.NextNumber);
        EXPECT_EQ(x.Fields, y.Fields);
        EXPECT_EQ(x.Records, y.Records);
    }
}

} // namespace

TEST(TGFDataS, NewContainerSerialisesToHeaderOnly)
{
    TGFDataS c = pinnedContainer();
    const std::string bytes = c.Serialize();
    // A new container is 24 bytes: HeadA and HeadB (4 bytes each), the 8-byte stamp, HeadC, and a
    // table count of 0.
    EXPECT_EQ(bytes, std::string(8, '\0') + f64le(PinnedStamp) + std::string(8, '\0'));
    EXPECT_EQ(c.Stamp(), PinnedStamp);
}

TEST(TGFDataS, SerialisedLayoutOfARequestIsByteExact)
{
    // Each field entry is an id, a 16-byte name slot (a length byte plus 15 characters padded with
    // zeros), a type byte, a size and an element size. The record holds dn_abs 1 and then the text
    // as a length byte and 10 characters, 4 + 11 = 15 bytes.
    const std::string expected =
        u32le(0) + u32le(0) + f64le(PinnedStamp) + u32le(0) + u32le(1) // header, one table
        + u32le(1) + u32le(2) + "\x04main"s + u32le(2)                // id, next number, name, F
        + u32le(1) + "\x06" "dn_abs"s + std::string(9, '\0') + "\x01"s + u32le(4) + u32le(0)
        + u32le(2) + "\x07" "command"s + std::string(8, '\0') + "\x18"s + u32le(0) + u32le(0)
        + u32le(1) + u32le(15) + u32le(1) + "\x0a" "Mes_GetMap"s; // R, length, block
    TGFDataS c = mapRequest();
    EXPECT_EQ(c.Serialize(), expected);
}

TEST(TGFDataS, RecordBlockOfTheExampleRequestHas23Bytes)
{
    // 4 bytes of dn_abs, 11 of text, and 8 zero bytes for the unset int64 add up to 23.
    const std::string expected = u32le(1) + "\x0a" "Mes_GetMap"s + std::string(8, '\0');
    // Fields added before the record, and a field added after it, give the same block.
    TGFDataS before = pinnedContainer();
    before.AddTable("main");
    before.AddField(0, "command", 0, gfVarText);
    before.AddField(0, "number", 0, gfInt64);
    ASSERT_TRUE(before.SetText(0, 1, "Mes_GetMap", RecordAppend));

    TGFDataS after = mapRequest();
    // Adding "number" later pads the existing record with its 8 zero bytes, which gives the same
    // block.
    ASSERT_EQ(after.AddField(0, "number", 0, gfInt64), 2);

    for (const TGFDataS* c : {&before, &after}) {
        ASSERT_EQ(c->Tables()[0].Records.size(), 1u);
        EXPECT_EQ(c->Tables()[0].Records[0], expected);
        EXPECT_EQ(c->Tables()[0].Records[0].size(), 23u);
    }
}

TEST(TGFDataS, AppendNumbersRecordsAndCurrentFollowsAccess)
{
    TGFDataS c = mapRequest();
    // The second append gets dn_abs 2 and moves NextNumber on to 3.
    ASSERT_TRUE(c.SetText(0, 1, "Mes_PodTr", RecordAppend));
    EXPECT_EQ(c.RecordCount(0), 2);
    EXPECT_EQ(c.GetInteger(0, 0, 0), 1);
    EXPECT_EQ(c.GetInteger(0, 0, 1), 2);
    EXPECT_EQ(c.Tables()[0].NextNumber, 3u);
    EXPECT_EQ(c.GetText(0, 1, 0), "Mes_GetMap");
    // The read of record 0 made it current, so the -2 read below returns the same text.
    EXPECT_EQ(c.Tables()[0].Current, 0);
    EXPECT_EQ(c.GetText(0, 1, RecordCurrent), "Mes_GetMap");

    // A tile list: -1 for the first field of each tile, -2 for the others.
    const int data = c.AddTable("data");
    const int x = c.AddField(data, "x", 0, gfInteger);
    const int y = c.AddField(data, "y", 0, gfInteger);
    const int z = c.AddField(data, "z", 0, gfInteger);
    for (int tile = 0; tile < 3; ++tile) {
        ASSERT_TRUE(c.SetInteger(data, x, 100 + tile, RecordAppend));
        // -1 appends the tile's record and makes it current, so the -2 writes of y and z land in
        // that same record.
        ASSERT_TRUE(c.SetInteger(data, y, 200 + tile, RecordCurrent));
        ASSERT_TRUE(c.SetInteger(data, z, -tile, RecordCurrent));
    }
    ASSERT_EQ(c.RecordCount(data), 3);
    for (int tile = 0; tile < 3; ++tile) {
        EXPECT_EQ(c.GetInteger(data, 0, tile), tile + 1);
        EXPECT_EQ(c.GetInteger(data, x, tile), 100 + tile);
        EXPECT_EQ(c.GetInteger(data, y, tile), 200 + tile);
        EXPECT_EQ(c.GetInteger(data, z, tile), -tile);
    }
    EXPECT_EQ(c.Tables()[data].Id, 2u);
    EXPECT_EQ(c.TableIndex("data"), data);
    EXPECT_EQ(c.FieldIndex(data, "z"), z);
}

TEST(TGFDataS, AccessorsReportFailureWithoutRaising)
{
    TGFDataS c = pinnedContainer();
    const int main = c.AddTable("main");
    const int text = c.AddField(main, "command", 0, gfVarText);
    const int number = c.AddField(main, "number", 0, gfInt64);

    EXPECT_EQ(c.RecordCount(-1), -1);
    EXPECT_EQ(c.RecordCount(1), -1);
    EXPECT_EQ(c.TableIndex("Main"), -1); // names compare case-sensitively
    EXPECT_EQ(c.FieldIndex(7, "command"), -1);
    EXPECT_EQ(c.FieldIndex(main, "absent"), -1);
    EXPECT_EQ(c.AddField(3, "x", 0, gfInteger), -1);
    EXPECT_EQ(c.AddField(main, "slot", 10, gfText), -1); // not a container code
    EXPECT_EQ(c.AddField(main, "blob", -1, gfBlock), -1);

    // Record -2 with no current record, and a field beyond the last, append nothing.
    EXPECT_FALSE(c.SetText(main, text, "x", RecordCurrent));
    EXPECT_FALSE(c.SetText(main, 3, "x", RecordAppend));
    // Index 3 is past "number" at 2, and -3 is neither a record nor one of the two special values.
    EXPECT_FALSE(c.SetText(main, text, "x", -3));
    EXPECT_EQ(c.RecordCount(main), 0);

    // A setter of the wrong type writes nothing, yet -1 appends the record all the same.
    EXPECT_FALSE(c.SetInteger(main, text, 5, RecordAppend));
    EXPECT_EQ(c.RecordCount(main), 1);
    EXPECT_FALSE(c.SetInt64(main, text, 5, 0));
    EXPECT_FALSE(c.SetInteger(main, number, 5, 0));
    // Index 0 is dn_abs, an integer, so GetText on it gives an empty string rather than its
    // number.
    EXPECT_EQ(c.GetText(main, 0, 0), "");
    EXPECT_EQ(c.GetInteger(main, text, 0), 0);
    EXPECT_EQ(c.GetInt64(main, text, 0), 0);
    std::string block = "untouched";
    EXPECT_FALSE(c.GetBlock(main, text, 0, block));
    EXPECT_EQ(block, "untouched");
    // The appended record holds only defaults: dn_abs 1, a zero length byte for the empty text,
    // and 8 zero bytes for number.
    EXPECT_EQ(c.Tables()[main].Records[0], u32le(1) + '\0' + std::string(8, '\0'));

    // A record beyond the last fails and leaves Current as it was.
    ASSERT_TRUE(c.SetText(main, text, "second", RecordAppend));
    ASSERT_TRUE(c.SetInt64(main, number, -5, 0));
    // The write to record 0 moved Current back from the appended record 1.
    EXPECT_EQ(c.Tables()[main].Current, 0);
    EXPECT_EQ(c.GetText(main, text, 5), "");
    EXPECT_EQ(c.Tables()[main].Current, 0);
    EXPECT_EQ(c.GetInt64(main, number, RecordCurrent), -5);
}

TEST(TGFDataS, AddFieldForcesFixedWidthsAndExtendsEveryRecord)
{
    struct Case { uint8_t type; int givenSize; uint32_t storedSize; std::string defaultBytes; };
    // Fixed-width codes ignore the given size and take their own width (gfByte given 9 stores 1,
    // gfDouble given 3 stores 8). gfBlock keeps its given size, even 0, and gfVarText keeps Size
    // 77 but adds only a one-byte empty text to each record.
    const Case cases[] = {
        {gfInteger, 0, 4, std::string(4, '\0')},   {gfByte, 9, 1, std::string(1, '\0')},
        {gfBoolean, 0, 1, std::string(1, '\0')},   {gfWord, 1, 2, std::string(2, '\0')},
        {gfSingle, 0, 4, std::string(4, '\0')},    {gfDouble, 3, 8, std::string(8, '\0')},
        {gfCardinal, 0, 4, std::string(4, '\0')},  {gfDateTime, 0, 8, std::string(8, '\0')},
        {gfInt64, 0, 8, std::string(8, '\0')},     {gfTimeStamp, 0, 4, std::string(4, '\0')},
        {gfReserved26, 0, 4, std::string(4, '\0')}, {gfBlock, 3, 3, std::string(3, '\0')},
        {gfBlock, 0, 0, ""},                       {gfVarText, 77, 77, std::string(1, '\0')},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(int(tc.type));
        TGFDataS c = mapRequest();
        c.SetText(0, 1, "Mes_PodTrP", RecordAppend);
        const std::string before0 = c.Tables()[0].Records[0];
        const std::string before1 = c.Tables()[0].Records[1];
        const int field = c.AddField(0, "added", tc.givenSize, tc.type);
        ASSERT_EQ(field, 2);
        const auto& t = c.Tables()[0];
        EXPECT_EQ(t.FieldCount, 3u);
        // A new field's Id is one more than the last one, here 3 after dn_abs 1 and command 2.
        EXPECT_EQ(t.Fields[2].Id, 3u);
        EXPECT_EQ(t.Fields[2].Size, tc.storedSize);
        EXPECT_EQ(t.Records[0], before0 + tc.defaultBytes);
        EXPECT_EQ(t.Records[1], before1 + tc.defaultBytes);
    }

    // A second "dn_abs" added to a table with records gets 0 there, not a number.
    TGFDataS c = mapRequest();
    // Only appending fills dn_abs numbers; a later field of that name is a plain integer that
    // defaults to 0.
    const int second = c.AddField(0, "dn_abs", 0, gfInteger);
    EXPECT_EQ(c.GetInteger(0, second, 0), 0);
    EXPECT_EQ(c.GetInteger(0, 0, 0), 1);
}

TEST(TGFDataS, LongFieldNameIsCutTo15Characters)
{
    TGFDataS c = mapRequest();
    // The name slot holds a length byte and 15 characters, so AddField cuts longer names and
    // lookups must use the cut name.
    const int field = c.AddField(0, "a_very_long_field_name", 0, gfInteger);
    EXPECT_EQ(c.Tables()[0].Fields[static_cast<std::size_t>(field)].Name, "a_very_long_fie");
    EXPECT_EQ(c.FieldIndex(0, "a_very_long_field_name"), -1);
    EXPECT_EQ(c.FieldIndex(0, "a_very_long_fie"), field);
}

TEST(TGFDataS, SetTextRebuildsTheRecordAroundTheValue)
{
    TGFDataS c = pinnedContainer();
    c.AddTable("main");
    const int text = c.AddField(0, "file", 0, gfVarText);
    const int after = c.AddField(0, "map", 0, gfInteger);
    ASSERT_TRUE(c.SetInteger(0, after, 77, RecordAppend));
    // A reference to the stored record string, so its size can be watched while SetText rebuilds
    // it.
    const auto& record = c.Tables()[0].Records[0];

    struct Step { std::string text; std::string stored; std::size_t recordSize; };
    // Each record is dn_abs (4), then a length byte and the text, then map (4): "abc" gives 4 + 4
    // + 4 = 12, and 300 characters are cut to 255, giving 4 + 256 + 4 = 264.
    const Step steps[] = {
        {"abc", "abc", 4 + 4 + 4},
        {"xyz", "xyz", 4 + 4 + 4},                       // equal length keeps the size
        {"a longer name", "a longer name", 4 + 14 + 4},  // later fields shift
        {std::string(300, 'q'), std::string(255, 'q'), 4 + 256 + 4},
        {"", "", 4 + 1 + 4},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.text.size());
        ASSERT_TRUE(c.SetText(0, text, step.text, 0));
        EXPECT_EQ(c.GetText(0, text, 0), step.stored);
        EXPECT_EQ(record.size(), step.recordSize);
        EXPECT_EQ(c.GetInteger(0, after, 0), 77);
        EXPECT_EQ(c.GetInteger(0, 0, 0), 1);
    }
}

TEST(TGFDataS, BlocksAreReadAtTheirSizeAndPaddedWhenSetShort)
{
    TGFDataS c = mapRequest();
    // The existing record gains the 6-byte block as six zero bytes.
    const int blob = c.AddField(0, "blob", 6, gfBlock);
    std::string out;
    ASSERT_TRUE(c.GetBlock(0, blob, 0, out));
    EXPECT_EQ(out, std::string(6, '\0'));
    ASSERT_TRUE(c.SetBlock(0, blob, "\x01\x02\x03"s, 0));
    ASSERT_TRUE(c.GetBlock(0, blob, RecordCurrent, out));
    EXPECT_EQ(out, "\x01\x02\x03\0\0\0"s);
    // Seven bytes exceed the 6-byte block, so the set fails and the earlier bytes stay.
    EXPECT_FALSE(c.SetBlock(0, blob, "1234567", 0));
    ASSERT_TRUE(c.GetBlock(0, blob, 0, out));
    EXPECT_EQ(out, "\x01\x02\x03\0\0\0"s);
}

TEST(TGFDataS, NestedContainerTravelsInABlockField)
{
    TGFDataS inner = pinnedContainer();
    const int cities = inner.AddTable("city");
    const int name = inner.AddField(cities, "name", 0, gfVarText);
    inner.SetText(cities, name, "\xcc\xee\xf1\xea\xe2\xe0", RecordAppend); // Москва in Windows-1251
    inner.SetText(cities, name, "Tver", RecordAppend);
    const std::string innerBytes = inner.Serialize();

    TGFDataS outer = mapRequest();
    outer.AddTable("data");
    // Padded beyond the inner container: trailing bytes after the last table are not read.
    const int blob = outer.AddField(1, "block", static_cast<int>(innerBytes.size() + 5), gfBlock);
    ASSERT_TRUE(outer.SetBlock(1, blob, innerBytes, RecordAppend));

    TGFDataS received = pinnedContainer();
    // The receiver rebuilds everything from the bytes alone, and then the block is parsed as a
    // container in its own right.
    ASSERT_TRUE(received.Parse(outer.Serialize()));
    std::string block;
    ASSERT_TRUE(received.GetBlock(received.TableIndex("data"), blob, 0, block));
    TGFDataS nested = pinnedContainer();
    ASSERT_TRUE(nested.Parse(block));
    EXPECT_EQ(nested.RecordCount(0), 2);
    EXPECT_EQ(nested.GetText(0, name, 0), "\xcc\xee\xf1\xea\xe2\xe0");
    EXPECT_EQ(nested.GetText(0, name, 1), "Tver");
}

TEST(TGFDataS, RoundTripKeepsEveryContainerType)
{
    TGFDataS c = pinnedContainer();
    // A new container serialises zero header words, so non-zero ones prove the parse restores
    // them.
    c.SetHeads(0x11111111, 0x22222222, 0xfffffffe);

    // Table built with the accessors.
    const int main = c.AddTable("main");
    c.AddField(main, "command", 0, gfVarText);
    c.AddField(main, "number", 0, gfInt64);
    c.AddField(main, "map", 0, gfInteger);
    c.AddField(main, "blob", 3, gfBlock);
    // 255 bytes of 0xff is the longest text and also a length byte of 255.
    c.SetText(main, 1, std::string(255, '\xff'), RecordAppend);
    c.SetInt64(main, 2, INT64_MIN, RecordCurrent);
    c.SetInteger(main, 3, -123456, RecordCurrent);
    c.SetBlock(main, 4, "\x00\x7f\x80"s, RecordCurrent);
    c.SetText(main, 1, "", RecordAppend);

    // Table with a field of every container code and non-zero raw values, adopted whole.
    stru_gfdata_group every;
    every.Id = 9;
    every.Name = "\xe2\xf1\xe5"; // "все" in Windows-1251
    every.NextNumber = 41;
    const uint8_t types[] = {gfInteger, gfByte, gfBoolean, gfWord, gfSingle, gfDouble, gfCardinal,
                             gfDateTime, gfBlock, gfInt64, gfVarText, gfTimeStamp, gfReserved26};
    uint32_t id = 1;
    std::string record;
    for (uint8_t type : types) {
        // The block gets 5 bytes, the variable text Size 0, and each fixed code its container
        // width; each record value is that many bytes of 0xa0 plus the code, or a 3-character
        // text.
        const uint32_t size = type == gfBlock ? 5 : type == gfVarText ? 0 : containerFixedWidth(type);
        every.Fields.push_back({id, "f" + std::to_string(id), type, size, 0});
        ++id;
        record += type == gfVarText ? "\x03" "abc"s : std::string(size, static_cast<char>(0xa0 + type));
    }
    // The adopted table has no "dn_abs" field, and adopting accepts it without one.
    every.Records = {record, record, record};
    ASSERT_TRUE(c.AdoptTable(every));

    // An empty table keeps its place and identifier.
    c.AddTable("empty");

    const std::string bytes = c.Serialize();
    TGFDataS parsed = pinnedContainer();
    ASSERT_TRUE(parsed.Parse(bytes));
    EXPECT_EQ(parsed.HeadA(), 0x11111111u);
    EXPECT_EQ(parsed.HeadB(), 0x22222222u);
    EXPECT_EQ(parsed.HeadC(), 0xfffffffeu);
    EXPECT_EQ(parsed.Stamp(), PinnedStamp);
    expectSameTables(c, parsed);
    for (const auto& t : parsed.Tables())
        EXPECT_EQ(t.Current, 0);
    EXPECT_EQ(parsed.GetInt64(main, 2, 0), INT64_MIN);
    EXPECT_EQ(parsed.GetText(main, 1, 0), std::string(255, '\xff'));
    // Serialising the parsed container again gives the same bytes, stamp included, because both
    // clocks return PinnedStamp.
    EXPECT_EQ(parsed.Serialize(), bytes);
}

TEST(TGFDataS, AdoptTableRefusesInconsistentTables)
{
    stru_gfdata_group good;
    good.Id = 1;
    good.Name = "t";
    // The consistent base: dn_abs takes 4 bytes, and "hi" is a length byte plus two characters,
    // which makes a 7-byte record.
    good.Fields = {{1, "dn_abs", gfInteger, 4, 0}, {2, "s", gfVarText, 0, 0}};
    good.Records = {u32le(1) + "\x02hi"s};

    auto with = [&](auto change) {
        stru_gfdata_group t = good;
        change(t);
        return t;
    };
    TGFDataS c = pinnedContainer();
    // A record one byte longer or shorter than its fields add up to is refused.
    EXPECT_FALSE(c.AdoptTable(with([](auto& t) { t.Records[0] += "x"; })));
    EXPECT_FALSE(c.AdoptTable(with([](auto& t) { t.Records[0].pop_back(); })));
    // Size 8 disagrees with gfInteger's 4-byte width, and the 16-character name below does not fit
    // the 15-character slot.
    EXPECT_FALSE(c.AdoptTable(with([](auto& t) { t.Fields[0].Size = 8; })));
    EXPECT_FALSE(c.AdoptTable(with([](auto& t) { t.Fields[1].Type = gfText; })));
    EXPECT_FALSE(c.AdoptTable(with([](auto& t) { t.Fields[1].Name = std::string(16, 'n'); })));
    // A record is refused when the table has no fields, even an empty record.
    EXPECT_FALSE(c.AdoptTable(with([](auto& t) { t.Fields.clear(); t.Records = {""}; })));
    EXPECT_EQ(c.TableCount(), 0u);
    EXPECT_TRUE(c.AdoptTable(good));
    EXPECT_EQ(c.GetText(0, 1, 0), "hi");
}

TEST(TGFDataS, TruncatedPayloadKeepsWhatWasRead)
{
    TGFDataS c = mapRequest();
    c.SetText(0, 1, "Mes_GetListMaps", RecordAppend);
    const int data = c.AddTable("data");
    c.AddField(data, "x", 0, gfInteger);
    for (int i = 0; i < 3; ++i)
        c.SetInteger(data, 1, i, RecordAppend);
    const std::string bytes = c.Serialize();

    // Every proper prefix, from 0 bytes up to one byte short of the whole, must fail.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        TGFDataS parsed = pinnedContainer();
        EXPECT_FALSE(parsed.Parse(std::string_view(bytes).substr(0, cut)));
        ASSERT_LE(parsed.TableCount(), 2u);
        for (std::size_t t = 0; t < parsed.Tables().size(); ++t) {
            const auto& got = parsed.Tables()[t];
            const auto& want = c.Tables()[t];
            EXPECT_EQ(got.Name, want.Name);
            EXPECT_EQ(got.FieldCount, got.Fields.size());
            // What was kept is always a prefix of the original: leading fields and whole leading
            // records, never a partial record.
            ASSERT_LE(got.Fields.size(), want.Fields.size());
            ASSERT_LE(got.Records.size(), want.Records.size());
            EXPECT_TRUE(std::equal(got.Fields.begin(), got.Fields.end(), want.Fields.begin()));
            EXPECT_TRUE(std::equal(got.Records.begin(), got.Records.end(), want.Records.begin()));
        }
        // What was kept is a sound container of its own.
        TGFDataS again = pinnedContainer();
        EXPECT_TRUE(again.Parse(parsed.Serialize()));
    }

    // Cut inside the second record of "data": "main" whole, "data" with its first record.
    const std::size_t dataRecordBytes = 4 + 8;
    TGFDataS parsed = pinnedContainer();
    EXPECT_FALSE(parsed.Parse(std::string_view(bytes).substr(0, bytes.size() - dataRecordBytes - 3)));
    ASSERT_EQ(parsed.TableCount(), 2u);
    EXPECT_EQ(parsed.Tables()[0].Records, c.Tables()[0].Records);
    EXPECT_EQ(parsed.RecordCount(1), 1);
    // The first data record was appended with x = 0.
    EXPECT_EQ(parsed.GetInteger(1, 1, 0), 0);
}

TEST(TGFDataS, HostileCountsAndInconsistentDescriptorsStopTheParse)
{
    // Offsets in the serialised map request (see the byte-exact layout test).
    constexpr std::size_t TableCountAt = 20, FieldCountAt = 37, Field0TypeAt = 61, Field0SizeAt = 62,
                          Field1TypeAt = 90, RecordCountAt = 99, RecordLengthAt = 103, TextLengthAt = 111;
    struct Case { const char* what; std::size_t offset; uint32_t value; int width;
                  // tables, fields and records give what the parse should have kept before it
                  // stopped.
                  uint32_t tables; std::size_t fields; std::size_t records; };
    // A record length of 14 leaves 10 bytes for a text of 1 + 10, so the text no longer fits. A
    // bad field stops the parse before that field is kept: a bad field 0 leaves none, and a bad
    // field 1 leaves one.
    const Case cases[] = {
        {"table count", TableCountAt, 0xffffffff, 4, 0, 0, 0},
        {"field count", FieldCountAt, 0xffffffff, 4, 1, 0, 0},
        {"record count", RecordCountAt, 0xffffffff, 4, 1, 2, 0},
        {"record length", RecordLengthAt, 0xffffffff, 4, 1, 2, 0},
        {"empty record", RecordLengthAt, 0, 4, 1, 2, 0},
        {"record one byte short", RecordLengthAt, 14, 4, 1, 2, 0},
        {"text beyond its record", TextLengthAt, 0xff, 1, 1, 2, 0},
        {"gfText in a container", Field0TypeAt, gfText, 1, 1, 0, 0},
        {"gfInteger of 8 bytes", Field0SizeAt, 8, 4, 1, 0, 0},
        {"type code 0", Field1TypeAt, 0, 1, 1, 1, 0},
    };
    const std::string good = mapRequest().Serialize();
    // 24 header bytes; main's id and next number at 24 and 28, its 5-byte name at 32, and the
    // field count at 37. Each field is 4 + 16 + 1 + 4 + 4 = 29 bytes, so field 0's type is at 41 +
    // 20 = 61, field 1 starts at 70, and the records follow at 99.
    ASSERT_EQ(good.size(), 122u);
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.what);
        std::string bytes = good;
        // Copies the first width bytes of value, so a width of 1 patches a single byte.
        std::memcpy(bytes.data() + tc.offset, &tc.value, static_cast<std::size_t>(tc.width));
        TGFDataS parsed = pinnedContainer();
        EXPECT_FALSE(parsed.Parse(bytes));
        ASSERT_EQ(parsed.TableCount(), tc.tables);
        if (tc.tables > 0) {
            EXPECT_EQ(parsed.Tables()[0].Name, "main");
            EXPECT_EQ(parsed.Tables()[0].Fields.size(), tc.fields);
            EXPECT_EQ(parsed.RecordCount(0), static_cast<int>(tc.records));
        }
    }
}

TEST(TGFDataS, ParseReplacesEverythingAndKeepsTheHeader)
{
    TGFDataS source = mapRequest();
    source.SetHeads(7, 8, 9);
    const std::string bytes = source.Serialize();

    TGFDataS c = pinnedContainer();
    c.AddTable("stale");
    ASSERT_TRUE(c.Parse(bytes));
    EXPECT_EQ(c.TableIndex("stale"), -1);
    EXPECT_EQ(c.TableIndex("main"), 0);
    EXPECT_EQ(c.GetText(0, 1, RecordCurrent), "Mes_GetMap"); // parsed tables start at record 0
    EXPECT_EQ(c.Serialize(), bytes);
    // The header words come from the parsed bytes: HeadA 7 at offset 0 and HeadC 9 at offset 16.
    EXPECT_EQ(readU32(bytes, 0), 7u);
    EXPECT_EQ(readU32(bytes, 16), 9u);
}

TEST(TGFDataS, ClearEmptiesTablesButKeepsThemAndTheHeader)
{
    TGFDataS c = mapRequest();
    c.SetHeads(1, 2, 3);
    c.AddTable("data");
    // Clear keeps the tables' names, ids and the header words, but removes every field (dn_abs
    // included) and every record.
    c.Clear();
    ASSERT_EQ(c.TableCount(), 2u);
    EXPECT_EQ(c.TableIndex("data"), 1);
    EXPECT_EQ(c.HeadC(), 3u);
    for (int t = 0; t < 2; ++t) {
        EXPECT_EQ(c.RecordCount(t), 0);
        EXPECT_EQ(c.Tables()[t].FieldCount, 0u);
        EXPECT_EQ(c.FieldIndex(t, "dn_abs"), -1);
    }
    // With no fields there is nothing to append.
    EXPECT_FALSE(c.SetInteger(0, 0, 1, RecordAppend));
    EXPECT_EQ(c.RecordCount(0), 0);

    TGFDataS parsed = pinnedContainer();
    ASSERT_TRUE(parsed.Parse(c.Serialize()));
    expectSameTables(c, parsed);
    // Field numbering restarts: the first field after Clear is index 0 with Id 1, and no dn_abs is
    // added again.
    EXPECT_EQ(c.AddField(0, "again", 0, gfInteger), 0);
    EXPECT_EQ(c.Tables()[0].Fields[0].Id, 1u);
}

TEST(TGFDataS, SerializeStampsTheClocksNowEveryTime)
{
    double now = 100.0;
    // The clock is read on each Serialize, so changing now between calls changes the stamp.
    TGFDataS c([&] { return now; });
    c.Serialize();
    EXPECT_EQ(c.Stamp(), 100.0);
    now = 200.5;
    const std::string bytes = c.Serialize();
    EXPECT_EQ(c.Stamp(), 200.5);
    // The stamp sits at bytes 8 to 15, after HeadA and HeadB.
    EXPECT_EQ(bytes.substr(8, 8), f64le(200.5));

    // The default clock gives the local date-time now; local time lies within a day of UTC.
    TGFDataS real;
    real.Serialize();
    // Unix seconds divided by 86400 give days, which are shifted onto the stamp's day scale; a
    // tolerance of 1.0 is one day, which covers any local-time offset.
    const double utcNow = 25569.0 + static_cast<double>(std::time(nullptr)) / 86400.0;
    EXPECT_NEAR(real.Stamp(), utcNow, 1.0);
}
