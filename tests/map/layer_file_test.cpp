/*
 * Checks that layer records written by appendLayerRecord are read back by readLayerRecords into a
 * ShapeTable, and that packLayerRecords turns a table back into record bytes. A ShapeTable keeps
 * one entry per shape in each of its columns, and its points in xs and ys, with firstPoint giving
 * each shape's start and one extra end entry. The tests cover the byte layout, files cut at any
 * byte, counts larger than the file, records without points, layers appended to a VectorMap, and
 * shapes too long for one record.
 */
#include "map/core/layer_file.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace drawmap;

// One record as the tests write it. The table keeps only the low four bits of type, and packing
// back writes both texts empty.
struct Record
{
    uint8_t type = 1;
    std::vector<int32_t> xs;
    std::vector<int32_t> ys;
    uint8_t pen = 0;
    uint8_t brush = 0;
    int32_t centreX = 0;
    int32_t centreY = 0;
    std::string firstText;
    std::string secondText;
};

Record line(uint8_t type, std::vector<int32_t> xs, std::vector<int32_t> ys)
{
    Record r;
    r.type = type;
    r.xs = std::move(xs);
    r.ys = std::move(ys);
    return r;
}

// When ends is given, it receives the byte offset just past each record, so the tests can cut or
// patch at record boundaries.
std::string pack(const std::vector<Record>& records, std::vector<std::size_t>* ends = nullptr)
{
    std::string out;
    for (const Record& r : records) {
        LayerRecordHeader header;
        header.type = r.type;
        header.penStyle = r.pen;
        header.brushStyle = r.brush;
        header.centreX = r.centreX;
        header.centreY = r.centreY;
        EXPECT_TRUE(appendLayerRecord(out, header, r.xs, r.ys, r.firstText, r.secondText));
        if (ends)
            ends->push_back(out.size());
    }
    return out;
}

// Copies one shape's slice of the point columns, from begin(shape) up to end(shape).
std::vector<int32_t> shapeXs(const ShapeTable& t, std::size_t shape)
{
    return {t.xs.begin() + t.begin(shape), t.xs.begin() + t.end(shape)};
}
std::vector<int32_t> shapeYs(const ShapeTable& t, std::size_t shape)
{
    return {t.ys.begin() + t.begin(shape), t.ys.begin() + t.end(shape)};
}

// Two records with 4 and 3 points. Type 0x32 tests the four-bit mask, which gives 2, and the
// second record's points include both int32 extremes.
const std::vector<Record> twoRecords = {
    {1, {10, 20, 20, 10}, {5, 5, 15, 15}, 4, 5, 15, 10, "Lake", "\xCE\xE7\xE5\xF0\xEE"},
    {0x32, {-7, 100000, 2147483647}, {-8, 0, -2147483647 - 1}, 14, 255, -1, 2, "", "road"},
};

