// The calibration file beside a map: its name, its bytes, and what a damaged or hostile file gives.

#include "map/core/calibration_io.h"

#include "records/byteio.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

namespace {

using namespace drawmap;
namespace fs = std::filesystem;

// A folder of its own for each test, named after the process id and the test. Any leftover from an
// earlier run is removed first, and the destructor removes the folder when the test ends,
// including after a failed assertion.
class TempFolder
{
public:
    TempFolder()
    {
        m_path = fs::temp_directory_path()
            / ("tch_test_" + std::to_string(::getpid()) + "_" + testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_path);
        fs::create_directories(m_path);
    }
    ~TempFolder() { fs::remove_all(m_path); }
    std::string file(const std::string& name) const { return (m_path / name).string(); }
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

// Reads a whole file as raw bytes; a file that cannot be opened gives an empty string.
std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Each record is pixel x, pixel y, latitude, longitude, the order in which serializeCalibration
// writes them.
const std::vector<CalibrationRecord> FourPoints = {
    {100, 200, 55.70, 37.50}, {900, 250, 55.71, 37.60}, {500, 900, 55.60, 37.55}, {300, 600, 55.64, 37.52}};

// calibrationFileName swaps the last three characters of the map's file name for "tch", whatever
// the extension, so "plan.jpeg" keeps its "j". No name is given for a file name shorter than three
// characters (only the part after the last slash counts), or for one already ending in .tch in
// lower or upper case.
TEST(CalibrationFileName, LastThreeCharactersBecomeTch)
{
    const struct
    {
        const char* map;
        const char* tch;   // nullptr: no calibration file
    } cases[] = {
        {"temp.gif", "temp.tch"},
        {"plan.bmp", "plan.tch"},
        {"/maps/city/plan.png", "/maps/city/plan.tch"},
        {"plan.jpeg", "plan.jtch"},          // three characters, not the extension
        {"layers.vsn", "layers.tch"},
        {"abc", "tch"},
        {"ab", nullptr},                     // too short to replace three characters
        {"/maps/ab", nullptr},               // the folder's characters are not the file's
        {"", nullptr},
        {"old.tch", nullptr},                // would overwrite the map itself
        {"OLD.TCH", nullptr},
    };
    for (const auto& c : cases) {
        const auto name = calibrationFileName(c.map);
        if (c.tch) {
            ASSERT_TRUE(name) << c.map;
            EXPECT_EQ(*name, c.tch) << c.map;
        } else {
            EXPECT_FALSE(name) << c.map << " gave " << name.value_or("");
        }
    }
}

TEST(CalibrationFile, BytesAreCountThenTwentyFiveBytesPerRecord)
{
    // An int32 count comes first. Each record is then int32 x, int32 y, double latitude, double
    // longitude and one byte written as 0, so 4 + 4 + 8 + 8 + 1 = 25 bytes. Four records make 104
    // bytes, and an empty list is just the four-byte zero count.
    const std::string bytes = serializeCalibration(FourPoints);
    ASSERT_EQ(bytes.size(), 4u + 25u * FourPoints.size());
    records::ByteReader in(bytes);
    EXPECT_EQ(in.i32(), 4);
    for (const CalibrationRecord& expected : FourPoints) {
        EXPECT_EQ(in.i32(), expected.x);
        EXPECT_EQ(in.i32(), expected.y);
        EXPECT_EQ(in.f64(), expected.latitude);
        EXPECT_EQ(in.f64(), expected.longitude);
        EXPECT_EQ(in.u8(), 0);
    }
    EXPECT_TRUE(in.ok() && in.atEnd());

    const ParsedCalibration back = parseCalibration(bytes);
    EXPECT_EQ(back.status, TchStatus::Ok);
    EXPECT_EQ(back.points, FourPoints);
    EXPECT_EQ(serializeCalibration({}), std::string("\0\0\0\0", 4));
}

// Builds file bytes with any count and any number of records.
std::string fileWith(int32_t count, std::size_t records, double latitude = 55.0)
{
    std::string bytes;
    records::ByteWriter out(bytes);
    // The count is written as given, however many records follow, so files whose count disagrees
    // with their records can be built.
    out.i32(count);
    for (std::size_t i = 0; i < records; ++i) {
        out.i32(static_cast<int32_t>(i));
        out.i32(7);
        out.f64(latitude);
        out.f64(37.0);
        out.u8(0xAB); // the last byte is not read
    }
    return bytes;
}

// Under 4 bytes is TooShort, and a count outside 0 to 6 is BadCount. Fewer complete records than
// the count is Truncated, even when only the unread last byte is missing: two records cut to 4 +
// 25 + 24 bytes. A non-finite latitude is BadValue. Every failure gives no points, and records
// past the count are ignored.
TEST(CalibrationFile, DamagedOrHostileBytesGiveNoPoints)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        const char* name;
        std::string bytes;
        TchStatus status;
        std::size_t points;
    } cases[] = {
        {"empty", "", TchStatus::TooShort, 0},
        {"three bytes", std::string("\x02\0\0", 3), TchStatus::TooShort, 0},
        {"no points", fileWith(0, 0), TchStatus::Ok, 0},
        {"six points", fileWith(6, 6), TchStatus::Ok, 6},
        {"trailing bytes ignored", fileWith(2, 3), TchStatus::Ok, 2},
        {"negative count", fileWith(-1, 6), TchStatus::BadCount, 0},
        {"seven points", fileWith(7, 7), TchStatus::BadCount, 0},
        {"huge count", fileWith(std::numeric_limits<int32_t>::max(), 1), TchStatus::BadCount, 0},
        {"most negative count", fileWith(std::numeric_limits<int32_t>::min(), 1), TchStatus::BadCount, 0},
        {"count above records", fileWith(3, 2), TchStatus::Truncated, 0},
        {"last record cut", fileWith(2, 2).substr(0, 4 + 25 + 24), TchStatus::Truncated, 0},
        {"not a number", fileWith(2, 2, nan), TchStatus::BadValue, 0},
        {"infinite", fileWith(1, 1, std::numeric_limits<double>::infinity()), TchStatus::BadValue, 0},
    };
    for (const auto& c : cases) {
        const ParsedCalibration parsed = parseCalibration(c.bytes);
        EXPECT_EQ(parsed.status, c.status) << c.name;
        EXPECT_EQ(parsed.points.size(), c.points) << c.name;
    }
}

