// Table engine: loads, record images, deletions, the view, the cursor and the editing cycle.

#include "records/byteio.h"
#include "records/cp1251.h"
#include "table_fixtures.h"

#include <gtest/gtest.h>

using namespace records;
using namespace fixtures;

namespace {

// Matching by key uses the n_abs values: MarkDeleted(11) and EditKey both work on them. The p_d
// flags decide visibility, as the tests below show.
const FieldDescriptor Key = field(1, "n_abs", gfInteger);
const FieldDescriptor Flags = field(2, "p_d", gfByte);
const FieldDescriptor Name = field(3, "name", gfText, 21);
// A 2-byte lookup code with an 11-byte name slot. FieldElementSize returns 11, and lookup requests
// send names padded to that slot.
const FieldDescriptor Kind = field(4, "kind", gfWordLookup, 2, 11);
// Takes 4 bytes per record in its column, as counted in the growth test below.
const FieldDescriptor Note = field(5, "note", gfVarText, 4);
const FieldDescriptor Level = field(6, "level", gfInteger);

// The values of one record, in the same order as the columns built by objectColumns.
struct Row
{
    int32_t key;
    uint8_t flags;
    std::string name;
    uint16_t kind;
    std::string note;
    int32_t level;
};

// A table "obj" of n_abs, p_d, name, kind (lookup 1 "fire", 2 "guard"), note and level.
std::vector<ColumnBlock> objectColumns(const std::vector<Row>& rows)
{
    // One ColumnBlock per descriptor. The indices 0 to 5 used below must stay in the same order as
    // this list and as the Row fields.
    std::vector<ColumnBlock> columns{ColumnBlock(Key), ColumnBlock(Flags), ColumnBlock(Name),
                                     ColumnBlock(Kind), ColumnBlock(Note), ColumnBlock(Level)};
    for (const Row& r : rows) {
        columns[0].integer(r.key);
        columns[1].integer(r.flags);
        columns[2].text(r.name);
        columns[3].integer(r.kind);
        columns[4].text(r.note);
        columns[5].integer(r.level);
    }
    // The lookup entries follow the values. Code 0 has no entry, so Gamma's kind shows as empty
    // text.
    columns[3].lookupEntry(1, "fire").lookupEntry(2, "guard");
    return columns;
}

void loadObjects(TGFBaseC& table, const std::vector<Row>& rows)
{
    // An ASSERT in a void helper only leaves the helper, so the calling test keeps running after a
    // failed load.
    ASSERT_TRUE(load(table, static_cast<int32_t>(rows.size()), objectColumns(rows), "obj"));
}

std::vector<std::string> viewColumn(TGFBaseC& table, std::string_view name)
{
    // Walks the visible rows 1..Count(), so deleted and filtered records are left out and the
    // order follows the current sort.
    std::vector<std::string> out;
    for (int row = 1; row <= table.Count(); ++row)
        out.push_back(table.FieldAtRow(name, row)->AsString());
    return out;
}

// Keys 10 to 12 and levels 5, 40 and 300 are relied on by many expectations below. Gamma has kind
// 0 and an empty note.
const std::vector<Row> ThreeObjects = {
    {10, 0, "Alpha", 1, "first", 5},
    {11, 0, "beta", 2, "second", 40},
    {12, 0, "Gamma", 0, "", 300},
};

} // namespace

// ---- Column loads ----

TEST(TableLoad, EveryCodeLoadsItsColumn)
{
    struct Case
    {
        FieldDescriptor descriptor;
        std::function<void(ColumnBlock&)> fill; // two records
        std::vector<std::string> texts;
    };
    // Each helper returns a filler that writes exactly two values into the column.
    auto ints = [](int64_t a, int64_t b) { return [=](ColumnBlock& c) { c.integer(a).integer(b); }; };
    auto reals = [](double a, double b) { return [=](ColumnBlock& c) { c.real(a).real(b); }; };
    // The texts are what the view shows with the default Russian locale. A 6-byte text slot keeps
    // at most 5 characters. Floats use a comma, and a zero date-time shows as empty. Codes with no
    // text form show empty. A short block is padded with zeros. A code with no lookup entry shows
    // empty. Hex has at least four digits. Text-array elements are cut to 3 of their 4 bytes.
    // Timestamp 0 shows only its date.
    const Case cases[] = {
        {field(9, "f", gfInteger), ints(-1, 2), {"-1", "2"}},
        {field(9, "f", gfText, 6), [](ColumnBlock& c) { c.text("ab").text("abcdefgh"); }, {"ab", "abcde"}},
        {field(9, "f", gfByte), ints(255, 0), {"255", "0"}},
        {field(9, "f", gfBoolean), ints(1, 0), {"T", "F"}},
        {field(9, "f", gfWord), ints(65535, 7), {"65535", "7"}},
        {field(9, "f", gfSingle), reals(0.5, -1), {"0,5", "-1"}},
        {field(9, "f", gfDouble), reals(1e20, 0.125), {"1E+20", "0,125"}},
        {field(9, "f", gfCardinal), ints(4294967295LL, 1), {"4294967295", "1"}},
        {field(9, "f", gfDateTime), reals(36526.25, 0), {"01.01.2000 6:00:00", ""}},
        {field(9, "f", gfInteger_10), ints(1, 2), {"", ""}},
        {field(9, "f", gfBlock, 2), [](ColumnBlock& c) { c.block("\x01\x02").block("\xFF"); }, {"1 2 ", "255 0 "}},
        {field(9, "f", gfInteger_12), ints(1, 2), {"", ""}},
        {field(9, "f", gfInt64), ints(-5, 1LL << 40), {"-5", "1099511627776"}},
        {field(9, "f", gfInteger_14), ints(1, 2), {"", ""}},
        {field(9, "f", gfWordLookup, 2, 8),
         [](ColumnBlock& c) { c.integer(300).integer(0).lookupEntry(300, "big").lookupEntry(1, "one"); },
         {"big", ""}},
        {field(9, "f", gfByteLookup, 1, 8), [](ColumnBlock& c) { c.integer(1).integer(2).lookupEntry(2, "two"); },
         {"", "two"}},
        {field(9, "f", gfChar), ints('a', 'b'), {"", ""}},
        {field(9, "f", gfInteger_19), ints(1, 2), {"", ""}},
        {field(9, "f", gfInt64_20), ints(1, 2), {"", ""}},
        {field(9, "f", gfHexInteger), ints(10, 0xABCDE), {"000A", "ABCDE"}},
        {field(9, "f", gfBooleanArray, 3), [](ColumnBlock& c) { c.block({"\1\0\1", 3}).block(""); }, {"TFT", "FFF"}},
        {field(9, "f", gfTextArray, 2, 4), [](ColumnBlock& c) { c.texts({"a", "bcdef"}).texts({}); },
         {"\"a\" \"bcd\" ", "\"\" \"\" "}},
        {field(9, "f", gfVarText, 4), [](ColumnBlock& c) { c.text("").text("var"); }, {"", "var"}},
        {field(9, "f", gfTimeStamp), ints(0, 60), {"01.01.2000", "01.01.2000 0:01:00"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.descriptor.type));
        // Every table here gets key and flags columns ahead of the tested value column.
        ColumnBlock key(Key), flags(Flags), value(c.descriptor);
        key.integer(1).integer(2);
        flags.integer(0).integer(0);
        c.fill(value);
        TGFBaseC table;
        ASSERT_TRUE(load(table, 2, {key, flags, value}));
        EXPECT_EQ(table.Count(), 2);
        EXPECT_EQ(viewColumn(table, "f"), c.texts);
        // The same columns with no records: bare descriptors, the fields exist, nothing shows.
        TGFBaseC empty;
        std::size_t consumed = 0;
        const std::string body = encodeTableColumns("tab", 0, {key, flags, value});
        EXPECT_TRUE(applyTableColumns(empty, body, &consumed));
        EXPECT_EQ(consumed, body.size());
        // The 17-byte head is a 9-byte name, the record count and the column count. Each of the
        // three columns then adds one descriptor.
        EXPECT_EQ(body.size(), 17 + 3 * TableDescriptorSize);
        empty.Refresh();
        EXPECT_EQ(empty.Count(), 0);
        // With no records the cursor reports -1, yet the field keeps the type from its descriptor.
        EXPECT_EQ(empty.CursorRecord(), -1);
        EXPECT_EQ(empty.FieldType("f"), c.descriptor.type);
    }
}

