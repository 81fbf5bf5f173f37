/*
 * Runs linktool's table, which reads a stream of packets (column sets, record images, deletions),
 * applies them in order, and prints the resulting table as JSON: field names and rows of display
 * strings, optionally sorted by a named field. The helpers build these packets in-process with the
 * same encoders, and every packet uses counter 7. When a packet is malformed the tool still prints
 * what it applied before it, and exits with 1.
 */
#include "linktool_runner.h"

#include "link/commands.h"
#include "link/packet.h"
#include "records/byteio.h"
#include "records/cp1251.h"
#include "records/table_encode.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace {

using namespace records;
using tooltest::runLinktool;
using Json = nlohmann::ordered_json;

const FieldDescriptor Key{1, "n_abs", gfInteger, 4, 0};
const FieldDescriptor Flags{2, "p_d", gfByte, 1, 0};
const FieldDescriptor Name{3, "name", gfText, 21, 0};
const FieldDescriptor Stamp{4, "r_dt", gfCardinal, 4, 0};
const FieldDescriptor Level{5, "level", gfByte, 1, 0};

std::string packet(serverlink::CommandCode command, std::string_view body)
{
    return serverlink::buildPacket(command, body, 7);
}

// Three records with keys 10, 11 and 12. The stamps 0 and 86400 print as 01.01.2000 and
// 02.01.2000, so r_dt counts seconds from the start of that day.
std::string columns()
{
    ColumnBlock key(Key), flags(Flags), name(Name), stamp(Stamp), level(Level);
    key.integer(10).integer(11).integer(12);
    flags.integer(0).integer(64).integer(0);
    name.text(cp1251::fromUtf8("Пожарная часть")).text("beta").text("Alpha");
    stamp.integer(86400).integer(86400 + 3661).integer(0);
    level.integer(30).integer(4).integer(200);
    return packet(serverlink::Cmd_TableColumns, encodeTableColumns("units", 3, {key, flags, name, stamp, level}));
}

// A deletion body is the table name in a 9-byte slot followed by the key.
std::string deletion(int32_t key)
{
    std::string body;
    ByteWriter out(body);
    out.fixedText("units", 9);
    out.i32(key);
    return packet(serverlink::Cmd_RecordDeleted, body);
}

} // namespace

// The image adds key 13, and the deletion removes key 11, which leaves three rows. Fields the
// image does not set print as 0, and its stamp prints as 01.01.2000.
TEST(LinktoolTable, AppliesColumnsImagesAndDeletionsInOrder)
{
    const std::string image = RecordImage("units", 3, 4).integer(Key, 13).text(Name, "Delta").integer(Level, 9).bytes();
    const auto result = runLinktool("table", columns() + packet(serverlink::Cmd_RecordPut, image) + deletion(11));
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const Json expected = Json::parse(R"({"name":"units","count":3,"fields":["n_abs","p_d","name","r_dt","level"],
        "rows":[["10","0","Пожарная часть","02.01.2000","30"],
                ["12","0","Alpha","01.01.2000","200"],
                ["13","0","Delta","01.01.2000","9"]]})");
    EXPECT_EQ(Json::parse(result.out), expected);
}

TEST(LinktoolTable, SortsByTheNamedField)
{
    struct Case { const char* field; std::vector<std::string> keys; };
    // Sorting by name puts Alpha before beta before the Cyrillic name. level sorts numerically: 4,
    // 30, 200 (11, 10, 12), whereas as text 200 would come before 30. r_dt sorts 0, 86400, 90061.
    const Case cases[] = {{"name", {"12", "11", "10"}}, {"level", {"11", "10", "12"}}, {"r_dt", {"12", "10", "11"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        const auto result = runLinktool(std::string("table --sort ") + c.field, columns());
        ASSERT_EQ(result.exitCode, 0) << result.err;
        std::vector<std::string> keys;
        const Json view = Json::parse(result.out);
        for (const auto& row : view["rows"])
            keys.push_back(row[0]);
        EXPECT_EQ(keys, c.keys);
    }
}

TEST(LinktoolTable, MalformedInputStillPrintsWhatWasApplied)
{
    std::string truncatedImage = RecordImage("units", 0, 3).integer(Level, 99).text(Name, "cut").bytes();
    // Cutting the last 4 bytes leaves the image shorter than its fields require.
    truncatedImage.resize(truncatedImage.size() - 4);
    struct Case { const char* label; std::string input; int count; };
    // A bad mark on the very first packet means nothing is applied, so count stays 0. The other
    // cases keep the three rows from the column packet.
    const Case cases[] = {
        {"short record image", columns() + packet(serverlink::Cmd_RecordPut, truncatedImage), 3},
        {"length beyond the input", columns() + deletion(10).substr(0, 20), 3},
        {"bad end mark", [] { std::string p = columns(); p[17] = 0; return p; }(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto result = runLinktool("table", c.input);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_FALSE(result.err.empty());
        EXPECT_EQ(Json::parse(result.out)["count"], c.count);
    }
    const auto partial = runLinktool("table", columns() + packet(serverlink::Cmd_RecordPut, truncatedImage));
    EXPECT_EQ(Json::parse(partial.out)["rows"][0][4], "99"); // the value before the cut was applied
}

TEST(LinktoolTable, EmptyInputAndUsage)
{
    const auto empty = runLinktool("table", "");
    EXPECT_EQ(empty.exitCode, 0);
    // With no packets the tool prints an empty table and exits with 0.
    EXPECT_EQ(Json::parse(empty.out), Json::parse(R"({"name":"","count":0,"fields":[],"rows":[]})"));
    // --sort without a field name, and an unknown option, are both usage errors with status 2.
    EXPECT_EQ(runLinktool("table --sort", "").exitCode, 2);
    EXPECT_EQ(runLinktool("table --bogus x", "").exitCode, 2);
}
