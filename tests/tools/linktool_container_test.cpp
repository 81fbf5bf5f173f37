/*
 * Runs linktool's container-build and container-dump as a separate process and checks that they
 * convert between JSON and the binary container that TGFDataS reads. A JSON document covering
 * every field type, extreme values and Cyrillic names goes through build and then dump, and comes
 * back equal apart from the stamp. The built bytes are then read in-process to confirm values and
 * Windows-1251 texts. A container serialised in-process with a fixed clock is dumped and rebuilt,
 * and must match byte for byte outside the stamp. Malformed input must exit with status 1 and
 * print nothing on stdout, and wrong arguments must exit with status 2.
 */
#include "linktool_runner.h"

#include "records/fieldtypes.h"
#include "records/tgfdatas.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace records;
using tooltest::runLinktool;
using Json = nlohmann::ordered_json;

// Every container type, Cyrillic texts, extreme values and a boolean byte that is neither 0 nor 1.
const char* const EveryTypeJson = R"({
  "heads": [0, 4294967295, 17],
  "tables": [
    {"id": 1, "name": "main", "next": 3,
     "fields": [{"id": 1, "name": "dn_abs", "type": 1, "size": 4},
                {"id": 2, "name": "command", "type": 24, "size": 0},
                {"id": 3, "name": "number", "type": 13, "size": 8}],
     "records": [[1, "Mes_GetDataPred", -9223372036854775808],
                 [2, "Пожар — улица Ёлкина, №5", 9223372036854775807]]},
    {"id": 7, "name": "все типы", "next": 1,
     "fields": [{"id": 1, "name": "dn_abs", "type": 1, "size": 4},
                {"id": 2, "name": "b", "type": 3, "size": 1},
                {"id": 3, "name": "flag", "type": 4, "size": 1},
                {"id": 4, "name": "w", "type": 5, "size": 2},
                {"id": 5, "name": "s", "type": 6, "size": 4},
                {"id": 6, "name": "d", "type": 7, "size": 8},
                {"id": 7, "name": "c", "type": 8, "size": 4},
                {"id": 8, "name": "dt", "type": 9, "size": 8},
                {"id": 9, "name": "blob", "type": 11, "size": 3},
                {"id": 10, "name": "i64", "type": 13, "size": 8},
                {"id": 11, "name": "имя", "type": 24, "size": 40},
                {"id": 12, "name": "ts", "type": 25, "size": 4},
                {"id": 13, "name": "r26", "type": 26, "size": 4}],
     "records": [[-2147483648, 255, true, 65535, 0.5, -1.25, 4294967295, 45678.75, "00ff7f",
                  -1, "", 4294967295, "deadbeef"],
                 [2147483647, 0, false, 0, -3.4028234663852886e+38, 1e-300, 0, 0.0, "000000",
                  0, "Ярославль", 86400, "00000000"],
                 [3, 1, 7, 1, 0.0, 0.0, 1, 1.0, "abcdef", 1, "x", 0, "01020304"]]},
    {"id": 8, "name": "", "next": 1, "fields": [], "records": []}
  ]
})";

// The input JSON has no stamp and build always writes a new one, so the stamp is removed before
// comparing with the input.
Json withoutStamp(Json j)
{
    j.erase("stamp");
    return j;
}

TEST(LinktoolContainer, BuildThenDumpGivesBackTheSameJson)
{
    const auto built = runLinktool("container-build", EveryTypeJson);
    ASSERT_EQ(built.exitCode, 0) << built.err;
    const auto dumped = runLinktool("container-dump", built.out);
    ASSERT_EQ(dumped.exitCode, 0) << dumped.err;
    const Json out = Json::parse(dumped.out);
    EXPECT_TRUE(out.at("stamp").is_number_float());
    EXPECT_GT(out.at("stamp").get<double>(), 40000.0); // set to now at serialisation
    // The third record's flag is 7 in the input, so this equality shows that a boolean byte other
    // than 0 or 1 is dumped back as the number 7. Only 0 and 1 turn into false and true.
    EXPECT_EQ(withoutStamp(out), Json::parse(EveryTypeJson));
    // Booleans come out as JSON true/false, blocks as lower-case hex.
    EXPECT_TRUE(out["tables"][1]["records"][0][2].is_boolean());
    EXPECT_EQ(out["tables"][1]["records"][0][8], "00ff7f");
}

// The getters take (table, field, record), counting from 0. For example, GetInt64(0, 2, 0) is
// field 2, number, of record 0 in main, which holds INT64_MIN.
TEST(LinktoolContainer, BuiltBytesHoldTheValuesInWindows1251)
{
    const auto built = runLinktool("container-build", EveryTypeJson);
    ASSERT_EQ(built.exitCode, 0) << built.err;
    TGFDataS c;
    ASSERT_TRUE(c.Parse(built.out));
    // HeadB and HeadC are the second and third values of heads. Both extreme values survive as
    // unsigned 32-bit numbers.
    EXPECT_EQ(c.HeadB(), 4294967295u);
    EXPECT_EQ(c.HeadC(), 17u);
    ASSERT_EQ(c.TableCount(), 3u);
    EXPECT_EQ(c.TableIndex("\xe2\xf1\xe5 \xf2\xe8\xef\xfb"), 1); // "все типы"
    EXPECT_EQ(c.GetText(0, 1, 1), "\xcf\xee\xe6\xe0\xf0 \x97 \xf3\xeb\xe8\xf6\xe0 \xa8\xeb\xea\xe8\xed\xe0, \xb9" "5");
    EXPECT_EQ(c.GetInt64(0, 2, 0), INT64_MIN);
    EXPECT_EQ(c.GetInteger(1, 0, 0), INT32_MIN);
    std::string blob;
    // The 3-byte block field is given as six hex digits and comes back as the raw bytes, including
    // 0x00 and 0xff.
    ASSERT_TRUE(c.GetBlock(1, 8, 0, blob));
    EXPECT_EQ(blob, std::string("\x00\xff\x7f", 3));
    EXPECT_EQ(c.Tables()[1].Fields[10].Name, "\xe8\xec\xff"); // "имя"
    EXPECT_EQ(c.Tables()[1].Fields[10].Size, 40u);
    // NextNumber and Id come from the table's next and id members, not from its position in the
    // list.
    EXPECT_EQ(c.Tables()[0].NextNumber, 3u);
    EXPECT_EQ(c.Tables()[1].Id, 7u);
}

