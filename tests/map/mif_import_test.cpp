/*
 * Feeds MapInfo MIF text to importMif and checks what lands in a VectorMap. Each Region polygon
 * and each Pline becomes a shape whose coordinates are the file's numbers times a scale, truncated
 * toward zero to int32. Each import adds one layer that holds its shapes packed as layer records.
 * Damaged objects are counted rather than fatal: whole sections are kept, the first line with a
 * problem is reported, and declared counts never size a buffer. A non-positive or non-finite scale
 * is refused before anything is added.
 */
#include "map/core/layer_file.h"
#include "map/core/mif_import.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace drawmap;
using Points = std::vector<std::pair<int32_t, int32_t>>;

// Collects one shape's points from the table's shared xs and ys arrays, over the index range
// begin(shape) to end(shape).
Points shapePoints(const ShapeTable& t, std::size_t shape)
{
    Points out;
    for (uint32_t i = t.begin(shape); i < t.end(shape); ++i)
        out.emplace_back(t.xs[i], t.ys[i]);
    return out;
}

// A header as MIF files begin. Only the region after it shows up in the counts of the first test.
constexpr const char* header =
    "Version 300\n"
    "Charset \"WindowsCyrillic\"\n"
    "Delimiter \",\"\n"
    "CoordSys Earth Projection 1, 104\n"
    "Columns 1\n"
    "  Region_name Char(20)\n"
    "Data\n"
    "\n";

TEST(MifImport, ARegionPointAtMicroDegreesAndItsCentre)
{
    VectorMap map;
    const std::string text = std::string(header) +
                             "Region  2\n"
                             "  3\n"
                             "37.5 55.75\n"
                             "37.6 55.75\n"
                             "37.5 55.8\n"
                             "  1\n"
                             "37,617635 55,755814\n"
                             "    Pen (1,2,0)\n"
                             "    Brush (2,16777215,16777215)\n"
                             "    Center 37.55 55.775\n";
    // mifScale(true, 1) is 1,000,000, so 37.5 becomes 37500000. The region's two polygons, of 3
    // and 1 points, give two shapes and 4 points, and both shapes take the region's Center.
    const MifImportResult r = importMif(text, mifScale(true, 1), map);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.regions, 1u);
    EXPECT_EQ(r.polygons, 2u);
    EXPECT_EQ(r.points, 4u);
    EXPECT_EQ(r.firstProblemLine, 0u);
    ASSERT_EQ(map.shapes.shapeCount(), 2u);
    EXPECT_EQ(shapePoints(map.shapes, 0), (Points{{37500000, 55750000}, {37600000, 55750000}, {37500000, 55800000}}));
    EXPECT_EQ(shapePoints(map.shapes, 1), (Points{{37617635, 55755814}}));   // decimal comma
    for (std::size_t s = 0; s < 2; ++s) {
        EXPECT_EQ(map.shapes.type[s], ShapeType::Polygon);
        EXPECT_EQ(map.shapes.origin[s], ShapeOrigin::Mif);
        EXPECT_EQ(map.shapes.centreX[s], 37550000);
        EXPECT_EQ(map.shapes.centreY[s], 55775000);
    }
}

TEST(MifImport, APolylineThenAMultiSectionPolylineThatIsSkipped)
{
    VectorMap map;
    // With scale 10, 1.5 gives 15 and -2.25 gives -22, from -22.5. The "Pline Multiple" object is
    // skipped and counted, its two sections become no shapes, and the Pline after it is still
    // read.
    const MifImportResult r = importMif("Pline 2\n"
                                        "1.5 -2.25\n"
                                        "3 4\n"
                                        "    Pen (1,2,0)\n"
                                        "Pline Multiple 2\n"
                                        "  2\n"
                                        "10 10\n"
                                        "20 20\n"
                                        "  2\n"
                                        "30 30\n"
                                        "40 40\n"
                                        "Pline 2\n"
                                        "5 6\n"
                                        "7 8\n",
                                        10, map);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.skippedMultiple, 1u);
    EXPECT_EQ(r.polylines, 2u);
    ASSERT_EQ(map.shapes.shapeCount(), 2u);
    EXPECT_EQ(map.shapes.type[0], ShapeType::Polyline);
    EXPECT_EQ(shapePoints(map.shapes, 0), (Points{{15, -22}, {30, 40}}));   // trunc toward zero
    EXPECT_EQ(shapePoints(map.shapes, 1), (Points{{50, 60}, {70, 80}}));
}

// A region or polyline without its optional style lines does not swallow the object after it.
TEST(MifImport, StyleLinesAreOptional)
{
    VectorMap map;
    // Keywords match in any letter case, CRLF line ends and tabs are accepted, and a region
    // without a Center line gets centre 0.
    const MifImportResult r = importMif("REGION 1\n"
                                        "2\n"
                                        "1 1\n"
                                        "2 2\n"
                                        "pline 2\r\n"
                                        "3 3\r\n"
                                        "\t4\t4 \r\n"
                                        "Region 1\n"
                                        "  1\n"
                                        "9 9\n"
                                        "Center 5 5\n",
                                        1, map);
    EXPECT_EQ(r.polygons, 2u);
    EXPECT_EQ(r.polylines, 1u);
    ASSERT_EQ(map.shapes.shapeCount(), 3u);
    EXPECT_EQ(shapePoints(map.shapes, 1), (Points{{3, 3}, {4, 4}}));
    EXPECT_EQ(map.shapes.centreX[0], 0);   // the first region had no Center line
    EXPECT_EQ(map.shapes.centreX[2], 5);
}

