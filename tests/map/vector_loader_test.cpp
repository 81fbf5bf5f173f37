/*
 * Runs loadVectorFile on real files written into a scratch folder for each test: layer-format
 * bytes built with appendLayerRecord, and MIF text. SetUp makes a folder named from the process id
 * and the test name, write() puts bytes there and returns the path, and TearDown deletes the
 * folder. Each test then checks the LoadResult counts, warning and error against the MapFrame the
 * loader filled: its kind, its layers, its extent and the index cells and largest zoom of each
 * shape.
 */
#include "map/core/layer_file.h"
#include "map/core/vector_loader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace drawmap;
namespace fs = std::filesystem;

class VectorLoader : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("vector_loader_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Deleting first clears anything left from an earlier run with the same process id and
        // test name.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::string write(const std::string& name, const std::string& bytes)
    {
        const fs::path path = m_dir / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

    // Builds the bytes of one layer record with fixed type, pen and brush values; xs and ys pair
    // up by index into points.
    static std::string layerBytes(const std::vector<int32_t>& xs, const std::vector<int32_t>& ys)
    {
        std::string out;
        LayerRecordHeader header;
        header.type = 1;
        header.penStyle = 4;
        header.brushStyle = 5;
        appendLayerRecord(out, header, xs, ys);
        return out;
    }

    fs::path m_dir;
};

TEST_F(VectorLoader, ALayerFileLoadedAloneIsIndexedAndDrawable)
{
    MapFrame frame;
    const std::string path = write("roads.vsn", layerBytes({0, 4000, 4000}, {0, 0, 3000}));
    const LoadResult r = loadVectorFile(frame, path, MapFileType::Layer, false, 1);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.warning.empty());
    EXPECT_EQ(r.shapes, 1u);
    EXPECT_EQ(r.points, 3u);
    EXPECT_EQ(frame.kind, FrameKind::Vector);
    EXPECT_EQ(frame.extent().maxX, 4000);
    EXPECT_EQ(frame.extent().maxY, 3000);
    EXPECT_FALSE(frame.vector.shapes.cells[0].empty());
    EXPECT_GT(frame.vector.shapes.largestZoom[0], 0);
}

TEST_F(VectorLoader, ADamagedLayerFileKeepsTheRecordsBeforeTheDamage)
{
    MapFrame frame;
    std::string bytes = layerBytes({0, 10, 10}, {0, 0, 10}) + layerBytes({20, 30}, {20, 30});
    // Cutting three bytes off the end damages only the second record, so the first is kept: one
    // shape, a "damaged" warning, and an extent that ends at 10.
    bytes.resize(bytes.size() - 3);
    const LoadResult r = loadVectorFile(frame, write("cut.vsn", bytes), MapFileType::Layer, false, 1);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.shapes, 1u);
    EXPECT_NE(r.warning.find("damaged"), std::string::npos) << r.warning;
    ASSERT_TRUE(r.layer.has_value());
    EXPECT_TRUE(r.layer->damaged);
    EXPECT_EQ(frame.kind, FrameKind::Vector);
    EXPECT_EQ(frame.extent().maxX, 10);
}

TEST_F(VectorLoader, AMissingOrUnreadableFileLeavesTheFrameAsItWas)
{
    fs::create_directories(m_dir / "folder.mif");
    struct Case
    {
        std::string path;
        MapFileType type;
        const char* reason;
    };
    // Each case fails before the frame is touched, so the kind stays None and no layer is added.
    const std::vector<Case> cases = {
        {(m_dir / "absent.vsn").string(), MapFileType::Layer, "not found"},
        {(m_dir / "absent.mif").string(), MapFileType::Mif, "not found"},
        {(m_dir / "folder.mif").string(), MapFileType::Mif, "not a regular file"},
        {write("picture.gif", "GIF89a"), MapFileType::Gif, "not a vector"},
    };
    for (const Case& c : cases) {
        MapFrame frame;
        const LoadResult r = loadVectorFile(frame, c.path, c.type, true, 1);
        EXPECT_FALSE(r.ok) << c.path;
        EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.error;
        EXPECT_EQ(frame.kind, FrameKind::None) << c.path;
        EXPECT_TRUE(frame.vector.layers.empty()) << c.path;
    }
}