TEST(LayerFile, RecordsReadBackWithTypeStylesCentreAndPoints)
{
    const std::string bytes = pack(twoRecords);
    ShapeTable table;
    const LayerReadResult r = readLayerRecords(bytes, table);
    EXPECT_FALSE(r.damaged);
    EXPECT_EQ(r.records, 2u);
    EXPECT_EQ(r.shapes, 2u);
    // 4 + 3 points, and reading ends at the last byte.
    EXPECT_EQ(r.points, 7u);
    EXPECT_EQ(r.stoppedAt, bytes.size());
    ASSERT_EQ(table.shapeCount(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const Record& want = twoRecords[i];
        EXPECT_EQ(static_cast<uint8_t>(table.type[i]), want.type & 0x0F);
        EXPECT_EQ(table.origin[i], ShapeOrigin::LayerFile);
        EXPECT_EQ(table.penStyle[i], want.pen);
        EXPECT_EQ(table.brushStyle[i], want.brush);
        EXPECT_EQ(table.centreX[i], want.centreX);
        EXPECT_EQ(table.centreY[i], want.centreY);
        EXPECT_EQ(shapeXs(table, i), want.xs);
        EXPECT_EQ(shapeYs(table, i), want.ys);
    }
    EXPECT_EQ(table.type[1], ShapeType::Polyline);
    // cells and largestZoom also get one entry per shape.
    EXPECT_EQ(table.cells.size(), 2u);
    EXPECT_EQ(table.largestZoom.size(), 2u);
}

TEST(LayerFile, TheHeaderIsLittleEndianAtItsOffsets)
{
    const std::string bytes = pack({{2, {0x01020304}, {0x05060708}, 0x0E, 0x0B, 0x11223344, -2, "ab", ""}});
    // The header is laid out as type, a two-byte point count, centreX, centreY (−2 as FE FF FF
    // FF), the brush style, then the pen style, and two zero bytes. Each text follows with a
    // one-byte length, then the point's x and y.
    const std::string want = std::string("\x02\x01\x00", 3) + "\x44\x33\x22\x11" + "\xFE\xFF\xFF\xFF" + "\x0B\x0E" +
                             std::string("\x00\x00", 2) + "\x02" "ab" + std::string("\x00", 1) + "\x04\x03\x02\x01" +
                             "\x08\x07\x06\x05";
    EXPECT_EQ(bytes, want);
}

// Every cut of a two-record file keeps exactly the records that lie whole before the cut.
TEST(LayerFile, ACutFileKeepsTheRecordsBeforeTheDamage)
{
    std::vector<std::size_t> ends;
    const std::string bytes = pack(twoRecords, &ends);
    for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
        ShapeTable table;
        const LayerReadResult r = readLayerRecords(std::string_view(bytes).substr(0, cut), table);
        // Records wholly before the cut are kept. Trace: a cut between ends[0] and ends[1] keeps
        // one record with 4 points.
        const std::size_t whole = cut >= ends[1] ? 2 : cut >= ends[0] ? 1 : 0;
        const std::size_t boundary = whole == 0 ? 0 : ends[whole - 1];
        SCOPED_TRACE("cut at " + std::to_string(cut));
        EXPECT_EQ(r.records, whole);
        EXPECT_EQ(table.shapeCount(), whole);
        EXPECT_EQ(table.pointCount(), whole == 0 ? 0u : whole == 1 ? 4u : 7u);
        // firstPoint holds one start per shape plus the closing end.
        EXPECT_EQ(table.firstPoint.size(), whole + 1);
        // One byte left over after a record is not a record and not damage.
        EXPECT_EQ(r.damaged, cut > boundary + 1);
    }
}

TEST(LayerFile, ACountLargerThanTheFileAllocatesNothing)
{
    // A header announcing 65535 points followed by three.
    std::string bytes = pack({line(1, {1, 2, 3}, {4, 5, 6})});
    // The point count at offsets 1 and 2 becomes 0xFFFF, read little-endian.
    bytes[1] = '\xFF';
    bytes[2] = '\xFF';
    ShapeTable table;
    const LayerReadResult r = readLayerRecords(bytes, table);
    EXPECT_TRUE(r.damaged);
    // Reading stops at the damaged record's start, and the capacities show that nothing was
    // reserved from the announced count.
    EXPECT_EQ(r.stoppedAt, 0u);
    EXPECT_EQ(table.shapeCount(), 0u);
    EXPECT_EQ(table.xs.capacity(), 0u);
    EXPECT_EQ(table.ys.capacity(), 0u);
}

TEST(LayerFile, ATextLongerThanTheFileEndsTheReading)
{
    std::string bytes = pack(twoRecords);
    std::vector<std::size_t> ends;
    // Packing the same records again yields the same offsets.
    pack(twoRecords, &ends);
    bytes[ends[0] + LayerRecordHeaderSize] = '\xFF';   // second record's first text: 255 bytes
    ShapeTable table;
    const LayerReadResult r = readLayerRecords(bytes, table);
    EXPECT_TRUE(r.damaged);
    // The first record survives whole.
    EXPECT_EQ(r.stoppedAt, ends[0]);
    EXPECT_EQ(table.shapeCount(), 1u);
}

