// Value conversions of table fields: text forms, setters and numeric readings.

#include "records/cp1251.h"
#include "records/datetime.h"
#include "table_fixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace records;
using namespace fixtures;

namespace {

using Fill = std::function<void(ColumnBlock&)>;

// A table holding one record: "n_abs" 17, "p_d" 0 and the field "f" under test.
struct OneValue
{
    // Records are parsed into this table; the RangeChecks value chosen at construction decides
    // whether out-of-range values throw or keep their low-order bytes.
    TGFBaseC table;

    OneValue(const FieldDescriptor& descriptor, const Fill& fill, RangeChecks checks = RangeChecks::Raise)
        : table(checks)
    {
        ColumnBlock key(field(1, "n_abs", gfInteger));
        key.integer(17);
        ColumnBlock flags(field(2, "p_d", gfByte));
        flags.integer(0);
        ColumnBlock value(descriptor);
        fill(value);
        // One record is loaded; a load failure is reported but does not stop the test.
        EXPECT_TRUE(load(table, 1, {key, flags, value}));
    }

    FieldGFB& f() { return *table.FieldByName("f"); }

    // The value bytes a save sends for "f" after `set` ran inside an edit; nullopt when the save
    // does not carry the field.
    std::optional<std::string> posted(const std::function<void(FieldGFB&)>& set)
    {
        // capture records every block the table sends, so the Post below can be inspected.
        auto sent = capture(table);
        EXPECT_TRUE(table.Edit());
        set(f());
        table.Post();
        // Exactly one block must go out per Post, whether or not it carries the field.
        EXPECT_EQ(sent->size(), 1u);
        const std::string& block = sent->back().data;
        // A 13-byte block holds the header alone, meaning the field was left out; otherwise bytes
        // 13 to 28 are the field name in a 16-byte slot and the value starts at byte 29 (13 + 16).
        if (block.size() == 13)
            return std::nullopt;
        EXPECT_EQ(block.substr(13, 16), slot("f", 16));
        return block.substr(29);
    }
};

Fill ints(std::initializer_list<int64_t> list)
{
    // The list is copied into a vector because an initializer_list's elements do not outlive the
    // call that made it.
    return [values = std::vector<int64_t>(list)](ColumnBlock& c) {
        for (int64_t v : values)
            c.integer(v);
    };
}
// real and text capture their argument by value for the same reason: the fill runs after the
// helper has returned.
Fill real(double value)
{
    return [value](ColumnBlock& c) { c.real(value); };
}
Fill text(std::string value)
{
    return [value](ColumnBlock& c) { c.text(value); };
}

} // namespace

