/*
 * Turns mapview's argument list into a CommandLine: "--help"/"-h" and "--version" stop the scan at
 * once with their flag set, "--lon", "--lat", "--zoom" and "--cache" each consume the next
 * argument, and every other argument not starting with "--" is a file to open. The first refused
 * argument sets `error` and returns, so options read before it stay filled in. Numeric values go
 * through readNumber, and usageText is the help text for the caller to print.
 */
#include "mapview_options.h"

#include "map/core/tile_math.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace mapview {

namespace {

// The whole text must parse as a finite double inside [low, high]; trailing characters ("12x"),
// NaN, infinities and out-of-range values fail, and `out` is left untouched on failure. For
// example "12.5" within 3 to 18 succeeds.
bool readNumber(std::string_view text, double low, double high, double& out)
{
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || value < low || value > high)
        return false;
    out = value;
    return true;
}

} // namespace

const char* usageText()
{
    return "usage: mapview [--lon DEGREES] [--lat DEGREES] [--zoom LEVEL] [--cache FOLDER] [FILE...]\n"
           "  Shows a tile map drawn by the message server of setup.ini (log in as at the\n"
           "  workstation), with the objects of the server and its moving units on it, and\n"
           "  opens each FILE (GIF, BMP, JPEG, PNG, MIF or VSN) beside it.\n"
           "  --lon, --lat    where the tile map starts (default 40.9714, 56.9972)\n"
           "  --zoom LEVEL    its tile level, 3 to 18 (default 12)\n"
           "  --cache FOLDER  the tile cache (default: tiles/ in the current folder)\n"
           "  --help          this text\n"
           "  --version       the program's file version (the one the login sends)\n"
           "  On the map: keypad + and - zoom, the right button drags, Shift + left click\n"
           "  picks calibration points; the button over a map switches region drawing on.\n";
}

CommandLine parseCommandLine(int argc, const char* const* argv)
{
    CommandLine line;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            line.help = true;
            return line;
        }
        if (arg == "--version") {
            line.version = true;
            return line;
        }
        const bool takesValue = arg == "--lon" || arg == "--lat" || arg == "--zoom" || arg == "--cache";
        // Checked before any argv[++i] below, so a valued option given last reports a missing
        // value instead of reading past argc.
        if (takesValue && i + 1 >= argc) {
            line.error = std::string(arg) + " needs a value";
            return line;
        }
        double number = 0;
        if (arg == "--lon") {
            if (!readNumber(argv[++i], -180, 180, number)) {
                line.error = "--lon takes degrees from -180 to 180";
                return line;
            }
            line.options.longitude = number;
        } else if (arg == "--lat") {
            if (!readNumber(argv[++i], -drawmap::MaxTileLatitude, drawmap::MaxTileLatitude, number)) {
                line.error = "--lat takes degrees from -85 to 85";
                return line;
            }
            line.options.latitude = number;
        } else if (arg == "--zoom") {
            // The whole-number test refuses values that pass the range, such as "12.5"; "12"
            // becomes level 12.
            if (!readNumber(argv[++i], drawmap::MinViewLevel, drawmap::MaxViewLevel, number) || number != std::floor(number)) {
                line.error = "--zoom takes a whole level from 3 to 18";
                return line;
            }
            line.options.level = static_cast<int>(number);
        } else if (arg == "--cache") {
            line.options.cacheFolder = argv[++i];
        } else if (arg.starts_with("--")) {
            line.error = "unknown option " + std::string(arg);
            return line;
        } else {
            line.options.files.emplace_back(arg);
        }
    }
    return line;
}

} // namespace mapview