TEST(TableLoad, ReloadReusesFieldsAndRedescribesChangedOnes)
{
    TGFBaseC table;
    loadObjects(table, ThreeObjects);
    FieldGFB* name = table.FieldByName("name");
    // Same index and name as the loaded "name" field, but size 4 instead of 21.
    ColumnBlock key(Key), flags(Flags), widerName(field(3, "name", gfText, 4));
    key.integer(7);
    flags.integer(0);
    widerName.text("xyz");
    // A load with only three of the six columns and a single record.
    ASSERT_TRUE(load(table, 1, {key, flags, widerName}, "obj"));
    EXPECT_EQ(table.FieldByName("name"), name); // the same object for the controls holding it
    EXPECT_EQ(name->Size(), 4u);
    // Fields missing from the new load are neither dropped nor reset, so record 0 keeps level 5
    // from the first load.
    EXPECT_EQ(table.FieldCount(), 6u);
    EXPECT_EQ(viewColumn(table, "name"), std::vector<std::string>{"xyz"});
    EXPECT_EQ(viewColumn(table, "level"), std::vector<std::string>{"5"}); // kept from the earlier load
}

TEST(TableLoad, LookupColumnCountsUsageAndTellsObservers)
{
    // Collects the names of the fields whose lookup list arrived with a load.
    struct Recorder : TableObserver
    {
        std::vector<std::string> lists;
        void lookupListLoaded(TGFBaseC&, const FieldGFB& f) override { lists.push_back(f.Name()); }
    } recorder;
    TGFBaseC table;
    table.AddObserver(&recorder);
    loadObjects(table, {{1, 0, "a", 1, "", 0}, {2, 0, "b", 1, "", 0}, {3, 0, "c", 0, "", 0}});
    const FieldGFB* kind = table.FindField("kind");
    // There is one count per lookup entry, in load order. Code 1 is used by two records and code 2
    // by none. Code 0 has no entry and is not counted.
    EXPECT_EQ(kind->UsageCounts(), (std::vector<int32_t>{2, 0}));
    EXPECT_EQ(kind->UsageOfCode(1), 2);
    EXPECT_EQ(recorder.lists, std::vector<std::string>{"kind"});
    std::vector<LookupEntry> list;
    // The list comes back in load order, so index 1 is the second entry, code 2.
    table.FillLookupList("kind", list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].name, "guard");
    EXPECT_EQ(list[1].code, 2u);
}

TEST(TableObservers, ABindingAndItsTableMayGoInEitherOrderWithoutADanglingPointer)
{
    struct Recorder : TableObserver
    {
        int rebuilt = 0;
        int destroyed = 0;
        void viewRebuilt(TGFBaseC&, int) override { ++rebuilt; }
        void tableDestroyed(TGFBaseC&) override { ++destroyed; }
    };
    {
        // The table goes first (a lost session): the binding forgets it and hears why.
        Recorder recorder;
        // The binding reports table events to the recorder it was built with.
        TableBinding binding(recorder);
        auto table = std::make_unique<TGFBaseC>();
        binding.bind(table.get());
        loadObjects(*table, {{1, 0, "a", 1, "", 0}});
        EXPECT_GT(recorder.rebuilt, 0);
        // Destroying the table sends tableDestroyed exactly once and clears the binding's pointer.
        table.reset();
        EXPECT_EQ(recorder.destroyed, 1);
        EXPECT_EQ(binding.table(), nullptr);
        // A new table of the same name binds again.
        TGFBaseC second;
        binding.bind(&second);
        EXPECT_EQ(binding.table(), &second);
    }
    {
        // The binding goes first (a window closes): the table no longer calls it.
        TGFBaseC table;
        auto recorder = std::make_unique<Recorder>();
        auto binding = std::make_unique<TableBinding>(*recorder);
        binding->bind(&table);
        // The binding goes before the recorder, so the load and Refresh that follow must not reach
        // either of them.
        binding.reset();
        recorder.reset();
        loadObjects(table, {{1, 0, "a", 1, "", 0}}); // would reach the freed recorder
        table.Refresh();
    }
}