TEST(FieldText, EveryCodeHasItsTextForm)
{
    struct Case
    {
        const char* label;
        FieldDescriptor descriptor;
        Fill fill;
        std::string expected;
    };
    // Reals use a decimal comma and their shortest form, date-times drop a midnight time and show
    // nothing for zero or less, blocks list each byte in decimal followed by a space, hex pads to
    // four digits and shows -1 as 32 bits, and the codes at the end have no text form.
    const Case cases[] = {
        {"integer", field(3, "f", gfInteger), ints({-5}), "-5"},
        {"byte", field(3, "f", gfByte), ints({200}), "200"},
        {"word", field(3, "f", gfWord), ints({65535}), "65535"},
        {"int64", field(3, "f", gfInt64), ints({-9000000000}), "-9000000000"},
        {"text", field(3, "f", gfText, 10), text("abc"), "abc"},
        {"var text", field(3, "f", gfVarText, 4), text("hello"), "hello"},
        {"true", field(3, "f", gfBoolean), ints({1}), "T"},
        {"false", field(3, "f", gfBoolean), ints({0}), "F"},
        {"single", field(3, "f", gfSingle), real(1.5), "1,5"},
        {"single shortest", field(3, "f", gfSingle), real(0.1), "0,1"},
        {"double", field(3, "f", gfDouble), real(2.0), "2"},
        {"double fraction", field(3, "f", gfDouble), real(-0.25), "-0,25"},
        {"cardinal", field(3, "f", gfCardinal), ints({4000000000}), "4000000000"},
        {"date-time", field(3, "f", gfDateTime), real(36526.5), "01.01.2000 12:00:00"},
        {"date-time at midnight", field(3, "f", gfDateTime), real(36526.0), "01.01.2000"},
        {"date-time zero", field(3, "f", gfDateTime), real(0.0), ""},
        {"date-time negative", field(3, "f", gfDateTime), real(-3.5), ""},
        {"block", field(3, "f", gfBlock, 3), [](ColumnBlock& c) { c.block("\x01\x14\x03"); }, "1 20 3 "},
        {"hex 255", field(3, "f", gfHexInteger), ints({255}), "00FF"},
        {"hex 65536", field(3, "f", gfHexInteger), ints({65536}), "10000"},
        {"hex negative", field(3, "f", gfHexInteger), ints({-1}), "FFFFFFFF"},
        {"boolean array", field(3, "f", gfBooleanArray, 4), [](ColumnBlock& c) { c.block({"\1\0\0\1", 4}); }, "TFFT"},
        {"text array", field(3, "f", gfTextArray, 2, 5), [](ColumnBlock& c) { c.texts({"ab", "c"}); },
         "\"ab\" \"c\" "},
        {"time stamp 0", field(3, "f", gfTimeStamp), ints({0}), "01.01.2000"},
        {"time stamp", field(3, "f", gfTimeStamp), ints({86400 + 3661}), "02.01.2000 1:01:01"},
        {"integer 10", field(3, "f", gfInteger_10), ints({5}), ""},
        {"integer 12", field(3, "f", gfInteger_12), ints({5}), ""},
        {"integer 14", field(3, "f", gfInteger_14), ints({5}), ""},
        {"char", field(3, "f", gfChar), ints({'A'}), ""},
        {"integer 19", field(3, "f", gfInteger_19), ints({5}), ""},
        {"int64 20", field(3, "f", gfInt64_20), ints({5}), ""},
    };
    // A fresh one-record table is built for each case, so no case sees another's value.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        OneValue table(c.descriptor, c.fill);
        EXPECT_EQ(table.f().AsString(), c.expected);
    }
}

TEST(FieldText, CardinalNamedRdtReadsAsTimeStamp)
{
    struct Case { int64_t value; std::string expected; };
    // The same seconds-from-01.01.2000 reading as a time stamp: 86400 is one day later, and 86400
    // + 3661 adds 1 h 1 min 1 s, shown with an unpadded hour.
    const Case cases[] = {{86400, "02.01.2000"}, {86400 + 3661, "02.01.2000 1:01:01"}};
    for (const auto& c : cases) {
        OneValue table(field(3, "r_dt", gfCardinal), ints({c.value}));
        EXPECT_EQ(table.table.FieldByName("r_dt")->AsString(), c.expected);
    }
}

TEST(FieldText, LookupShowsTheNameOfTheCode)
{
    // Word and byte lookups must behave alike for reading as text and as an integer.
    for (uint8_t type : {gfWordLookup, gfByteLookup}) {
        SCOPED_TRACE(int(type));
        struct Case { int64_t code; std::string expected; };
        // Code 2 is in the list and shows its name; 0 and 9 are not in it and show nothing, while
        // AsInteger still gives the raw code.
        for (const Case& c : {Case{2, "second"}, Case{0, ""}, Case{9, ""}}) {
            OneValue table(field(3, "f", type, 0, 10), [&](ColumnBlock& col) {
                col.integer(c.code).lookupEntry(1, "first").lookupEntry(2, "second");
            });
            EXPECT_EQ(table.f().AsString(), c.expected);
            EXPECT_EQ(table.f().AsInteger(), c.code);
        }
    }
}