// One damaged input and what must come of it. problemLine is the 1-based line of the first
// problem, or 0 when there is none. When the file ends too early, it is the line just past the
// last one: "Pline 2000000000" with two point lines reports 4.
struct DamageCase
{
    const char* name;
    const char* text;
    Points firstShape;   // empty: no shape at all
    std::size_t shapes;
    std::size_t cutShort;
    std::size_t outOfRange;
    std::size_t problemLine;
};

class MifDamage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(MifDamage, KeepsWhatIsWholeAndCountsTheRest)
{
    const DamageCase& c = GetParam();
    VectorMap map;
    // The scale is 1,000,000 here, so a coordinate of 1 becomes 1000000.
    const MifImportResult r = importMif(c.text, 1000000, map);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(map.shapes.shapeCount(), c.shapes);
    if (!c.firstShape.empty()) {
        ASSERT_GE(map.shapes.shapeCount(), 1u);
        EXPECT_EQ(shapePoints(map.shapes, 0), c.firstShape);
    }
    EXPECT_EQ(r.sectionsCutShort, c.cutShort);
    EXPECT_EQ(r.pointsOutOfRange, c.outOfRange);
    EXPECT_EQ(r.firstProblemLine, c.problemLine);
    // Counts never size anything: the table holds only what was read.
    EXPECT_LT(map.shapes.xs.capacity(), 64u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MifDamage,
    ::testing::Values(
        DamageCase{"PolylineCountBeyondTheFile", "Pline 2000000000\n1 2\n3 4\n", {}, 0, 1, 0, 4},
        DamageCase{"RegionCountBeyondTheFile", "Region 99999\n1\n1 2\n", {{1000000, 2000000}}, 1, 1, 0, 4},
        DamageCase{"PointsInterruptedByAKeyword", "Region 2\n2\n1 1\n2 2\n3\n1 1\nPen (1,2,0)\nPline 1\n5 5\n",
                   {{1000000, 1000000}, {2000000, 2000000}}, 2, 1, 0, 7},
        DamageCase{"NotAPointLine", "Pline 2\n1 1\n1 1 1\nPline 1\n7 7\n", {{7000000, 7000000}}, 1, 1, 0, 3},
        DamageCase{"ValueBeyondInt32IsSkipped", "Pline 3\n1 1\n3000 1\n-2 -2\n", {{1000000, 1000000}, {-2000000, -2000000}},
                   1, 0, 1, 3},
        DamageCase{"NotANumber", "Pline 1\nnan inf\n", {}, 0, 1, 0, 2},
        DamageCase{"CountThatIsNoNumberIgnoresTheLine", "Pline many\n1 1\nRegion x\n", {}, 0, 0, 0, 0},
        DamageCase{"HugeCountDoesNotParse", "Pline 99999999999999999999\n1 1\n", {}, 0, 0, 0, 0},
        DamageCase{"NegativeCountReadsNothing", "Pline -5\n1 1\nPline 1\n2 2\n", {{2000000, 2000000}}, 1, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MifImport, TheNewLayerHoldsTheShapesPackedAsLayerRecords)
{
    VectorMap map;
    importMif("Pline 2\n1 2\n3 4\n", 1, map);   // an earlier layer
    // The second import makes layer 1. Its firstShape is 1, the index of its first shape in the
    // map-wide table after the earlier layer's one shape, and its raw bytes decode back to the
    // same types, centre and points.
    importMif("Region 1\n3\n0 0\n10 0\n0 10\nCenter 3 3\nPline 2\n1 1\n2 2\n", 1, map);
    ASSERT_EQ(map.layers.size(), 2u);
    const VectorLayer& layer = map.layers[1];
    EXPECT_EQ(layer.firstShape, 1u);
    EXPECT_EQ(layer.shapeCount, 2u);
    ShapeTable back;
    const LayerReadResult r = readLayerRecords(layer.raw, back);
    EXPECT_FALSE(r.damaged);
    ASSERT_EQ(back.shapeCount(), 2u);
    EXPECT_EQ(back.type[0], ShapeType::Polygon);
    EXPECT_EQ(back.type[1], ShapeType::Polyline);
    EXPECT_EQ(back.centreX[0], 3);
    EXPECT_EQ(shapePoints(back, 0), shapePoints(map.shapes, 1));
    EXPECT_EQ(shapePoints(back, 1), shapePoints(map.shapes, 2));
}

TEST(MifImport, ScaleComesFromTheMicroDegreeFlagAndMustBePositive)
{
    // With the flag set, the second argument is ignored and the scale is 1,000,000; without it,
    // the argument passes through.
    EXPECT_EQ(mifScale(true, 50), 1000000.0);
    EXPECT_EQ(mifScale(false, 50), 50.0);
    // Zero, negative, infinite and NaN scales make the import fail with an error text and leave
    // the map with no layer and no shape.
    for (double bad : {0.0, -1.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        VectorMap map;
        const MifImportResult r = importMif("Pline 1\n1 1\n", bad, map);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.error.empty());
        EXPECT_TRUE(map.layers.empty());
        EXPECT_EQ(map.shapes.shapeCount(), 0u);
    }
}

} // namespace
