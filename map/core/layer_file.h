#pragma once
// The layer file (".vsn"): the view's own record format for vector maps, little-endian.
//
// Records follow each other up to the end of the file:
//   offset 0   type         byte    low four bits: 1 filled polygon, 2 polyline
//          1   count        uint16  number of points N
//          3   centre X     int32   kept, not used for drawing
//          7   centre Y     int32
//         11   brush style  byte    style code (style_colors.h)
//         12   pen style    byte
//         13   —            2 bytes kept as read
//         15   first text   length byte + characters (skipped)
//          …   second text  length byte + characters (skipped)
//          …   points       N x (int32 X, int32 Y)
//
// Reading stops at the first record that does not fit in what remains of the file; the records
// before it are kept. Nothing is allocated from a count before the bytes it announces are known
// to be there, so a damaged or hostile file costs no more memory than its own size.

#include "map/core/vector_map.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace drawmap {

inline constexpr std::size_t LayerRecordHeaderSize = 15;
inline constexpr std::size_t LayerPointSize = 8;
inline constexpr std::size_t MaxLayerRecordPoints = 0xFFFF;   // the count is 16 bits
inline constexpr uint8_t LayerTypeMask = 0x0F;

struct LayerReadResult
{
    std::size_t records = 0;   // records read whole (with or without points)
    std::size_t shapes = 0;    // shapes added: the records that hold at least one point
    std::size_t points = 0;
    std::size_t stoppedAt = 0; // byte position where reading ended
    bool damaged = false;      // a record was cut short; it and whatever followed it were dropped
};

// Reads the records of `bytes` and appends them to `shapes` with origin LayerFile, keeping each
// record's type (low four bits), styles and centre. A record without points adds no shape.
// Types other than 1 and 2 are kept as read; they count for the extent but are not drawn.
LayerReadResult readLayerRecords(std::string_view bytes, ShapeTable& shapes);

// Appends a layer holding `bytes` to `map` and its records to the map's shape table. The index is
// not touched (vector_index.h recomputes it over all the frame's shapes).
LayerReadResult appendLayerFile(VectorMap& map, std::string bytes);

// Writes one record; header.count is taken from the points. False (nothing written) when the
// coordinate columns differ in length or hold more than MaxLayerRecordPoints points.
bool appendLayerRecord(std::string& out, const LayerRecordHeader& header, std::span<const int32_t> xs,
                       std::span<const int32_t> ys, std::string_view firstText = {},
                       std::string_view secondText = {});

// Packs shapes [firstShape, firstShape + count) of `shapes` as records with two empty texts.
// A shape of more points than one record holds is written as consecutive records of at most
// MaxLayerRecordPoints points (a polyline's pieces share their joining point).
std::string packLayerRecords(const ShapeTable& shapes, std::size_t firstShape, std::size_t count);

} // namespace drawmap