TEST(LayerFile, ARecordWithoutPointsIsReadPastAndAddsNoShape)
{
    // Both records count as read, but the one with no points, whose texts are skipped, makes no
    // shape.
    const std::string bytes = pack({{1, {}, {}, 3, 3, 0, 0, "empty", ""}, line(2, {1, 9}, {1, 9})});
    ShapeTable table;
    const LayerReadResult r = readLayerRecords(bytes, table);
    EXPECT_FALSE(r.damaged);
    EXPECT_EQ(r.records, 2u);
    ASSERT_EQ(table.shapeCount(), 1u);
    EXPECT_EQ(table.type[0], ShapeType::Polyline);
    EXPECT_EQ(shapeXs(table, 0), (std::vector<int32_t>{1, 9}));
}

TEST(LayerFile, LayersAreAppendedWithTheirBytesAndShapeRange)
{
    VectorMap map;
    const std::string first = pack(twoRecords);
    const std::string second = pack({line(2, {1, 2}, {3, 4})});
    appendLayerFile(map, first);
    const LayerReadResult r = appendLayerFile(map, second);
    EXPECT_EQ(r.shapes, 1u);
    ASSERT_EQ(map.layers.size(), 2u);
    EXPECT_EQ(map.layers[0].raw, first);
    // Each layer keeps its own bytes and the range of its shapes in map.shapes, so the second
    // starts at shape 2.
    EXPECT_EQ(map.layers[0].firstShape, 0u);
    EXPECT_EQ(map.layers[0].shapeCount, 2u);
    EXPECT_EQ(map.layers[1].raw, second);
    EXPECT_EQ(map.layers[1].firstShape, 2u);
    EXPECT_EQ(map.layers[1].shapeCount, 1u);
    EXPECT_EQ(map.shapes.shapeCount(), 3u);
    EXPECT_EQ(shapeYs(map.shapes, 2), (std::vector<int32_t>{3, 4}));
}

TEST(LayerFile, PackingWritesWhatReadingGaveAndSplitsOverlongShapes)
{
    ShapeTable table;
    readLayerRecords(pack(twoRecords), table);
    // Packing keeps styles, centre and points, writes type 2 for the 0x32 record, and writes no
    // texts.
    EXPECT_EQ(packLayerRecords(table, 0, 2), pack({
        {1, {10, 20, 20, 10}, {5, 5, 15, 15}, 4, 5, 15, 10, "", ""},
        {2, {-7, 100000, 2147483647}, {-8, 0, -2147483647 - 1}, 14, 255, -1, 2, "", ""},
    }));

    // A polyline of 65,537 points becomes a record of 65,535 and one of 3 that starts where the
    // first ended.
    ShapeTable longLine;
    Record polyline = line(2, {}, {});
    for (int32_t i = 0; i < 65537; ++i) {
        polyline.xs.push_back(i);
        polyline.ys.push_back(-i);
    }
    std::string tooLong;
    // More than 65,535 points is refused, and the output string is left untouched.
    EXPECT_FALSE(appendLayerRecord(tooLong, LayerRecordHeader{}, polyline.xs, polyline.ys));
    EXPECT_TRUE(tooLong.empty());
    longLine.xs = polyline.xs;
    longLine.ys = polyline.ys;
    // A single shape over all 65,537 points. Every column is given its one entry by hand.
    longLine.firstPoint = {0, 65537};
    longLine.type = {ShapeType::Polyline};
    longLine.origin = {ShapeOrigin::Mif};
    longLine.penStyle = longLine.brushStyle = {0};
    longLine.centreX = longLine.centreY = {0};
    longLine.cells.resize(1);
    longLine.largestZoom = {0};
    ShapeTable back;
    const LayerReadResult r = readLayerRecords(packLayerRecords(longLine, 0, 1), back);
    EXPECT_FALSE(r.damaged);
    ASSERT_EQ(back.shapeCount(), 2u);
    EXPECT_EQ(back.end(0) - back.begin(0), 65535u);
    EXPECT_EQ(back.end(1) - back.begin(1), 3u);
    // The second record repeats point 65,534, the first record's last, so the line stays joined:
    // 65,535 + 3 = 65,537 + 1.
    EXPECT_EQ(back.xs[back.begin(1)], 65534);
    EXPECT_EQ(back.xs.back(), 65536);
}

} // namespace