TEST(FieldText, GettersWithoutCurrentRecordGiveEmptyValues)
{
    TGFBaseC table;
    // Zero records: the field exists but there is no current record.
    ASSERT_TRUE(load(table, 0, {ColumnBlock(field(1, "n_abs", gfInteger)), ColumnBlock(field(2, "f", gfDouble))}));
    FieldGFB* f = table.FieldByName("f");
    ASSERT_NE(f, nullptr);
    // AsString gives a fixed message instead of an empty string; every other getter gives zero or
    // false.
    EXPECT_EQ(f->AsString(), cp1251::fromUtf8("Запись не найдена"));
    EXPECT_EQ(f->AsInteger(), 0);
    EXPECT_EQ(f->AsFloat(), 0.0f);
    EXPECT_FALSE(f->AsBoolean());
    EXPECT_EQ(f->AsDateTime(), 0.0);
}

TEST(FieldSetters, TextInputPerCode)
{
    struct Case
    {
        const char* label;
        FieldDescriptor descriptor;
        std::string input;
        std::optional<std::string> sent; // nullopt: the save leaves the field out
    };
    const std::string longText(300, 'x');
    // Numbers are trimmed, unparsable or too-wide integers become 0, booleans accept only an
    // upper-case T, doubles that do not parse with a comma or that equal -9999,9999 leave the
    // field out, fixed texts keep one byte less than their slot, var text keeps at most 255 bytes
    // behind a length byte, and int64 takes no text.
    const Case cases[] = {
        {"integer", field(3, "f", gfInteger), "123", le<int32_t>(123)},
        {"integer with blanks", field(3, "f", gfInteger), " -5 ", le<int32_t>(-5)},
        {"integer not a number", field(3, "f", gfInteger), "abc", le<int32_t>(0)},
        {"integer beyond 32 bits", field(3, "f", gfInteger), "4294967296", le<int32_t>(0)},
        {"byte", field(3, "f", gfByte), "255", std::string("\xFF")},
        {"byte not a number", field(3, "f", gfByte), "x", std::string(1, '\0')},
        {"word", field(3, "f", gfWord), "65535", le<uint16_t>(65535)},
        {"boolean T", field(3, "f", gfBoolean), "T", std::string("\x01")},
        {"boolean other", field(3, "f", gfBoolean), "t", std::string(1, '\0')},
        {"cardinal", field(3, "f", gfCardinal), "4294967295", le<uint32_t>(4294967295u)},
        {"single", field(3, "f", gfSingle), "1,5", le<float>(1.5f)},
        {"single not a number", field(3, "f", gfSingle), "abc", le<float>(0.0f)},
        {"double", field(3, "f", gfDouble), "2,5", le<double>(2.5)},
        {"double not a number", field(3, "f", gfDouble), "abc", std::nullopt},
        {"double marker value", field(3, "f", gfDouble), "-9999,9999", std::nullopt},
        {"double with a point", field(3, "f", gfDouble), "2.5", std::nullopt},
        {"text cut to its slot", field(3, "f", gfText, 5), "abcdefg", slot("abcd", 5)},
        {"var text cut to 255", field(3, "f", gfVarText, 4), longText, "\xFF" + longText.substr(0, 255)},
        {"var text empty", field(3, "f", gfVarText, 4), "", std::string(1, '\0')},
        {"date-time", field(3, "f", gfDateTime), "02.01.2000 1:01:01",
         le<double>(36527.0 + 3661.0 / 86400.0)},
        {"date-time not a date", field(3, "f", gfDateTime), "31.02.2000", le<double>(0.0)},
        {"int64 has no text input", field(3, "f", gfInt64), "5", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        OneValue table(c.descriptor, [&](ColumnBlock& col) {
            if (c.descriptor.type == gfText || c.descriptor.type == gfVarText)
                col.text("old");
            else
                col.integer(0);
        });
        const auto sent = table.posted([&](FieldGFB& f) { f.SetAsString(c.input); });
        ASSERT_EQ(sent.has_value(), c.sent.has_value());
        if (sent) {
            // Times built from fractions of a day can differ in their last bits, so the doubles
            // are compared within 1e-9.
            if (c.descriptor.type == gfDateTime) { // compare the date-times, not their last bits
                double got = 0, want = 0;
                std::memcpy(&got, sent->data(), 8);
                std::memcpy(&want, c.sent->data(), 8);
                EXPECT_NEAR(got, want, 1e-9);
            } else {
                EXPECT_EQ(hex(*sent), hex(*c.sent));
            }
        }
    }
}

// Out-of-range input: the administration tool raises (and the save leaves the field out), the
// workstation keeps the low-order bytes.
TEST(FieldSetters, RangeErrorsRaiseOrKeepLowOrderBytes)
{
    struct Case
    {
        const char* label;
        FieldDescriptor descriptor;
        std::function<void(FieldGFB&)> set;
        std::string lowOrderBytes;
    };
    // Checked tables throw RangeError; workstation tables wrap: 300 becomes 300 - 256 = 44 (0x2C),
    // 70000 keeps 70000 & 0xFFFF, -1 becomes all ones, 2^32 becomes 0, and a time stamp one day
    // before 2000 is -86400 seconds read as unsigned.
    const Case cases[] = {
        {"byte text 300", field(3, "f", gfByte), [](FieldGFB& f) { f.SetAsString("300"); }, "\x2C"},
        {"byte text -1", field(3, "f", gfByte), [](FieldGFB& f) { f.SetAsString("-1"); }, "\xFF"},
        {"word text 70000", field(3, "f", gfWord), [](FieldGFB& f) { f.SetAsString("70000"); },
         le<uint16_t>(70000 & 0xFFFF)},
        {"cardinal text -1", field(3, "f", gfCardinal), [](FieldGFB& f) { f.SetAsString("-1"); },
         le<uint32_t>(0xFFFFFFFF)},
        {"integer int64 2^31", field(3, "f", gfInteger), [](FieldGFB& f) { f.SetAsInt64(2147483648LL); },
         le<uint32_t>(0x80000000u)},
        {"cardinal int64 2^32", field(3, "f", gfCardinal), [](FieldGFB& f) { f.SetAsInt64(4294967296LL); },
         le<uint32_t>(0)},
        {"time stamp int64 -1", field(3, "f", gfTimeStamp), [](FieldGFB& f) { f.SetAsInt64(-1); },
         le<uint32_t>(0xFFFFFFFF)},
        {"time stamp before 2000", field(3, "f", gfTimeStamp),
         [](FieldGFB& f) { f.SetAsDateTime(OleDate_2000 - 1.0); }, le<uint32_t>(uint32_t(-86400))},
        {"time stamp date before 2000", field(3, "f", gfTimeStamp),
         [](FieldGFB& f) { f.SetAsDate(OleDate_2000 - 2.0); }, le<uint32_t>(uint32_t(-2 * 86400))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        OneValue checked(c.descriptor, ints({0}), RangeChecks::Raise);
        // The throw happens inside the edit, and the save that follows must still go out, without
        // the field.
        const auto sent = checked.posted([&](FieldGFB& f) { EXPECT_THROW(c.set(f), RangeError); });
        EXPECT_FALSE(sent.has_value()); // a rejected input never reaches the server
        // The same input on a wrapping table must reach the save.
        OneValue workstation(c.descriptor, ints({0}), RangeChecks::KeepLowOrderBytes);
        const auto kept = workstation.posted(c.set);
        ASSERT_TRUE(kept.has_value());
        EXPECT_EQ(hex(*kept), hex(c.lowOrderBytes));
    }
}

TEST(FieldSetters, RangeErrorKeepsAnEarlierEditValue)
{
    // 30 is accepted first, the throwing 300 leaves it in place, and the save sends 0x1E, which is
    // 30.
    OneValue table(field(3, "f", gfByte), ints({7}));
    const auto sent = table.posted([](FieldGFB& f) {
        f.SetAsString("30");
        EXPECT_THROW(f.SetAsString("300"), RangeError);
        EXPECT_EQ(f.AsInteger(), 30);
    });
    EXPECT_EQ(sent, std::string("\x1E"));
}

TEST(FieldSetters, IntegerInputPerCode)
{
    struct Case
    {
        FieldDescriptor descriptor;
        int32_t input;
        std::optional<std::string> sent;
    };
    // SetAsInteger throws for none of these even with Raise checks: out-of-range bytes and words
    // end at their maximum, a negative cardinal becomes 0, a boolean is true only for 1, and int64
    // and date-time leave the field out.
    const Case cases[] = {
        {field(3, "f", gfInteger), -7, le<int32_t>(-7)},
        {field(3, "f", gfHexInteger), 255, le<int32_t>(255)},
        {field(3, "f", gfText, 6), 42, slot("42", 6)},
        {field(3, "f", gfByte), -1, "\xFF"},
        {field(3, "f", gfByte), 256, "\xFF"},
        {field(3, "f", gfByte), 17, "\x11"},
        {field(3, "f", gfBoolean), 1, "\x01"},
        {field(3, "f", gfBoolean), 2, std::string(1, '\0')},
        {field(3, "f", gfWord), -1, le<uint16_t>(65535)},
        {field(3, "f", gfWord), 70000, le<uint16_t>(65535)},
        {field(3, "f", gfSingle), 3, le<float>(3.0f)},
        {field(3, "f", gfDouble), -3, le<double>(-3.0)},
        {field(3, "f", gfCardinal), -5, le<uint32_t>(0)},
        {field(3, "f", gfTimeStamp), 90061, le<uint32_t>(90061)},
        {field(3, "f", gfInt64), 5, std::nullopt},
        {field(3, "f", gfDateTime), 5, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.descriptor.type) + " " + std::to_string(c.input));
        OneValue table(c.descriptor, [&](ColumnBlock& col) {
            if (c.descriptor.type == gfText)
                col.text("");
            else
                col.integer(0);
        });
        // The whole optional is compared, so a left-out field must be expected as nullopt.
        EXPECT_EQ(table.posted([&](FieldGFB& f) { f.SetAsInteger(c.input); }), c.sent);
    }
}

TEST(FieldSetters, Int64InputPerCode)
{
    struct Case
    {
        FieldDescriptor descriptor;
        int64_t input;
        std::optional<std::string> sent;
    };
    // SetAsInt64 clamps bytes and words into range, negatives to 0 and large values to the
    // maximum, writes int64 and double in full, and sends nothing for hex integers.
    const Case cases[] = {
        {field(3, "f", gfInteger), -2147483648LL, le<int32_t>(INT32_MIN)},
        {field(3, "f", gfText, 12), -9000000000LL, slot("-9000000000", 12)},
        {field(3, "f", gfByte), -1, std::string(1, '\0')},
        {field(3, "f", gfByte), 300, "\xFF"},
        {field(3, "f", gfWord), -1, le<uint16_t>(0)},
        {field(3, "f", gfWord), 1 << 20, le<uint16_t>(65535)},
        {field(3, "f", gfBoolean), 1, "\x01"},
        {field(3, "f", gfCardinal), 4294967295LL, le<uint32_t>(4294967295u)},
        {field(3, "f", gfInt64), -9000000000LL, le<int64_t>(-9000000000LL)},
        {field(3, "f", gfDouble), 1LL << 40, le<double>(double(1LL << 40))},
        {field(3, "f", gfHexInteger), 5, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.descriptor.type) + " " + std::to_string(c.input));
        OneValue table(c.descriptor, [&](ColumnBlock& col) {
            if (c.descriptor.type == gfText)
                col.text("");
            else
                col.integer(0);
        });
        EXPECT_EQ(table.posted([&](FieldGFB& f) { f.SetAsInt64(c.input); }), c.sent);
    }
}

