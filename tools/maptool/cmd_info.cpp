// maptool info: what LoadMapFile makes of a file.

#include "command.h"
#include "load_options.h"
#include "map_session.h"

#include "map/core/vector_index.h"

#include <nlohmann/json.hpp>

#include <iostream>

namespace maptool {

namespace {

// Every shape whose type is not Polyline is counted as a polygon. The "kind" key is written as the
// literal 2 here, not taken from the frame.
nlohmann::json vectorSummary(const drawmap::MapFrame& frame)
{
    const drawmap::ShapeTable& shapes = frame.vector.shapes;
    std::size_t polygons = 0;
    std::size_t polylines = 0;
    for (drawmap::ShapeType type : shapes.type)
        (type == drawmap::ShapeType::Polyline ? polylines : polygons) += 1;
    const drawmap::Extent& e = frame.extent();
    nlohmann::json extent = nullptr;
    // The extent stays JSON null unless the frame's extent reports itself valid.
    if (e.valid())
        extent = {{"min_x", e.minX}, {"max_x", e.maxX}, {"min_y", e.minY}, {"max_y", e.maxY}};
    return {{"kind", 2}, {"extent", extent}, {"polygons", polygons}, {"polylines", polylines},
            {"points", shapes.pointCount()}, {"cells", drawmap::cellsUsed(shapes)}};
}

// Loads one file into frame 1 of a headless view and prints one JSON line: the vector summary, or
// the frame kind with its picture width and height. A failed load goes through badData and returns
// its exit code.
int runInfo(const std::vector<std::string>& argv)
{
    // --scale takes a value and --micro is a bare flag. loadOptionsOf refuses the two together,
    // and any scale of 0 or below.
    const Arguments args(argv, {"--scale"}, {"--micro"});
    if (args.positional().size() != 1)
        throw UsageError{"name one map file"};
    const LoadOptions options = loadOptionsOf(args);
    HeadlessMap map;
    const drawmap::LoadOutcome outcome = map.load(args.positional()[0], options);
    if (!outcome.ok)
        return badData(outcome.error);
    // HeadlessMap::load always fills frame 1, so that is the frame read back.
    const drawmap::MapFrame& frame = map.view().frame(1);
    nlohmann::json out;
    if (frame.kind == drawmap::FrameKind::Vector)
        out = vectorSummary(frame);
    else
        out = {{"kind", static_cast<int>(frame.kind)}, {"width", frame.imageWidth}, {"height", frame.imageHeight}};
    std::cout << out.dump() << "\n";
    return ExitOk;
}

// This static object enters "info" into the shared command table, with its usage line and
// description.
const CommandRegistration info{{"info", "info FILE [--micro | --scale S]",
                                "what the map view makes of a map file: picture size, or extent and counts of a vector map",
                                runInfo}};

} // namespace

} // namespace maptool
