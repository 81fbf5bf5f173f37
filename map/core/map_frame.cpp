/*
 * Resets the kind, image size, vector data and calibration; all other fields keep their values.
 */
#include "map/core/map_frame.h"

namespace drawmap {

void clearMapFrame(MapFrame& frame)
{
    frame.kind = FrameKind::None;
    frame.imageWidth = 0;
    frame.imageHeight = 0;
    frame.vector.clear();
    frame.calibration = FrameCalibration{};
}

} // namespace drawmap
