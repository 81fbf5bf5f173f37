// maptool render: draws a map file through the view's own render path into a PNG.

#include "command.h"
#include "load_options.h"
#include "map_session.h"

#include "map/core/calibration.h"
#include "map/core/tch_file.h"

#include <nlohmann/json.hpp>

#include <QElapsedTimer>

#include <charconv>
#include <iostream>

namespace maptool {

namespace {

// Parses "WIDTHxHEIGHT", for example "800x600" gives {800, 600}, reading one number before the
// first 'x' and one after it. It throws UsageError quoting the text in three cases: there is no
// 'x', a number does not parse, or a side lies outside 1..16384.
std::pair<int, int> sizeOf(const std::string& text)
{
    const auto x = text.find('x');
    int width = 0;
    int height = 0;
    const bool ok = x != std::string::npos
        && std::from_chars(text.data(), text.data() + x, width).ec == std::errc()
        && std::from_chars(text.data() + x + 1, text.data() + text.size(), height).ec == std::errc();
    if (!ok || width < 1 || height < 1 || width > 16384 || height > 16384)
        throw UsageError{"--size must be WIDTHxHEIGHT, each 1..16384, not '" + text + "'"};
    return {width, height};
}

// Zoom Z from the top-left corner of the map instead of the whole map.
void zoomFromTopLeft(drawmap::MapView& view, double zoom)
{
    // Screen 1 and frame 1 are the pair that HeadlessMap::load links together.
    drawmap::Screen& screen = view.screen(1);
    const drawmap::MapFrame& frame = view.frame(1);
    // For a raster, zoom is a float factor and origin 0,0 is the top-left corner.
    if (frame.kind == drawmap::FrameKind::Raster) {
        screen.zoomRaster = static_cast<float>(zoom);
        screen.originX = 0;
        screen.originY = 0;
    } else if (frame.kind == drawmap::FrameKind::Vector) {
        // Vector zoom is a whole number of at least 1, because the cast truncates: 2.7 gives 2 and
        // 0.5 gives 1.
        screen.zoomVector = std::max(1, static_cast<int32_t>(zoom));
        const drawmap::Extent& e = frame.extent();
        // The origin is the extent minimum divided by the zoom. For example, minX 5000 at zoom 10
        // gives originX 500. With flipY set, originY is 0, and an invalid extent gives 0,0.
        screen.originX = e.valid() ? e.minX / screen.zoomVector : 0;
        screen.originY = e.valid() ? (frame.flipY ? 0 : e.minY / screen.zoomVector) : 0;
    }
    // This runs for every frame kind once zoom and origin are set. For a kind that is neither
    // Raster nor Vector, it is the only thing that touches the screen.
    drawmap::screenCenterToMap(screen, frame);
}

// All arguments are checked before the file is loaded. The steps are: load, apply the optional
// calibration, size the surfaces, zoom or fit, render once under a timer, save surface A of screen
// 1 as PNG, and print one JSON line.
int runRender(const std::vector<std::string>& argv)
{
    const Arguments args(argv, {"--scale", "--tch", "--size", "--zoom", "--out"}, {"--micro"});
    if (args.positional().size() != 1)
        throw UsageError{"name one map file"};
    const auto size = args.value("--size");
    const auto out = args.value("--out");
    if (!size || !out)
        throw UsageError{"--size and --out are required"};
    const auto [width, height] = sizeOf(*size);
    const auto zoom = args.number("--zoom");
    // A zoom of 0 or below is refused. Without --zoom the whole map is fitted to the screen.
    if (zoom && *zoom <= 0)
        throw UsageError{"--zoom must be above 0"};
    const LoadOptions options = loadOptionsOf(args);

    HeadlessMap map;
    const drawmap::LoadOutcome outcome = map.load(args.positional()[0], options);
    if (!outcome.ok)
        return badData(outcome.error);
    drawmap::MapFrame& frame = map.view().frame(1);
    // Calibration points read from the file replace the frame's own points, and display is
    // switched on so they are drawn. A read failure becomes bad data carrying the status text.
    if (const auto tch = args.value("--tch")) {
        const drawmap::ParsedCalibration parsed = drawmap::readCalibrationFile(*tch);
        if (parsed.status != drawmap::TchStatus::Ok)
            return badData("cannot read calibration file " + *tch + ": " + drawmap::tchStatusText(parsed.status));
        frame.calibration.points = parsed.points;
        frame.calibration.display = true;
    }
    // The surfaces are sized first, so the zoom and fit steps work on the screen at its final
    // size.
    map.resize(width, height);
    if (zoom)
        zoomFromTopLeft(map.view(), *zoom);
    else
        drawmap::fitToScreen(map.view().screen(1), frame);

    // Only RenderScreen is timed; loading and saving are not included.
    QElapsedTimer timer;
    timer.start();
    map.view().RenderScreen(1, 1);
    const qint64 renderMs = timer.elapsed();
    const QImage& picture = map.surfaces().surfaceA(1);
    // The path is converted with the local 8-bit encoding. A failed save is reported as bad data.
    // The width and height printed after it come from the saved picture itself.
    if (!picture.save(QString::fromLocal8Bit(out->c_str()), "PNG"))
        return badData("cannot write " + *out);
    nlohmann::json result = {{"out", *out}, {"width", picture.width()}, {"height", picture.height()},
                             {"render_ms", renderMs}};
    std::cout << result.dump() << "\n";
    return ExitOk;
}

// Registers "render" with its usage line in the shared command table.
const CommandRegistration render{{"render",
                                  "render FILE [--micro | --scale S] [--tch FILE] --size WxH [--zoom Z] --out PNG",
                                  "draws the whole map (or zoom Z from its top-left corner) into a PNG, headless",
                                  runRender}};

} // namespace

} // namespace maptool
