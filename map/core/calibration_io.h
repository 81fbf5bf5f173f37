#pragma once
// What the view does with a calibration when a map is loaded: the ".tch" file beside the map read
// into the frame, and the transforms fitted when it holds three points or more.

#include "map/core/calibration.h"
#include "map/core/calibration_fit.h"
#include "map/core/map_frame.h"
#include "map/core/tch_file.h"

#include <string>

namespace drawmap {

// Replaces the frame's points and transforms with those of the calibration file of `mapFile` (the
// display flag stays). A missing or unusable file leaves the frame without points; the status says
// which (Missing is the ordinary case of an uncalibrated map).
TchStatus loadFrameCalibration(MapFrame& frame, const std::string& mapFile);

} // namespace drawmap