// ---- Hostile and short loads ----

TEST(TableLoad, HostileCountsStopBeforeAllocating)
{
    // Builds the same 17-byte head as encodeTableColumns, with any counts the case wants.
    auto head = [](int32_t count, int32_t columns) {
        std::string body;
        ByteWriter out(body);
        out.fixedText("obj", 9);
        out.i32(count);
        out.i32(columns);
        return body;
    };
    auto descriptor = [](const FieldDescriptor& d) {
        std::string out;
        ByteWriter w(out);
        writeTableDescriptor(w, d);
        return out;
    };
    // Four little-endian bytes of the given value.
    auto le32 = [](uint32_t v) { return le<uint32_t>(v); };
    struct Case
    {
        const char* label;
        std::string body;
    };
    // In each case the head or a descriptor claims more than the body carries, so the loader must
    // refuse before sizing storage from that claim.
    const Case cases[] = {
        {"record count beyond the body", head(0x7FFFFFFF, 1) + descriptor(Key) + le32(1)},
        {"negative record count", head(-1, 1) + descriptor(Key)},
        {"column count beyond the body", head(1, 0x7FFFFFFF) + descriptor(Key) + le32(1)},
        {"records without columns", head(5, 0) + std::string(5, 'x')},
        {"slot wider than any record", head(1, 1) + descriptor(field(3, "t", gfText, 0xFFFFFFFF)) + "x"},
        {"text array beyond the limit", head(1, 1) + descriptor(field(3, "t", gfTextArray, 65536, 65536)) + "x"},
        {"text array of countless empty slots", head(1, 1) + descriptor(field(3, "t", gfTextArray, 0xFFFFFFFF, 0)) + "x"},
        {"code without a layout", head(1, 1) + descriptor(field(3, "t", 17, 4)) + "xxxx"},
        {"pool length beyond the body", head(1, 1) + descriptor(Note) + le32(0) + le32(0xFFFFFFF0) + "ab"},
        {"lookup entries beyond the body",
         head(1, 1) + descriptor(Kind) + std::string(2, '\0') + le32(0x7FFFFFFF) + "ab"},
        {"column shorter than its records", head(3, 1) + descriptor(Key) + le32(1) + le32(2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TGFBaseC table;
        EXPECT_FALSE(applyTableColumns(table, c.body));
        table.Refresh();
        // Whatever was taken before the refusal, the table never grows beyond the few records the
        // body could hold.
        EXPECT_LE(table.TotalCount(), 3);
    }
}

TEST(TableLoad, StoppedLoadKeepsWhatWasRead)
{
    TGFBaseC table;
    loadObjects(table, ThreeObjects);
    // The same table again with other values, cut inside the last column after one value.
    std::vector<Row> changed = ThreeObjects;
    for (Row& r : changed)
        r.level = 99, r.name = "new";
    // The level column is last, with three 4-byte values. Cutting 6 bytes leaves the first value
    // plus 2 bytes of the second, so consumed stops 8 bytes short of the end.
    const std::string body = encodeTableColumns("obj", 3, objectColumns(changed));
    std::size_t consumed = 0;
    EXPECT_FALSE(applyTableColumns(table, body.substr(0, body.size() - 6), &consumed));
    EXPECT_EQ(consumed, body.size() - 8); // the whole first value, nothing of the second
    table.Refresh();
    // The earlier columns were applied in full, while level changed only for the first record.
    EXPECT_EQ(viewColumn(table, "name"), (std::vector<std::string>{"new", "new", "new"}));
    EXPECT_EQ(viewColumn(table, "level"), (std::vector<std::string>{"99", "40", "300"}));
}

TEST(TableLoad, TruncatedBodyWhoseColumnsCannotFitIsRefusedAtTheHead)
{
    TGFBaseC table;
    loadObjects(table, ThreeObjects);
    const std::string body = encodeTableColumns("obj", 3, objectColumns(ThreeObjects));
    std::size_t consumed = 0;
    // 17 head bytes plus room for five 33-byte descriptors is less than the six the head
    // announces.
    EXPECT_FALSE(applyTableColumns(table, body.substr(0, 17 + 5 * 33), &consumed));
    EXPECT_EQ(consumed, 17u); // six descriptors cannot fit: not even the count is taken
    // The refusal comes before any change, so the earlier three records remain.
    EXPECT_EQ(table.TotalCount(), 3);
}

// ---- Record images ----

TEST(RecordImage, ReplacesTheValuesOfOneRecord)
{
    TGFBaseC table;
    loadObjects(table, ThreeObjects);
    // The image is for record index 1 (beta) in a table of 3. The lookup call brings a new code 7
    // named "patrol" along with the value.
    const RecordImage image = RecordImage("obj", 1, 3)
                                  .text(Name, "BETA2")
                                  .lookup(Kind, 7, "patrol")
                                  .varText(Note, 40, 30, "changed")
                                  .integer(Level, -4);
    EXPECT_TRUE(table.ApplyRecordImage(1, image.bytes()));
    table.Refresh();
    EXPECT_EQ(viewColumn(table, "name"), (std::vector<std::string>{"Alpha", "BETA2", "Gamma"}));
    EXPECT_EQ(viewColumn(table, "kind"), (std::vector<std::string>{"fire", "patrol", ""}));
    EXPECT_EQ(viewColumn(table, "note"), (std::vector<std::string>{"first", "changed", ""}));
    EXPECT_EQ(viewColumn(table, "level"), (std::vector<std::string>{"5", "-4", "300"}));
    // The lookup list now has three entries. Fire is still used by Alpha, guard lost beta to the
    // new patrol, and patrol has beta.
    EXPECT_EQ(table.FindField("kind")->UsageCounts(), (std::vector<int32_t>{1, 0, 1}));
}

TEST(RecordImage, AppendsARecordAndSkipsUnknownNames)
{
    TGFBaseC table;
    loadObjects(table, ThreeObjects);
    // Index 3 equals the current count, so the image appends. The "unknown" value names no field
    // and is skipped.
    const RecordImage image = RecordImage("obj", 3, 4)
                                  .integer(Key, 13)
                                  .raw("unknown", "")
                                  .text(Name, "Delta")
                                  .integer(Level, 8);
    EXPECT_TRUE(table.ApplyRecordImage(3, image.bytes()));
    table.Refresh();
    EXPECT_EQ(table.TotalCount(), 4);
    EXPECT_EQ(viewColumn(table, "name"), (std::vector<std::string>{"Alpha", "beta", "Gamma", "Delta"}));
    EXPECT_EQ(viewColumn(table, "n_abs").back(), "13");
    EXPECT_EQ(viewColumn(table, "note").back(), ""); // not in the image: the default
}

TEST(RecordImage, StopsAtTheFirstShortValueKeepingEarlierOnes)
{
    TGFBaseC table;
    loadObjects(table, ThreeObjects);
    std::string bytes = RecordImage("obj", 0, 3).integer(Level, 77).text(Name, "cut").bytes();
    // Cutting 5 bytes lands inside the name value, after the level value is complete.
    bytes.resize(bytes.size() - 5);
    EXPECT_FALSE(table.ApplyRecordImage(0, bytes));
    table.Refresh();
    // The level applied before the cut stays, and the cut name leaves Alpha untouched.
    EXPECT_EQ(viewColumn(table, "level")[0], "77");
    EXPECT_EQ(viewColumn(table, "name")[0], "Alpha");
}

TEST(RecordImage, ImplausibleImagesAreRefusedWhole)
{
    struct Case
    {
        const char* label;
        int32_t index;
        std::string bytes;
    };
    // Each image is refused as a whole, before any value is applied. The indices are out of range
    // or beyond their own count, and the last head is too short to read.
    const Case cases[] = {
        {"index far beyond what the image pays for", 1000000, RecordImage("obj", 1000000, 0x7FFFFFFF).integer(Level, 1).bytes()},
        {"index beyond its own count", 5, RecordImage("obj", 5, 5).integer(Level, 1).bytes()},
        {"negative index", -1, RecordImage("obj", -1, 3).integer(Level, 1).bytes()},
        {"largest index", INT32_MAX, RecordImage("obj", INT32_MAX, INT32_MAX).integer(Level, 1).bytes()},
        {"head cut short", 0, RecordImage("obj", 0, 3).bytes().substr(0, 15)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TGFBaseC table;
        loadObjects(table, ThreeObjects);
        EXPECT_FALSE(table.ApplyRecordImage(c.index, c.bytes));
        table.Refresh();
        EXPECT_EQ(table.TotalCount(), 3);
        EXPECT_EQ(viewColumn(table, "level"), (std::vector<std::string>{"5", "40", "300"}));
    }
}

TEST(RecordImage, GrowthIsLimitedByTheImageLength)
{
    // Each added record costs 4+1+21+2+4+4 column bytes and 4 view bytes (40); an image may cause
    // 16 bytes of storage per byte of its own. What counts is the image's own index, not the total
    // it announces.
    const RecordImage image = RecordImage("obj", 3, 4).integer(Key, 13);
    // With image size S the table may grow by 16*S/40 records. One more than that must be refused.
    // The announced total of 0x7FFFFFFF plays no part.
    const std::size_t affordable = 16 * image.bytes().size() / 40;
    for (std::size_t added : {affordable, affordable + 1}) {
        TGFBaseC table;
        loadObjects(table, ThreeObjects);
        // Index = 3 + added - 1, so a successful apply leaves index + 1 records.
        const int32_t index = int32_t(3 + added - 1);
        const std::string bytes = RecordImage("obj", index, 0x7FFFFFFF).integer(Key, 13).bytes();
        EXPECT_EQ(table.ApplyRecordImage(index, bytes), added == affordable);
        EXPECT_EQ(table.TotalCount(), added == affordable ? index + 1 : 3);
    }
}

TEST(RecordImage, ABurstOfAppendedRecordsArrivesImageByImage)
{
    // The server appended a hundred records at once: every image announces the new total, and
    // each adds its own record; the count follows them.
    constexpr int32_t Burst = 100;
    TGFBaseC table;
    loadObjects(table, ThreeObjects);
    // Each image's index equals the count before it, so every apply adds exactly one record, even
    // though all of them announce the final total.
    for (int32_t i = 0; i < Burst; ++i) {
        const int32_t index = 3 + i;
        const std::string bytes = RecordImage("obj", index, 3 + Burst).integer(Key, 100 + i).text(Name, "New").bytes();
        ASSERT_TRUE(table.ApplyRecordImage(index, bytes)) << i;
        ASSERT_EQ(table.TotalCount(), index + 1);
    }
    table.Refresh();
    const auto keys = viewColumn(table, "n_abs");
    ASSERT_EQ(keys.size(), std::size_t(3 + Burst));
    EXPECT_EQ(keys.back(), std::to_string(100 + Burst - 1));
}

TEST(RecordImage, VarTextPoolGrowsOnlyAsFarAsTheImageReaches)
{
    TGFBaseC table;
    loadObjects(table, ThreeObjects);
    // The first image names a huge pool length. In the second, the text does not fit inside the
    // pool it names. Both are refused.
    const std::string hostile = RecordImage("obj", 0, 3).varText(Note, 0x7FFFFFFF, 100, "x").bytes();
    EXPECT_FALSE(table.ApplyRecordImage(0, hostile));
    const std::string outside = RecordImage("obj", 0, 3).varText(Note, 20, 18, "long text").bytes();
    EXPECT_FALSE(table.ApplyRecordImage(0, outside));
    table.Refresh();
    // Neither image changed record 0's note.
    EXPECT_EQ(viewColumn(table, "note")[0], "first");
}

TEST(RecordImage, AShorterPoolLengthNeverCutsOtherRecordsTexts)
{
    TGFBaseC table;
    loadObjects(table, ThreeObjects);
    // "first" sits at the pool's start and "second" behind it; an image of record 0 that names a
    // pool just long enough for its own text must leave "second" in place.
    const std::string image = RecordImage("obj", 0, 3).varText(Note, 6, 0, "FIRST").bytes();
    EXPECT_TRUE(table.ApplyRecordImage(0, image));
    table.Refresh();
    EXPECT_EQ(viewColumn(table, "note"), (std::vector<std::string>{"FIRST", "second", ""}));
}

// ---- Deletions and the view ----

TEST(TableView, DeletionNoticeHidesExactlyThatRecordAfterRefresh)
{
    TGFBaseC table;
    loadObjects(table, ThreeObjects);
    // MarkDeleted finds the record by its key, 11, and marks p_d changed. The view keeps it until
    // Refresh.
    EXPECT_TRUE(table.MarkDeleted(11));
    EXPECT_EQ(table.Count(), 3); // nothing changes before the rebuild
    EXPECT_TRUE(table.FindField("p_d")->Changed());
    table.Refresh();
    EXPECT_EQ(viewColumn(table, "n_abs"), (std::vector<std::string>{"10", "12"}));
    EXPECT_TRUE(table.MarkDeleted(11)); // a second notice finds the record and changes nothing more
    EXPECT_FALSE(table.MarkDeleted(99));
    table.Refresh();
    EXPECT_EQ(viewColumn(table, "n_abs"), (std::vector<std::string>{"10", "12"}));
    // Only the record with key 11 can hold 1 here, since the others were loaded with flags 0.
    EXPECT_EQ(table.FindField("p_d")->IntegerAt(2), 1);
}

TEST(TableView, DeletedBitAndGreyBitOfLoadedRecords)
{
    TGFBaseC table;
    // Flags 1 and 65 hide a record, while flags 64 alone leaves it visible.
    loadObjects(table, {{1, 1, "gone", 0, "", 0}, {2, 64, "grey", 0, "", 0}, {3, 65, "both", 0, "", 0}});
    EXPECT_EQ(viewColumn(table, "name"), std::vector<std::string>{"grey"});
}

TEST(TableView, SortPaddingRules)
{
    struct Case
    {
        const char* label;
        FieldDescriptor descriptor;
        std::function<void(ColumnBlock&)> fill; // four records
        std::vector<std::string> sorted;
    };
    const std::string yo = cp1251::fromUtf8("ёж"), ye = cp1251::fromUtf8("Еж"), zhe = cp1251::fromUtf8("жук");
    // Sorting compares texts built from the values. Integers are padded to the width of the larger
    // of the smallest and largest values: 5 and 300 give width 3. Bytes and words are padded to 8.
    // Texts and lookup names are unpadded and ignore case, so "10" sorts before "9". Var texts are
    // padded on the left to 8, so shorter values come first: "9", "a", "b", then "10".
    const Case cases[] = {
        {"integers pad to the widest of smallest and largest", field(9, "s", gfInteger),
         [](ColumnBlock& c) { c.integer(300).integer(5).integer(40).integer(5); }, {"5", "5", "40", "300"}},
        {"bytes pad to 8", field(9, "s", gfByte),
         [](ColumnBlock& c) { c.integer(7).integer(200).integer(10).integer(0); }, {"0", "7", "10", "200"}},
        {"words pad to 8", field(9, "s", gfWord),
         [](ColumnBlock& c) { c.integer(65535).integer(9).integer(100).integer(1); }, {"1", "9", "100", "65535"}},
        {"texts unpadded and without case", field(9, "s", gfText, 8),
         [](ColumnBlock& c) { c.text("b").text("A").text("10").text("9"); }, {"10", "9", "A", "b"}},
        {"cyrillic with yo after ye", field(9, "s", gfText, 8),
         [&](ColumnBlock& c) { c.text(zhe).text(yo).text(ye).text("z"); }, {"z", ye, yo, zhe}},
        {"lookup names unpadded", field(9, "s", gfWordLookup, 2, 8),
         [](ColumnBlock& c) {
             c.integer(1).integer(2).integer(3).integer(0);
             c.lookupEntry(1, "b").lookupEntry(2, "10").lookupEntry(3, "9");
         },
         {"", "10", "9", "b"}},
        {"var texts padded to 8", field(9, "s", gfVarText, 4),
         [](ColumnBlock& c) { c.text("10").text("9").text("b").text("a"); }, {"9", "a", "b", "10"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ColumnBlock key(Key), flags(Flags), value(c.descriptor);
        // Keys 1 to 4, all flags 0, so every record is visible.
        for (int k = 1; k <= 4; ++k) {
            key.integer(k);
            flags.integer(0);
        }
        c.fill(value);
        TGFBaseC table;
        ASSERT_TRUE(load(table, 4, {key, flags, value}));
        table.SetSort("s");
        table.SetSorted(true);
        std::vector<std::string> got = viewColumn(table, "s");
        // Text cases are compared after converting back to UTF-8, so a failure prints readable
        // text.
        if (c.descriptor.type == gfText || c.descriptor.type == gfVarText) {
            for (auto& s : got)
                s = cp1251::toUtf8(s);
            std::vector<std::string> want;
            for (const auto& s : c.sorted)
                want.push_back(cp1251::toUtf8(s));
            EXPECT_EQ(got, want);
        } else {
            EXPECT_EQ(got, c.sorted);
        }
    }
}

TEST(TableView, UnknownSortFieldSwitchesSortingOff)
{
    TGFBaseC table;
    loadObjects(table, ThreeObjects);
    // A sort field that does not exist turns Sorted off, and the view stays in load order.
    table.SetSort("missing");
    table.SetSorted(true);
    EXPECT_FALSE(table.Sorted());
    EXPECT_EQ(viewColumn(table, "n_abs"), (std::vector<std::string>{"10", "11", "12"}));
}

TEST(TableView, FieldFilters)
{
    const std::vector<Row> rows = {
        {1, 0, "Moscow", 0, "", 5},  {2, 0, "Omsk", 0, "", 40},   {3, 0, "Tomsk", 0, "", 300},
        {4, 0, "Kazan", 0, "", 40},  {5, 0, "MOSCOW-2", 0, "", 7},
    };
    struct Condition
    {
        std::string field, text;
        uint8_t op, mode;
    };
    struct Case
    {
        const char* label;
        std::vector<Condition> conditions;
        uint8_t oper;
        std::vector<std::string> keys;
    };
    // op 0 tests equality and 1 its negation. For numbers, 2 to 5 test less, greater, at most and
    // greater or equal. mode picks contains, ends, starts or equals, and text matching ignores
    // case. oper 0 needs all conditions, oper 1 any of them.
    const Case cases[] = {
        {"contains", {{"name", "msk", 0, 0}}, 0, {"2", "3"}},
        {"ends with", {{"name", "SK", 0, 1}}, 0, {"2", "3"}},
        {"starts with", {{"name", "mos", 0, 2}}, 0, {"1", "5"}},
        {"equals", {{"name", "moscow", 0, 3}}, 0, {"1"}},
        {"does not contain", {{"name", "msk", 1, 0}}, 0, {"1", "4", "5"}},
        {"text less than", {{"name", "n", 2, 0}}, 0, {"1", "4", "5"}},
        {"text greater or equal", {{"name", "omsk", 5, 0}}, 0, {"2", "3"}},
        {"number equal", {{"level", "40", 0, 0}}, 0, {"2", "4"}},
        {"number not equal", {{"level", "40", 1, 0}}, 0, {"1", "3", "5"}},
        {"number greater", {{"level", "7", 3, 0}}, 0, {"2", "3", "4"}},
        {"number at most", {{"level", "7", 4, 0}}, 0, {"1", "5"}},
        {"all of two", {{"name", "sk", 0, 0}, {"level", "40", 0, 0}}, 0, {"2"}},
        {"any of two", {{"name", "sk", 0, 0}, {"level", "40", 0, 0}}, 1, {"2", "3", "4"}},
        {"condition on an unfiltered type counts neither way", {{"note", "x", 0, 0}}, 0, {"1", "2", "3", "4", "5"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TGFBaseC table;
        loadObjects(table, rows);
        for (const auto& cond : c.conditions) {
            FieldGFB* f = table.FieldByName(cond.field);
            f->SetFilterText(cond.text);
            f->SetFilterOp(cond.op);
            f->SetFilterMode(cond.mode);
        }
        table.SetFilterOper(c.oper);
        table.SetFiltered(true);
        EXPECT_EQ(viewColumn(table, "n_abs"), c.keys);
    }
}

TEST(TableView, MasterDetailFollowsTheMastersCurrentRecord)
{
    TGFBaseC master, detail;
    loadObjects(master, ThreeObjects); // levels 5, 40, 300
    loadObjects(detail, {{1, 0, "a", 0, "", 40}, {2, 0, "b", 0, "", 5}, {3, 0, "c", 0, "", 40}});
    // The detail shows only records whose level equals the level of the master's current record.
    // The master starts on level 5, so key 2 is shown.
    detail.SetSlaveField("level");
    detail.SetMasterField("level");
    ASSERT_TRUE(detail.SetMasterTable(&master));
    EXPECT_EQ(viewColumn(detail, "n_abs"), std::vector<std::string>{"2"});
    // Record 2 of the master has level 40, so the detail now shows keys 1 and 3.
    master.SetRecordIndex(2); // the detail is rebuilt and moved to its first record
    EXPECT_EQ(viewColumn(detail, "n_abs"), (std::vector<std::string>{"1", "3"}));
    EXPECT_EQ(detail.CurrentRecord(), 1);
    // The master would become a detail of its own detail, so SetMasterTable refuses and returns
    // false.
    EXPECT_FALSE(master.SetMasterTable(&detail)); // a cycle is refused
    // Saving a detail record takes the link value from the master.
    auto sent = capture(detail);
    ASSERT_TRUE(detail.Append());
    detail.Post();
    ASSERT_EQ(sent->size(), 1u);
    // A new record carries no key: the block is the 9-byte table slot, then the 16-byte "level"
    // slot and the int32 40 taken from the master.
    EXPECT_EQ(hex(sent->back().data), hex(slot("obj", 9) + slot("level", 16) + le<int32_t>(40)));
}

// ---- Cursor ----

TEST(TableCursor, RecordIndexBounds)
{
    TGFBaseC table;
    loadObjects(table, ThreeObjects);
    // Index 0 is raised to 1, and index 4 is beyond the three records. By default that throws
    // RangeError and leaves the index as it was.
    table.SetRecordIndex(0);
    EXPECT_EQ(table.RecordIndex(), 1);
    EXPECT_EQ(table.CurrentRecord(), 1);
    table.SetRecordIndex(3);
    EXPECT_EQ(table.FieldByName("name")->AsString(), "Gamma");
    EXPECT_THROW(table.SetRecordIndex(4), RangeError);
    EXPECT_EQ(table.RecordIndex(), 3);

    TGFBaseC workstation(RangeChecks::KeepLowOrderBytes);
    loadObjects(workstation, ThreeObjects);
    workstation.SetRecordIndex(2);
    // In this mode an out-of-range index does not throw, and the index still stays where it was.
    EXPECT_NO_THROW(workstation.SetRecordIndex(4));
    EXPECT_EQ(workstation.RecordIndex(), 2);

    ASSERT_TRUE(table.Edit());
    table.SetRecordIndex(1); // ignored while editing
    EXPECT_EQ(table.RecordIndex(), 3);
}

TEST(TableCursor, FirstNextEofWalkTheView)
{
    TGFBaseC table;
    loadObjects(table, ThreeObjects);
    table.SetSort("name");
    table.SetSorted(true);
    std::vector<std::string> names;
    // The sort by name ignores case, so "beta" falls between "Alpha" and "Gamma".
    for (table.First(); !table.Eof(); table.Next())
        names.push_back(table.FieldByName("name")->AsString());
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "beta", "Gamma"}));
    table.Next();
    EXPECT_TRUE(table.Eof());
    // Next past the end keeps Eof set, and RecordIndex becomes Count() + 1.
    EXPECT_EQ(table.RecordIndex(), 4);
}

TEST(TableCursor, FieldAccessByRowAndPosition)
{
    TGFBaseC table;
    loadObjects(table, ThreeObjects);
    // FieldAt takes a field number and a row. Field 3 is name, so row 2 gives "beta". There is no
    // field 7, so the result is null.
    EXPECT_EQ(table.FieldAt(3, 2)->AsString(), "beta");
    EXPECT_EQ(table.FieldAt(7, 1), nullptr);
    EXPECT_EQ(table.FieldAtRecord(6, 3)->AsInteger(), 300);
    EXPECT_EQ(table.FieldByName("missing"), nullptr);
    // Six fields give 5 here; after ClearData an empty table gives -1.
    EXPECT_EQ(table.MaxNumberFileds(), 5);
    EXPECT_EQ(table.FieldSize("name"), 21u);
    EXPECT_EQ(table.FieldElementSize("kind"), 11u);
    // Record 9 does not exist, so the getters return empty values and Field(2) shows a not-found
    // text.
    table.FieldAtRecord(1, 9); // no such record: the getters give the empty values
    EXPECT_EQ(table.Field(2).AsString(), cp1251::fromUtf8("Запись не найдена"));
}

TEST(TableCursor, RefreshKeepsTheCurrentRecord)
{
    TGFBaseC table;
    loadObjects(table, ThreeObjects);
    // Deleting key 10 moves Gamma to row 2 while CurrentRecord stays 3. Deleting key 12, the
    // current record, then moves the cursor to record 2.
    table.SetRecordIndex(3); // "Gamma"
    table.MarkDeleted(10);
    table.Refresh();
    EXPECT_EQ(table.RecordIndex(), 2);
    EXPECT_EQ(table.CurrentRecord(), 3);
    table.MarkDeleted(12);
    table.Refresh();
    EXPECT_EQ(table.CurrentRecord(), 2);
}

// ---- Editing cycle and blocks ----

TEST(TableEdit, PostBlocksByteForByte)
{
    TGFBaseC table;
    loadObjects(table, ThreeObjects);
    auto sent = capture(table);

    table.SetRecordIndex(1);
    // Looking a field up does not mark it changed. Only the name appears in the block below.
    table.FieldByName("n_abs");
    ASSERT_TRUE(table.Edit());
    EXPECT_EQ(table.EditKey(), 10);
    table.FieldByName("name")->SetAsString("Omega");
    table.Post();
    ASSERT_EQ(sent->size(), 1u);
    EXPECT_EQ(sent->back().command, TableOp_SaveExisting);
    // An existing record is sent as the 9-byte table slot and its int32 key, then each changed
    // field as a 16-byte name slot and its value in the field's width, 21 for name.
    EXPECT_EQ(hex(sent->back().data), hex(slot("obj", 9) + le<int32_t>(10) + slot("name", 16) + slot("Omega", 21)));

    ASSERT_TRUE(table.Append());
    table.FieldByName("level")->SetAsInteger(12);
    table.FieldByName("name")->SetAsString("New");
    table.Post();
    EXPECT_EQ(sent->back().command, TableOp_SaveNew);
    // The level was set before the name, yet name is sent first, in descriptor order.
    EXPECT_EQ(hex(sent->back().data), hex(slot("obj", 9) + slot("name", 16) + slot("New", 21) +
                                          slot("level", 16) + le<int32_t>(12)));

    ASSERT_TRUE(table.Append());
    table.Post();
    // A post with no changes sends just the table slot for a new record, or the table slot and key
    // for an existing one.
    EXPECT_EQ(sent->back().data, slot("obj", 9));
    ASSERT_TRUE(table.Edit());
    table.Post();
    EXPECT_EQ(sent->back().data, slot("obj", 9) + le<int32_t>(10));

    ASSERT_TRUE(table.Edit());
    table.FieldByName("note")->SetAsString("ten chars!");
    table.FieldByName("kind")->SetAsString("GUARD");
    table.Post();
    // "GUARD" matches the lookup name regardless of case and goes out as "guard" in the 11-byte
    // slot. The var text is sent as a length byte, 10, followed by its characters.
    EXPECT_EQ(hex(sent->back().data), hex(slot("obj", 9) + le<int32_t>(10) + slot("kind", 16) + slot("guard", 11) +
                                          slot("note", 16) + "\x0Aten chars!"));
    EXPECT_EQ(sent->size(), 5u);
    // Posting changes nothing locally. The name stays Alpha.
    EXPECT_EQ(table.FieldByName("name")->AsString(), "Alpha"); // data change only on the server's answer
}

TEST(TableEdit, PostOutsideAnEditAndWithoutReceiverSendNothing)
{
    TGFBaseC table;
    loadObjects(table, ThreeObjects);
    auto sent = capture(table);
    // Post outside an edit sends nothing.
    table.Post();
    EXPECT_TRUE(sent->empty());
    table.OnNetDataSend = nullptr;
    ASSERT_TRUE(table.Append());
    table.Post();
    // With no receiver, Post still ends the edit and re-enables refresh.
    EXPECT_FALSE(table.Editing());
    EXPECT_TRUE(table.RefreshEnabled());
}

TEST(TableEdit, DeleteRequestNamesTheCurrentKey)
{
    TGFBaseC table;
    loadObjects(table, ThreeObjects);
    auto sent = capture(table);
    table.SetRecordIndex(2);
    table.DeleteCurrent();
    ASSERT_EQ(sent->size(), 1u);
    EXPECT_EQ(sent->back().command, TableOp_Delete);
    // The request is the table slot plus the key of row 2, which is 11.
    EXPECT_EQ(sent->back().data, slot("obj", 9) + le<int32_t>(11));
    EXPECT_EQ(table.Count(), 3); // the server's deletion notice removes it, not the request

    TGFBaseC empty;
    ASSERT_TRUE(load(empty, 0, objectColumns({}), "obj"));
    auto none = capture(empty);
    // A table with no records has no current key, so nothing is sent.
    empty.DeleteCurrent();
    EXPECT_TRUE(none->empty());
}

TEST(TableEdit, LookupListRequests)
{
    TGFBaseC table;
    loadObjects(table, ThreeObjects);
    ColumnBlock byteKind(field(7, "small", gfByteLookup, 1, 6));
    for (int k = 0; k < 3; ++k)
        byteKind.integer(0);
    std::vector<ColumnBlock> columns = objectColumns(ThreeObjects);
    columns.push_back(byteKind);
    ASSERT_TRUE(load(table, 3, columns, "obj"));
    auto sent = capture(table);

    table.SendLookupChange("kind", LookupOperation::Add, 99, "patrol");
    table.SendLookupChange("kind", LookupOperation::Rename, 0x0102, "a much too long name");
    table.SendLookupDelete("kind", 2);
    table.SendLookupChange("small", LookupOperation::Rename, 200, "ab");
    ASSERT_EQ(sent->size(), 4u);
    for (const auto& block : *sent)
        EXPECT_EQ(block.command, TableOp_LookupList);
    // After the table and field slots comes a byte that differs between the word and byte lookups,
    // then the name slot width, 11.
    const std::string kindHead = slot("obj", 9) + slot("kind", 16) + "\x0F\x0B";
    EXPECT_EQ(hex((*sent)[0].data), hex(kindHead + "\x01" + std::string(2, '\0') + "\x06patrol    "));
    // The operation byte follows: 1 add, 2 rename, 3 delete. A word code goes out little-endian,
    // so 0x0102 is sent as 02 01. Names are a length byte plus up to 10 characters padded with
    // spaces, so the long name is cut to "a much too".
    EXPECT_EQ(hex((*sent)[1].data), hex(kindHead + "\x02\x02\x01" + "\x0A" "a much too"));
    EXPECT_EQ(hex((*sent)[2].data), hex(kindHead + "\x03\x02" + std::string(1, '\0')));
    // A delete carries no name: 9 + 16 + 2 + 1 + 2 = 30 bytes.
    EXPECT_EQ((*sent)[2].data.size(), 30u);
    EXPECT_EQ(hex((*sent)[3].data),
              hex(slot("obj", 9) + slot("small", 16) + "\x10\x06\x02\xC8" + std::string(1, '\0') + "\x02" "ab   "));
    EXPECT_EQ((*sent)[0].data.size(), 30u + 11u);

    // Codes that do not fit the lookup's code width throw RangeError, and nothing more is sent.
    EXPECT_THROW(table.SendLookupDelete("small", 256), RangeError);
    EXPECT_THROW(table.SendLookupDelete("kind", 65536), RangeError);
    EXPECT_EQ(sent->size(), 4u);
}

TEST(TableEdit, StatesAndNotificationsOfTheCycle)
{
    struct Recorder : TableObserver
    {
        std::vector<std::string> events;
        void viewRebuilt(TGFBaseC&, int) override { events.push_back("view"); }
        void recordIndexChanged(TGFBaseC&) override { events.push_back("index"); }
        void appendStarted(TGFBaseC&) override { events.push_back("append"); }
        void editStarted(TGFBaseC&) override { events.push_back("edit"); }
        void editCancelled(TGFBaseC&) override { events.push_back("cancel"); }
        void writeReleased(TGFBaseC&) override { events.push_back("released"); }
    } recorder;
    TGFBaseC table;
    loadObjects(table, ThreeObjects);
    table.AddObserver(&recorder);

    ASSERT_TRUE(table.Edit());
    // While an edit is open, Append is refused, Refresh is skipped and SetFlagRefresh has no
    // effect.
    EXPECT_FALSE(table.Append()); // one edit at a time
    table.Refresh();              // skipped while editing
    table.SetFlagRefresh(true);   // ignored while editing
    EXPECT_FALSE(table.FlagRefresh());
    table.Cancel();
    // Cancel ends the edit but EditingExisting stays set until ReleaseAfterWrite.
    EXPECT_TRUE(table.EditingExisting()); // Delete stays disabled until the next acknowledgement
    EXPECT_TRUE(table.RefreshEnabled());
    table.SetRecordIndex(2);
    ASSERT_TRUE(table.Append());
    table.Post();
    EXPECT_FALSE(table.Editing());
    table.ReleaseAfterWrite();
    EXPECT_FALSE(table.EditingExisting());
    table.Refresh();
    // Post of the append records none of these events. The view event comes only from the Refresh
    // after release.
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"edit", "cancel", "index", "append", "released", "view"}));
    table.RemoveObserver(&recorder);
    // Once the observer is removed, Refresh no longer reaches it.
    table.Refresh();
    EXPECT_EQ(recorder.events.size(), 6u);
}

TEST(TableEdit, ClearDataEmptiesTheTable)
{
    TGFBaseC table;
    loadObjects(table, ThreeObjects);
    // ClearData drops the fields as well as the records, so lookups by name return null.
    table.ClearData();
    EXPECT_EQ(table.Count(), 0);
    EXPECT_EQ(table.TotalCount(), 0);
    EXPECT_EQ(table.FieldCount(), 0u);
    EXPECT_EQ(table.MaxNumberFileds(), -1);
    EXPECT_EQ(table.FieldByName("name"), nullptr);
}