TEST(FieldSetters, BooleanInputPerCode)
{
    struct Case
    {
        FieldDescriptor descriptor;
        std::optional<std::string> sent;
    };
    // True is sent as integer 1, as the text T in its slot or as byte 1; a word field leaves it
    // out.
    const Case cases[] = {
        {field(3, "f", gfInteger), le<int32_t>(1)},
        {field(3, "f", gfText, 3), slot("T", 3)},
        {field(3, "f", gfByte), "\x01"},
        {field(3, "f", gfBoolean), "\x01"},
        {field(3, "f", gfWord), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.descriptor.type));
        OneValue table(c.descriptor, [&](ColumnBlock& col) {
            if (c.descriptor.type == gfText)
                col.text("");
            else
                col.integer(0);
        });
        EXPECT_EQ(table.posted([](FieldGFB& f) { f.SetAsBoolean(true); }), c.sent);
    }
}

TEST(FieldSetters, SettersOutsideAnEditChangeNothing)
{
    // No Edit was called, so both setters are ignored and the stored 4 remains.
    OneValue table(field(3, "f", gfInteger), ints({4}));
    table.f().SetAsInteger(9);
    table.f().SetAsString("9");
    EXPECT_FALSE(table.f().Pending());
    EXPECT_EQ(table.f().AsInteger(), 4);
}

