// maptool as scripts use it: JSON out, exit 0 / 1 (bad data, with an error text) / 2 (usage).

#include "linktool_runner.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#ifdef MAPTOOL_PATH

using nlohmann::json;
using tooltest::ToolResult;

namespace {

// Runs the maptool program with a command line and checks its JSON output and exit codes: 0 on
// success, 1 for unreadable data, 2 for usage errors. Each file test builds its inputs in a Files
// folder, either a generated grey BMP or the small vector map text below. It calls maptool through
// tooltest::runProgram with empty standard input, then parses standard output as JSON. The tile
// test needs no files and checks web-map tile numbers and tile bounds.
ToolResult maptool(const std::string& args)
{
    return tooltest::runProgram(MAPTOOL_PATH, args, "");
}

// Scratch folder for one test. The process id and the running test's name make the path distinct
// per process and per test, and the destructor deletes the folder with everything written into it.
struct Files
{
    std::filesystem::path dir;
    Files()
    {
        dir = std::filesystem::temp_directory_path() / ("maptool-files-" + std::to_string(::getpid()) + "-"
                                                        + testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }
    ~Files() { std::filesystem::remove_all(dir); }
    // Writes the bytes unchanged in binary mode and returns the full path, ready to be placed in a
    // command line.
    std::string write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream out(dir / name, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return (dir / name).string();
    }
};

// Appends v as four bytes, lowest first, as the BMP header fields need; for example, 54 gives the
// bytes 0x36 0 0 0.
void le32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A 24-bit BMP of width x height, all grey.
std::string bmp(int width, int height)
{
    // Each pixel row is padded to a multiple of four bytes. Width 300 gives 900 bytes, already
    // aligned; width 5 would give 15 bytes, padded to 16.
    const int row = (width * 3 + 3) / 4 * 4;
    std::string out = "BM";
    // File size is the 54-byte header (the 14-byte file header plus the 40-byte info header
    // written next) plus the padded pixel rows.
    le32(out, static_cast<uint32_t>(54 + row * height));
    le32(out, 0);
    le32(out, 54);
    le32(out, 40);
    le32(out, static_cast<uint32_t>(width));
    le32(out, static_cast<uint32_t>(height));
    // Plane count and bit depth, each a 16-bit little-endian field.
    out += std::string("\x01\x00\x18\x00", 4);
    le32(out, 0);
    le32(out, static_cast<uint32_t>(row * height));
    le32(out, 2835);
    le32(out, 2835);
    le32(out, 0);
    le32(out, 0);
    // Every pixel byte, padding included, holds the same grey value.
    out += std::string(static_cast<std::size_t>(row * height), '\x80');
    return out;
}

// Vector map text with one four-point region and one three-point polyline, seven points in all,
// spanning longitude 37.4 to 37.7 and latitude 55.7 to 55.9.
const char* Mif = "Version 300\nData\n"
                  "Region 1\n  4\n37.5 55.75\n37.6 55.75\n37.6 55.85\n37.5 55.85\n"
                  "    Pen (1,2,0)\n    Brush (2,16777215,16777215)\n    Center 37.55 55.8\n"
                  "Pline 3\n37.4 55.7\n37.45 55.72\n37.7 55.9\n    Pen (1,2,0)\n";

} // namespace

TEST(Maptool, InfoTellsPicturesAndVectorMaps)
{
    Files files;
    const ToolResult picture = maptool("info '" + files.write("Plan.BMP", bmp(300, 200)) + "'");
    ASSERT_EQ(picture.exitCode, 0) << picture.out << picture.err;
    EXPECT_EQ(json::parse(picture.out), (json{{"kind", 1}, {"width", 300}, {"height", 200}}));

    const ToolResult vector = maptool("info '" + files.write("city.mif", Mif) + "' --micro");
    ASSERT_EQ(vector.exitCode, 0) << vector.out << vector.err;
    const json v = json::parse(vector.out);
    EXPECT_EQ(v["kind"], 2);
    EXPECT_EQ(v["polygons"], 1);
    EXPECT_EQ(v["polylines"], 1);
    EXPECT_EQ(v["points"], 7);
    // With --micro, coordinates are stored in millionths of a degree, so 37.4 becomes 37400000.
    EXPECT_EQ(v["extent"], (json{{"min_x", 37400000}, {"max_x", 37700000}, {"min_y", 55700000}, {"max_y", 55900000}}));
    EXPECT_GT(v["cells"].get<int>(), 0);
    EXPECT_LE(v["cells"].get<int>(), 256);

    // With --scale 10 instead, the eastern edge comes out as 37.7 × 10 = 377.
    const ToolResult scaled = maptool("info '" + files.dir.string() + "/city.mif' --scale 10");
    EXPECT_EQ(json::parse(scaled.out)["extent"]["max_x"], 377);
}

TEST(Maptool, RenderWritesAPngOfTheAskedSize)
{
    Files files;
    const std::string mif = files.write("city.mif", Mif);
    const std::string out = (files.dir / "city.png").string();
    const ToolResult fitted = maptool("render '" + mif + "' --micro --size 320x240 --out '" + out + "'");
    ASSERT_EQ(fitted.exitCode, 0) << fitted.out << fitted.err;
    EXPECT_EQ(json::parse(fitted.out)["width"], 320);
    const std::string png = tooltest::readFile(out);
    // A PNG begins with an eight-byte signature whose bytes 1 to 3 spell PNG.
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png.substr(1, 3), "PNG");

