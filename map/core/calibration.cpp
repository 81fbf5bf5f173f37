/*
 * Turns a map file name into its georeferencing: the ".tch" name is derived, the file read, and
 * the transforms fitted when at least MinFitPoints pairs came back.
 */
#include "map/core/calibration.h"
#include "map/core/calibration_io.h"

#include "map/core/calibration_fit.h"
#include "map/core/tch_file.h"

namespace drawmap {

LoadedCalibration loadFrameCalibration(const std::string& mapFile)
{
    LoadedCalibration loaded;
    const auto tch = calibrationFileName(mapFile);
    if (!tch) {
        loaded.status = TchStatus::NoName;
        return loaded;
    }
    ParsedCalibration parsed = readCalibrationFile(*tch);
    loaded.status = parsed.status;
    loaded.calibration.points = std::move(parsed.points);
    // Fewer points leave the fit absent, as does a set that fitCalibration rejects.
    if (loaded.calibration.points.size() >= static_cast<std::size_t>(MinFitPoints))
        loaded.calibration.fit = fitCalibration(loaded.calibration.points);
    return loaded;
}

// Replaces the frame's points and fit, empty ones included, and leaves its display flag alone.
TchStatus loadFrameCalibration(MapFrame& frame, const std::string& mapFile)
{
    LoadedCalibration loaded = loadFrameCalibration(mapFile);
    frame.calibration.points = std::move(loaded.calibration.points);
    frame.calibration.fit = std::move(loaded.calibration.fit);
    return loaded.status;
}

} // namespace drawmap