TEST(CalibrationFile, WrittenAtomicallyAndReadBack)
{
    TempFolder folder;
    const std::string path = folder.file("plan.tch");
    // Four records make 104 bytes. Rewriting with one record gives 29 bytes, and the folder then
    // holds a single entry.
    ASSERT_EQ(writeCalibrationFile(path, FourPoints), TchStatus::Ok);
    EXPECT_EQ(fs::file_size(path), 4u + 25u * 4u);

    // Rewriting with fewer points leaves exactly the new file and no temporary beside it.
    ASSERT_EQ(writeCalibrationFile(path, {FourPoints[0]}), TchStatus::Ok);
    EXPECT_EQ(fs::file_size(path), 4u + 25u);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
    const ParsedCalibration back = readCalibrationFile(path);
    EXPECT_EQ(back.status, TchStatus::Ok);
    EXPECT_EQ(back.points, std::vector<CalibrationRecord>{FourPoints[0]});
}

TEST(CalibrationFile, AFailedWriteLeavesTheOldFile)
{
    TempFolder folder;
    // A missing parent folder makes the write fail.
    EXPECT_EQ(writeCalibrationFile(folder.file("missing/plan.tch"), FourPoints), TchStatus::WriteFailed);

    const std::string path = folder.file("plan.tch");
    ASSERT_EQ(writeCalibrationFile(path, FourPoints), TchStatus::Ok);
    const std::string before = readAll(path);
    std::vector<CalibrationRecord> seven(7, FourPoints[0]);
    // Seven records are more than the six a file may hold, so the write fails and the old bytes
    // stay.
    EXPECT_EQ(writeCalibrationFile(path, seven), TchStatus::WriteFailed);   // never cut silently
    EXPECT_EQ(readAll(path), before);

    // The file itself stays writable here but its folder does not. The write still fails and the
    // old bytes survive, so the new content goes through a new entry in the folder rather than
    // into the old file. Permissions are restored before reading back and before TempFolder
    // removes the folder.
    if (::geteuid() != 0) { // root writes anywhere; the check means nothing then
        fs::permissions(folder.path(), fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_EQ(writeCalibrationFile(path, {FourPoints[0]}), TchStatus::WriteFailed);
        fs::permissions(folder.path(), fs::perms::owner_all);
        EXPECT_EQ(readAll(path), before);
    }
}

TEST(CalibrationFile, ReadingWhatIsNotACalibration)
{
    TempFolder folder;
    // A missing file gives Missing, while a folder and the FIFO below give Unreadable.
    EXPECT_EQ(readCalibrationFile(folder.file("none.tch")).status, TchStatus::Missing);
    fs::create_directory(folder.file("folder.tch"));
    EXPECT_EQ(readCalibrationFile(folder.file("folder.tch")).status, TchStatus::Unreadable);
    // A pipe with no writer must not stall the view.
    ASSERT_EQ(::mkfifo(folder.file("pipe.tch").c_str(), 0600), 0);
    EXPECT_EQ(readCalibrationFile(folder.file("pipe.tch")).status, TchStatus::Unreadable);

    // A large file with a valid head is read from its head only.
    std::string big = fileWith(2, 2);
    // 8u << 20 is 8,388,608 bytes: a valid head of count 2 and two records, then filler. It still
    // parses as Ok with two points.
    big.resize(8u << 20, 'x');
    writeBytes(folder.file("big.tch"), big);
    const ParsedCalibration parsed = readCalibrationFile(folder.file("big.tch"));
    EXPECT_EQ(parsed.status, TchStatus::Ok);
    EXPECT_EQ(parsed.points.size(), 2u);
}

TEST(CalibrationFile, LoadingAMapReadsAndFitsItsCalibration)
{
    // loadFrameCalibration derives the .tch name from the map path, reads the file, stores the
    // points and fits them. Four points give a fit with four x coefficients, and the display flag
    // set beforehand is kept.
    TempFolder folder;
    ASSERT_EQ(writeCalibrationFile(folder.file("plan.tch"), FourPoints), TchStatus::Ok);

    MapFrame frame;
    frame.calibration.display = true;
    EXPECT_EQ(loadFrameCalibration(frame, folder.file("plan.bmp")), TchStatus::Ok);
    EXPECT_EQ(frame.calibration.points, FourPoints);
    ASSERT_TRUE(frame.calibration.fit);
    EXPECT_EQ(frame.calibration.fit->x.size(), 4u);
    EXPECT_TRUE(frame.calibration.display);

    // Two points: read, not fitted. A damaged file: no points, and the old fit is gone.
    ASSERT_EQ(writeCalibrationFile(folder.file("two.tch"), {FourPoints[0], FourPoints[1]}), TchStatus::Ok);
    EXPECT_EQ(loadFrameCalibration(frame, folder.file("two.gif")), TchStatus::Ok);
    EXPECT_EQ(frame.calibration.points.size(), 2u);
    EXPECT_FALSE(frame.calibration.fit);

    ASSERT_EQ(writeCalibrationFile(folder.file("plan.tch"), FourPoints), TchStatus::Ok);
    ASSERT_EQ(loadFrameCalibration(frame, folder.file("plan.bmp")), TchStatus::Ok);
    writeBytes(folder.file("bad.tch"), fileWith(1000000, 0));
    // fileWith(1000000, 0) has a count over six, so it gives BadCount, and the points read earlier
    // from plan.tch are cleared as well.
    EXPECT_EQ(loadFrameCalibration(frame, folder.file("bad.png")), TchStatus::BadCount);
    EXPECT_TRUE(frame.calibration.points.empty());
    EXPECT_FALSE(frame.calibration.fit);

    // With no file beside nothing.gif the result is Missing. A map path that already ends in .tch
    // gives NoName.
    EXPECT_EQ(loadFrameCalibration(frame, folder.file("nothing.gif")), TchStatus::Missing);
    EXPECT_EQ(loadFrameCalibration(frame, folder.file("map.tch")), TchStatus::NoName);
}

} // namespace