    // Pictures accept --zoom together with --size; only the exit code is checked here.
    const ToolResult zoomed = maptool("render '" + files.write("plan.bmp", bmp(64, 64)) + "' --size 100x50 --zoom 0.5 --out '"
                                      + out + "'");
    EXPECT_EQ(zoomed.exitCode, 0) << zoomed.out << zoomed.err;
}

TEST(Maptool, BadDataAndUsageErrorsAreTold)
{
    Files files;
    struct Case
    {
        std::string args;
        int exitCode;
    };
    // Exit 1 is expected for a missing file, a cut-off GIF and text that is no map. Exit 2 is
    // expected for a missing path, --micro with --scale, a zero size, render without --out and an
    // unknown command.
    const std::vector<Case> cases = {
        {"info '" + (files.dir / "missing.gif").string() + "'", 1},
        {"info '" + files.write("broken.gif", "GIF89a\x01") + "'", 1},
        {"info '" + files.write("notes.txt", "hello") + "'", 1},
        {"info", 2},
        {"info a.mif --micro --scale 5", 2},
        {"render a.mif --size 0x10 --out x.png", 2},
        {"render a.mif --size 10x10", 2},
        {"frobnicate", 2},
    };
    for (const Case& c : cases) {
        const ToolResult r = maptool(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args << "\n" << r.out << r.err;
        // Data errors must still print JSON, with an error member.
        if (c.exitCode == 1)
            EXPECT_TRUE(json::parse(r.out).contains("error")) << c.args;
    }
}

TEST(Maptool, TileNumbersAndBoundsAreTheViews)
{
    struct Case
    {
        std::string args;
        int exitCode;
        json expected;
    };
    // Web-map tiles: at zoom z there are 2^z columns and rows. For example, longitude 13.405 at
    // zoom 10 gives floor((13.405 + 180) / 360 × 1024) = 550. Longitude 180 lands in the last
    // column, 7, not 8, and tile 3/8/0 names a column past it.
    const std::vector<Case> cases = {
        {"tile --lat 52.52 --lon 13.405 --zoom 10", 0, {{"z", 10}, {"x", 550}, {"y", 335}}},
        {"tile --lat 89 --lon 0 --zoom 3", 0, {{"z", 3}, {"x", 4}, {"y", 0}}},       // clamped to 85
        {"tile --lat -89 --lon 180 --zoom 3", 0, {{"z", 3}, {"x", 7}, {"y", 7}}},
        {"tile --lat 0 --lon 0 --zoom 0", 0, {{"z", 0}, {"x", 0}, {"y", 0}}},
        {"tile --lat 0 --lon 0 --zoom 20", 2, nullptr},
        {"tile --lat 0 --lon 0 --zoom -1", 2, nullptr},
        {"tile --tile 3/8/0", 1, nullptr},
        {"tile --tile 3/1", 2, nullptr},
    };
    for (const Case& c : cases) {
        const ToolResult r = maptool(c.args);
        // ASSERT stops at the first wrong exit code, so the output of a failed run is never parsed
        // as JSON.
        ASSERT_EQ(r.exitCode, c.exitCode) << c.args << "\n" << r.out << r.err;
        if (!c.expected.is_null())
            EXPECT_EQ(json::parse(r.out), c.expected) << c.args;
    }
    // Tile 1/0/0 is the north-west quarter: longitude -180 to 0, latitude from the equator to the
    // projection's top latitude, about 85.0511.
    const json bounds = json::parse(maptool("tile --tile 1/0/0").out);
    EXPECT_DOUBLE_EQ(bounds["west"].get<double>(), -180.0);
    EXPECT_DOUBLE_EQ(bounds["east"].get<double>(), 0.0);
    EXPECT_DOUBLE_EQ(bounds["south"].get<double>(), 0.0);
    EXPECT_NEAR(bounds["north"].get<double>(), 85.0511, 1e-4);
}

#endif