TEST(LinktoolContainer, DumpThenBuildGivesBackTheSameBytes)
{
    // The clock passed in fixes the stamp at 45000.5, so dump can be checked for reporting it
    // exactly.
    TGFDataS c([] { return 45000.5; });
    c.SetHeads(5, 6, 7);
    c.AddTable("main");
    c.AddField(0, "command", 0, gfVarText);
    c.AddField(0, "map", 0, gfInteger);
    c.AddField(0, "blob", 5, gfBlock);
    // RecordAppend starts a new record. The two RecordCurrent writes after it fill the same
    // record.
    c.SetText(0, 1, "Mes_GetMap", RecordAppend);
    c.SetInteger(0, 2, -7, RecordCurrent);
    c.SetBlock(0, 3, "\x01\x80\xff", RecordCurrent);
    c.AddTable("data");
    c.AddField(1, "x", 0, gfInteger);
    // Four records are appended to table data, with x set to 0, 1000, 2000 and 3000.
    for (int i = 0; i < 4; ++i)
        c.SetInteger(1, 1, i * 1000, RecordAppend);
    const std::string original = c.Serialize();

    const auto dumped = runLinktool("container-dump", original);
    ASSERT_EQ(dumped.exitCode, 0) << dumped.err;
    EXPECT_EQ(Json::parse(dumped.out).at("stamp"), 45000.5);
    const auto rebuilt = runLinktool("container-build", dumped.out);
    ASSERT_EQ(rebuilt.exitCode, 0) << rebuilt.err;
    // The sizes are checked first, so the substr comparisons below compare ranges of the same
    // length.
    ASSERT_EQ(rebuilt.out.size(), original.size());
    // Everything but the stamp (bytes 8..15), which is set anew.
    EXPECT_EQ(rebuilt.out.substr(0, 8), original.substr(0, 8));
    EXPECT_EQ(rebuilt.out.substr(16), original.substr(16));
}

TEST(LinktoolContainer, BadInputExitsWithStatus1)
{
    // A valid container, so the first dump case differs from it only by its missing last byte.
    const std::string good = runLinktool("container-build", EveryTypeJson).out;
    ASSERT_FALSE(good.empty());
    struct Case { const char* command; std::string input; };
    // Wraps the given field and record JSON in a one-table document named t, so each case varies
    // only what it tests.
    auto table = [](const std::string& fields, const std::string& records) {
        return R"({"tables":[{"id":1,"name":"t","next":1,"fields":[)" + fields + R"(],"records":[)" +
               records + "]}]}";
    };
    const std::string dnAbs = R"({"id":1,"name":"dn_abs","type":1,"size":4})";
    // Refused inputs include: 1.5, a string and 2147483648 (one above INT32_MAX) for a 4-byte
    // integer; one value too many or too few; a 2-byte block given as three hex digits or as
    // non-hex digits; and a 256-character text.
    const Case cases[] = {
        {"container-dump", good.substr(0, good.size() - 1)},
        {"container-dump", std::string(10, '\0')},
        {"container-build", "{not json"},
        {"container-build", "[]"},
        {"container-build", R"({"heads":[1,2]})"},
        {"container-build", R"({"tables":[{"id":1}]})"},
        {"container-build", table(dnAbs, "[1.5]")},
        {"container-build", table(dnAbs, "[2147483648]")},
        {"container-build", table(dnAbs, R"(["1"])")},
        {"container-build", table(dnAbs, "[1,2]")},
        {"container-build", table(dnAbs, "[]")},
        {"container-build", table(R"({"id":1,"name":"t","type":2,"size":10})", "")},
        {"container-build", table(R"({"id":1,"name":"t","type":1,"size":8})", "")},
        {"container-build", table(R"({"id":1,"name":"a_name_of_16_chr","type":1,"size":4})", "")},
        {"container-build", table(R"({"id":1,"name":"b","type":11,"size":2})", R"(["abc"])")},
        {"container-build", table(R"({"id":1,"name":"b","type":11,"size":2})", R"(["zz00"])")},
        {"container-build", table(R"({"id":1,"name":"v","type":24,"size":0})",
                                  "[\"" + std::string(256, 'x') + "\"]")},
    };
    for (const auto& tc : cases) {
        // Only the first 120 characters are traced, because some inputs, such as the 256-character
        // text, are long.
        SCOPED_TRACE(tc.input.substr(0, 120));
        const auto result = runLinktool(tc.command, tc.input);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(result.out.empty());
        EXPECT_FALSE(result.err.empty());
    }
}

TEST(LinktoolContainer, UnexpectedArgumentsAreUsageErrors)
{
    // Extra words after the subcommand are refused with status 2, even though stdin holds valid
    // JSON.
    for (const char* args : {"container-dump extra", "container-build --sort x"}) {
        const auto result = runLinktool(args, "{}");
        EXPECT_EQ(result.exitCode, 2) << args;
        EXPECT_FALSE(result.err.empty()) << args;
    }
}

} // namespace