TEST(FieldSetters, EditValueIsReadWhileEditingAndDroppedAfter)
{
    OneValue table(field(3, "f", gfWord), ints({4}));
    ASSERT_TRUE(table.table.Edit());
    table.f().SetAsInteger(9);
    // While editing, the getter returns the pending 9 rather than the stored 4.
    EXPECT_EQ(table.f().AsInteger(), 9);
    table.table.Post(); // the stored value changes only when the server answers
    EXPECT_EQ(table.f().AsInteger(), 4);
    // Post also clears the pending edit value.
    EXPECT_FALSE(table.f().Pending());
}

TEST(FieldDateTime, DateAndTimeHalvesEditSeparately)
{
    // Stored value 2021-03-04 05:06:07; each half is then replaced while the other is kept.
    const double stored = *encodeDate(2021, 3, 4) + *encodeTime(5, 6, 7);
    OneValue table(field(3, "f", gfDateTime), real(stored));
    ASSERT_TRUE(table.table.Edit());
    table.f().SetAsDate(*encodeDate(2022, 1, 2) + 0.75); // the time of the argument is ignored
    EXPECT_NEAR(table.f().AsDateTime(), *encodeDate(2022, 1, 2) + *encodeTime(5, 6, 7), 1e-9);
    table.f().SetAsTime(*encodeTime(23, 0, 0));
    EXPECT_NEAR(table.f().AsDateTime(), *encodeDate(2022, 1, 2) + *encodeTime(23, 0, 0), 1e-9);
    // A full date-time replaces both halves of the edit value.
    table.f().SetAsDateTime(*encodeDate(2020, 5, 6) + *encodeTime(1, 2, 3));
    EXPECT_EQ(table.f().AsString(), "04.03.2021 5:06:07"); // text shows the stored value
}

