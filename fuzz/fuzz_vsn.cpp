// Layer files on arbitrary bytes: reading stops at damage with what came before kept, never
// allocates from a count, and what was read packs and reads back the same; the index over it
// places every point.

#include "map/core/layer_file.h"
#include "map/core/vector_index.h"
#include "records/byteio.h"
#include "vector_map_checks.h"

#include <cstdint>
#include <string>
#include <string_view>

using fuzzchecks::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace drawmap;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    VectorMap map;
    const LayerReadResult r = appendLayerFile(map, bytes);
    check(map.layers.size() == 1 && map.layers[0].raw == bytes);
    check(r.shapes == map.shapes.shapeCount() && r.points == map.shapes.pointCount());
    check(r.records >= r.shapes);
    check(r.stoppedAt <= size);
    // Points cost at most what the file holds.
    check(map.shapes.pointCount() * LayerPointSize <= size);
    if (!r.damaged)
        check(r.stoppedAt + 1 >= size);
    fuzzchecks::checkTable(map.shapes);

    // What was read packs into records that read back the same.
    const std::string packed = packLayerRecords(map.shapes, 0, map.shapes.shapeCount());
    ShapeTable back;
    const LayerReadResult again = readLayerRecords(packed, back);
    check(!again.damaged && again.shapes == r.shapes && again.points == r.points);
    check(back.xs == map.shapes.xs && back.ys == map.shapes.ys && back.firstPoint == map.shapes.firstPoint);
    check(back.type == map.shapes.type && back.penStyle == map.shapes.penStyle &&
          back.brushStyle == map.shapes.brushStyle && back.centreX == map.shapes.centreX);

    computeVectorIndex(map);
    fuzzchecks::checkIndex(map);

    // A window taken from the input's last bytes: its mask is well formed and its cells lie in
    // what a whole-extent window sees.
    if (size >= 16 && map.index.extent.valid()) {
        records::ByteReader in(std::string_view(bytes).substr(size - 16));
        const int32_t x0 = in.i32(), x1 = in.i32(), y0 = in.i32(), y1 = in.i32();
        const CellMask window = visibleCells(map.index, x0, x1, y0, y1);
        const CellMask all = visibleCells(map.index, INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX);
        check(all.count() <= IndexCellCount);
        for (std::size_t w = 0; w < window.words.size(); ++w)
            check((window.words[w] & ~all.words[w]) == 0);
    }
    return 0;
}
