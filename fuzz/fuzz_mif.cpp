// MIF import on arbitrary text: the shapes it appends, the layer it packs them into and the index
// computed over them must agree, whatever the text holds.

#include "map/core/layer_file.h"
#include "map/core/mif_import.h"
#include "map/core/vector_index.h"
#include "vector_map_checks.h"

#include <cstdint>
#include <string_view>

using fuzzchecks::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace drawmap;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    VectorMap map;
    // Two imports into one frame, in micro-degrees and at a small scale, as two files would be.
    for (const double scale : {mifScale(true, 0), 3.0}) {
        const std::size_t shapesBefore = map.shapes.shapeCount();
        const std::size_t pointsBefore = map.shapes.pointCount();
        const MifImportResult r = importMif(text, scale, map);
        check(r.ok);
        check(r.polygons + r.polylines == map.shapes.shapeCount() - shapesBefore);
        check(r.points == map.shapes.pointCount() - pointsBefore);
        check((r.firstProblemLine != 0) == (r.pointsOutOfRange + r.sectionsCutShort != 0));
        for (std::size_t s = shapesBefore; s < map.shapes.shapeCount(); ++s)
            check(map.shapes.origin[s] == ShapeOrigin::Mif &&
                  (map.shapes.type[s] == ShapeType::Polygon || map.shapes.type[s] == ShapeType::Polyline));

        // The layer's bytes read back as the same shapes (no shape here outgrows one record).
        const VectorLayer& layer = map.layers.back();
        check(layer.firstShape == shapesBefore && layer.shapeCount == map.shapes.shapeCount() - shapesBefore);
        ShapeTable back;
        const LayerReadResult packed = readLayerRecords(layer.raw, back);
        check(!packed.damaged && packed.stoppedAt == layer.raw.size());
        check(back.shapeCount() == layer.shapeCount);
        for (std::size_t s = 0; s < back.shapeCount(); ++s) {
            const std::size_t mine = layer.firstShape + s;
            check(back.type[s] == map.shapes.type[mine] && back.centreX[s] == map.shapes.centreX[mine] &&
                  back.centreY[s] == map.shapes.centreY[mine]);
            check(back.end(s) - back.begin(s) == map.shapes.end(mine) - map.shapes.begin(mine));
            for (uint32_t i = 0; i < back.end(s) - back.begin(s); ++i)
                check(back.xs[back.begin(s) + i] == map.shapes.xs[map.shapes.begin(mine) + i] &&
                      back.ys[back.begin(s) + i] == map.shapes.ys[map.shapes.begin(mine) + i]);
        }
    }
    fuzzchecks::checkTable(map.shapes);
    computeVectorIndex(map);
    fuzzchecks::checkIndex(map);
    return 0;
}