TEST(FieldDateTime, TimeStampConversions)
{
    // 2000-01-02 01:01:01.999: one day and 3661 seconds after a time stamp's zero, plus 999 ms
    // that the stamp cannot hold.
    const double moment = *encodeDate(2000, 1, 2) + *encodeTime(1, 1, 1, 999);
    struct Case
    {
        const char* label;
        std::function<void(FieldGFB&)> set;
        uint32_t expected;
    };
    // The whole date-time gives 86400 + 3661 = 90061, the date alone 86400, the time of day alone
    // 3661, and the largest 32-bit stamp survives the trip through a date-time.
    const Case cases[] = {
        {"date-time drops milliseconds", [&](FieldGFB& f) { f.SetAsDateTime(moment); }, 90061},
        {"date at midnight", [&](FieldGFB& f) { f.SetAsDate(moment); }, 86400},
        {"time of day only", [&](FieldGFB& f) { f.SetAsTime(moment); }, 3661},
        {"last second of 32 bits", [&](FieldGFB& f) { f.SetAsDateTime(timeStampToDateTime(4294967295LL)); },
         4294967295u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        OneValue table(field(3, "f", gfTimeStamp), ints({0}));
        EXPECT_EQ(table.posted(c.set), le<uint32_t>(c.expected));
    }
    OneValue table(field(3, "f", gfTimeStamp), ints({90061}));
    // Reading back, 90061 seconds gives the same moment without the milliseconds.
    EXPECT_NEAR(table.f().AsDateTime(), *encodeDate(2000, 1, 2) + *encodeTime(1, 1, 1), 1e-9);
}

TEST(FieldNumbers, AsIntegerAsFloatAsBoolean)
{
    struct Case
    {
        const char* label;
        FieldDescriptor descriptor;
        Fill fill;
        int32_t integer;
        float real;
        bool truth;
    };
    // AsBoolean is true only for the value 1 or the text T (2 is false); reals and date-times
    // truncate toward zero; int64 and hex codes read as 0.
    const Case cases[] = {
        {"integer 1", field(3, "f", gfInteger), ints({1}), 1, 1.0f, true},
        {"integer 2", field(3, "f", gfInteger), ints({2}), 2, 2.0f, false},
        {"byte", field(3, "f", gfByte), ints({1}), 1, 1.0f, true},
        {"word", field(3, "f", gfWord), ints({300}), 300, 300.0f, false},
        {"boolean", field(3, "f", gfBoolean), ints({1}), 1, 1.0f, true},
        {"text number", field(3, "f", gfText, 8), text("42"), 42, 42.0f, false},
        {"text T", field(3, "f", gfText, 8), text("T"), 0, 0.0f, true},
        {"double truncates", field(3, "f", gfDouble), real(-2.7), -2, -2.7f, false},
        {"single truncates", field(3, "f", gfSingle), real(2.5), 2, 2.5f, false},
        {"date-time truncates", field(3, "f", gfDateTime), real(36526.75), 36526, 36526.75f, false},
        {"cardinal below 2^31", field(3, "f", gfCardinal), ints({2147483647}), 2147483647, 2147483647.0f, false},
        {"int64 reads 0", field(3, "f", gfInt64), ints({5}), 0, 0.0f, false},
        {"hex reads 0", field(3, "f", gfHexInteger), ints({5}), 0, 0.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        OneValue table(c.descriptor, c.fill);
        // AsFloat is skipped for the text T, since unparsable text throws ConversionError (see
        // UnparsableTextAsFloatIsAnError).
        if (c.descriptor.type != gfText || c.label == std::string("text number")) {
            EXPECT_FLOAT_EQ(table.f().AsFloat(), c.real);
        }
        EXPECT_EQ(table.f().AsInteger(), c.integer);
        EXPECT_EQ(table.f().AsBoolean(), c.truth);
    }
}

TEST(FieldNumbers, ReadingRangeErrors)
{
    struct Case
    {
        const char* label;
        FieldDescriptor descriptor;
        Fill fill;
        int32_t lowOrder;
    };
    // Values beyond int32: 2^31 as a cardinal keeps its bits as INT32_MIN, and 3e9 and -3e9 keep
    // their low 32 bits.
    const Case cases[] = {
        {"cardinal 2^31", field(3, "f", gfCardinal), ints({2147483648LL}), INT32_MIN},
        {"double 3e9", field(3, "f", gfDouble), real(3e9), int32_t(uint32_t(3000000000u))},
        {"date-time far", field(3, "f", gfDateTime), real(-3e9), int32_t(uint32_t(-3000000000LL))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        OneValue checked(c.descriptor, c.fill, RangeChecks::Raise);
        // Only the reading throws here; construction and load have already succeeded.
        EXPECT_THROW(checked.f().AsInteger(), RangeError);
        OneValue workstation(c.descriptor, c.fill, RangeChecks::KeepLowOrderBytes);
        EXPECT_EQ(workstation.f().AsInteger(), c.lowOrder);
    }
}

TEST(FieldNumbers, UnparsableTextAsFloatIsAnError)
{
    OneValue table(field(3, "f", gfText, 8), text("abc"));
    EXPECT_THROW(table.f().AsFloat(), ConversionError);
    // Text with a decimal comma parses as a number.
    OneValue number(field(3, "f", gfText, 8), text("1,25"));
    EXPECT_FLOAT_EQ(number.f().AsFloat(), 1.25f);
}

TEST(FieldLookup, TextPicksTheEntryCaseInsensitively)
{
    const std::string upper = cp1251::fromUtf8("ПОЖАРНАЯ"), lower = cp1251::fromUtf8("Пожарная");
    for (uint8_t type : {gfWordLookup, gfByteLookup}) {
        SCOPED_TRACE(int(type));
        // The lookup list holds codes 3 and 7; the input is matched against the names without
        // regard to case.
        OneValue table(field(3, "f", type, 0, 12),
                       [&](ColumnBlock& c) { c.integer(0).lookupEntry(3, "first").lookupEntry(7, lower); });
        const auto sent = table.posted([&](FieldGFB& f) {
            f.SetAsString(upper);
            EXPECT_EQ(f.PendingLookupName(), lower); // the list's own spelling
        });
        // The save carries the entry's name in a 12-byte slot, and it does the same for a name
        // that is not in the list.
        EXPECT_EQ(sent, slot(lower, 12)); // the save carries the name, not the code
        const auto unknown = table.posted([](FieldGFB& f) { f.SetAsString("new"); });
        EXPECT_EQ(unknown, slot("new", 12));
    }
}

TEST(FieldLookup, EntryCodeMustFitItsWidth)
{
    // Code 300 cannot fit a byte lookup, so picking its entry throws under Raise; under
    // KeepLowOrderBytes the entry is accepted and still matched without regard to case.
    OneValue checked(field(3, "f", gfByteLookup, 0, 6),
                     [](ColumnBlock& c) { c.integer(0).lookupEntry(300, "wide"); });
    // The edit must be open first, or the setter would be ignored (see
    // SettersOutsideAnEditChangeNothing).
    ASSERT_TRUE(checked.table.Edit());
    EXPECT_THROW(checked.f().SetAsString("wide"), RangeError);
    OneValue workstation(field(3, "f", gfByteLookup, 0, 6),
                         [](ColumnBlock& c) { c.integer(0).lookupEntry(300, "wide"); },
                         RangeChecks::KeepLowOrderBytes);
    ASSERT_TRUE(workstation.table.Edit());
    workstation.f().SetAsString("WIDE");
    EXPECT_EQ(workstation.f().PendingLookupName(), "wide");
}

TEST(FieldBlock, GetBlockGivesEditStoredOrZeros)
{
    // GetBlock gives the stored bytes; during an edit it gives the edit value padded with zeros to
    // the width of 4, and with no record it gives as many zero bytes as the width.
    OneValue table(field(3, "f", gfBlock, 4), [](ColumnBlock& c) { c.block("abcd"); });
    EXPECT_EQ(table.f().GetBlock(), "abcd");
    const auto sent = table.posted([](FieldGFB& f) {
        f.SetBlock("xy");
        EXPECT_EQ(f.GetBlock(), std::string("xy\0\0", 4));
    });
    EXPECT_EQ(sent, std::string("xy\0\0", 4));
    TGFBaseC empty;
    ASSERT_TRUE(load(empty, 0, {ColumnBlock(field(1, "n_abs", gfInteger)), ColumnBlock(field(2, "f", gfBlock, 3))}));
    EXPECT_EQ(empty.FieldByName("f")->GetBlock(), std::string(3, '\0'));
}
