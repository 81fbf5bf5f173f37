/*
 * Reads layer-file records into a shape table and writes shapes back as records. Reading walks the
 * bytes with a bounds-checked reader. For each record it checks that the header, both texts and
 * the points are present before trusting the count, then streams the points through a
 * ShapeBuilder, which commits one shape for each record that has points. Writing packs each
 * shape's coordinate columns into one or more records through appendLayerRecord.
 */
#include "map/core/layer_file.h"

#include "map/core/shape_builder.h"
#include "records/byteio.h"

#include <algorithm>
#include <utility>

namespace drawmap {

namespace {

LayerRecordHeader readHeader(records::ByteReader& in)
{
    LayerRecordHeader header;
    // Fields are read in file order; the caller has already checked that the 15 header bytes are
    // there.
    header.type = in.u8();
    header.count = in.u16();
    header.centreX = in.i32();
    header.centreY = in.i32();
    header.brushStyle = in.u8();
    header.penStyle = in.u8();
    header.reserved[0] = in.u8();
    header.reserved[1] = in.u8();
    return header;
}

bool skipText(records::ByteReader& in)
{
    // A failed read of the length byte shows in ok(), so a cut-off text makes the record damaged.
    const uint8_t length = in.u8();
    return in.ok() && in.skip(length);
}

} // namespace

LayerReadResult readLayerRecords(std::string_view bytes, ShapeTable& shapes)
{
    LayerReadResult result;
    records::ByteReader in(bytes);
    ShapeBuilder builder(shapes);
    // A single byte left over at the end is not a record (and not damage).
    while (in.pos() + 1 < in.size()) {
        const std::size_t recordStart = in.pos();
        if (!in.has(LayerRecordHeaderSize)) {
            result.damaged = true;
            result.stoppedAt = recordStart;
            return result;
        }
        const LayerRecordHeader header = readHeader(in);
        // Computed in size_t, so the largest count, 65535, asks for 524280 bytes without overflow;
        // all points are checked to be present before the builder sees any.
        const std::size_t pointBytes = std::size_t{header.count} * LayerPointSize;
        if (!skipText(in) || !skipText(in) || !in.has(pointBytes)) {
            result.damaged = true;
            result.stoppedAt = recordStart;
            return result;
        }
        builder.begin();
        for (uint16_t i = 0; i < header.count; ++i) {
            const int32_t x = in.i32();
            const int32_t y = in.i32();
            // When the builder refuses a point, the half-built shape is discarded; shapes
            // committed from earlier records stay in the table.
            if (!builder.addPoint(x, y)) {
                builder.discard();
                result.damaged = true;
                result.stoppedAt = recordStart;
                return result;
            }
        }
        ++result.records;
        if (header.count > 0) {
            ShapeStyle style;
            style.type = static_cast<ShapeType>(header.type & LayerTypeMask);
            style.origin = ShapeOrigin::LayerFile;
            style.penStyle = header.penStyle;
            style.brushStyle = header.brushStyle;
            style.centreX = header.centreX;
            style.centreY = header.centreY;
            builder.commit(style);
            ++result.shapes;
            result.points += header.count;
        }
    }
    // On a clean end this is the size, or one less when a single trailing byte was left.
    result.stoppedAt = in.pos();
    return result;
}

LayerReadResult appendLayerFile(VectorMap& map, std::string bytes)
{
    VectorLayer layer;
    // The layer's shapes are those appended after the table's current end, counted by
    // result.shapes. A damaged file still gets a layer, holding the shapes read before the damage.
    layer.firstShape = map.shapes.shapeCount();
    const LayerReadResult result = readLayerRecords(bytes, map.shapes);
    layer.shapeCount = result.shapes;
    // The bytes move into the layer only after reading, because the reader views them in place.
    layer.raw = std::move(bytes);
    map.layers.push_back(std::move(layer));
    return result;
}

bool appendLayerRecord(std::string& out, const LayerRecordHeader& header, std::span<const int32_t> xs,
                       std::span<const int32_t> ys, std::string_view firstText, std::string_view secondText)
{
    if (xs.size() != ys.size() || xs.size() > MaxLayerRecordPoints)
        return false;
    records::ByteWriter w(out);
    w.u8(header.type);
    w.u16(static_cast<uint16_t>(xs.size()));
    w.i32(header.centreX);
    w.i32(header.centreY);
    w.u8(header.brushStyle);
    w.u8(header.penStyle);
    w.u8(header.reserved[0]);
    w.u8(header.reserved[1]);
    w.countedText(firstText);
    w.countedText(secondText);
    for (std::size_t i = 0; i < xs.size(); ++i) {
        w.i32(xs[i]);
        w.i32(ys[i]);
    }
    return true;
}

std::string packLayerRecords(const ShapeTable& shapes, std::size_t firstShape, std::size_t count)
{
    std::string out;
    // The range is clipped to the table, so an over-long count or a start past the end writes
    // fewer records or none.
    const std::size_t last = std::min(shapes.shapeCount(), firstShape + count);
    for (std::size_t shape = firstShape; shape < last; ++shape) {
        LayerRecordHeader header;
        header.type = static_cast<uint8_t>(shapes.type[shape]);
        header.centreX = shapes.centreX[shape];
        header.centreY = shapes.centreY[shape];
        header.brushStyle = shapes.brushStyle[shape];
        header.penStyle = shapes.penStyle[shape];
        // The shape's points are taken as views into the table's X and Y columns.
        const std::span<const int32_t> xs(shapes.xs.data() + shapes.begin(shape), shapes.end(shape) - shapes.begin(shape));
        const std::span<const int32_t> ys(shapes.ys.data() + shapes.begin(shape), xs.size());
        // A polyline's next piece starts at the point where the last one ended, so it stays joined.
        const std::size_t overlap = shapes.type[shape] == ShapeType::Polyline ? 1 : 0;
        std::size_t at = 0;
        // The do-while writes at least one record, so a shape with no points becomes a record of
        // count 0.
        do {
            const std::size_t n = std::min(MaxLayerRecordPoints, xs.size() - at);
            appendLayerRecord(out, header, xs.subspan(at, n), ys.subspan(at, n));
            at += n;
            if (at < xs.size())
                at -= overlap;
        } while (at < xs.size());
    }
    return out;
}

} // namespace drawmap