TEST_F(VectorLoader, AnEmptyLayerFileStillMakesAVectorFrame)
{
    MapFrame frame;
    // An empty file still loads and adds one layer, but with no points the extent stays invalid.
    const LoadResult r = loadVectorFile(frame, write("empty.vsn", ""), MapFileType::Layer, false, 1);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(frame.kind, FrameKind::Vector);
    EXPECT_EQ(frame.vector.layers.size(), 1u);
    EXPECT_FALSE(frame.extent().valid());
}

TEST_F(VectorLoader, FilesAccumulateAndTheIndexCoversThemAll)
{
    MapFrame frame;
    ASSERT_TRUE(loadVectorFile(frame, write("a.vsn", layerBytes({0, 100}, {0, 100})), MapFileType::Layer, false, 1).ok);
    // The MIF adds a three-point Region and a two-point Pline: two shapes and five points for this
    // load, while the extent also keeps the layer file's minimum of 0.
    const LoadResult r = loadVectorFile(frame, write("b.mif", "Region 1\n3\n0.002 0.001\n0.003 0.001\n0.003 0.002\n"
                                                              "Pline 2\n1.5 1\n1 1.5\n"),
                                        MapFileType::Mif, true, 7);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_TRUE(r.mif.has_value());
    EXPECT_EQ(r.mif->polygons, 1u);
    EXPECT_EQ(r.mif->polylines, 1u);
    EXPECT_EQ(r.shapes, 2u);
    EXPECT_EQ(r.points, 5u);
    EXPECT_EQ(frame.kind, FrameKind::Vector);
    EXPECT_EQ(frame.vector.layers.size(), 2u);
    EXPECT_EQ(frame.extent().minX, 0);
    EXPECT_EQ(frame.extent().maxX, 1500000);   // micro-degrees, whatever scale was given
    EXPECT_EQ(frame.vector.shapes.origin[1], ShapeOrigin::Mif);
    EXPECT_EQ(frame.vector.shapes.origin[0], ShapeOrigin::LayerFile);
    for (std::size_t s = 0; s < frame.vector.shapes.shapeCount(); ++s)
        EXPECT_FALSE(frame.vector.shapes.cells[s].empty()) << s;
}

TEST_F(VectorLoader, MifProblemsAreReportedWithTheirLine)
{
    MapFrame frame;
    // A three-point Pline from which the loader skips one point, then a Pline announcing 9 points
    // that ends after one; one shape survives, and the warning counts both problems and names a
    // line.
    const LoadResult r = loadVectorFile(frame, write("w.mif", "Pline 3\n1 1\n5000 1\n2 2\nPline 9\n1 1\n"),
                                        MapFileType::Mif, true, 1);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.shapes, 1u);
    EXPECT_NE(r.warning.find("1 point(s) skipped"), std::string::npos) << r.warning;
    EXPECT_NE(r.warning.find("1 section(s) ended"), std::string::npos) << r.warning;
    EXPECT_NE(r.warning.find("line 3"), std::string::npos) << r.warning;
}

TEST_F(VectorLoader, ReadingIsBoundedBeforeAnythingIsRead)
{
    // A 100-byte file is refused at a limit of 99 and read whole at 100, so the limit itself is
    // allowed.
    const std::string path = write("big.vsn", std::string(100, 'x'));
    std::string error;
    EXPECT_FALSE(readFileBounded(path, 99, error).has_value());
    EXPECT_NE(error.find("too large"), std::string::npos) << error;
    error.clear();
    const auto bytes = readFileBounded(path, 100, error);
    ASSERT_TRUE(bytes.has_value()) << error;
    EXPECT_EQ(bytes->size(), 100u);
}

} // namespace
