#pragma once
// LoadMapFile: fills a map frame from a file. Pictures (GIF, BMP, JPEG, PNG) become raster frames
// through Qt's decoders; layer files and MIF text become vector frames through the core's readers.
// The calibration file beside the map is read afterwards. A file that is missing, damaged or too
// large gives the empty frame of its kind and an error text, never a crash.

#include "map/core/map_frame.h"

#include <QImage>

#include <string>

namespace drawmap {

class MapView;
class MapSurfaces;

struct LoadOutcome
{
    FrameKind kind = FrameKind::None;
    bool ok = false;        // the file was read as what its name says
    std::string error;      // why not, in plain words
};

// Pictures larger than this many megabytes once decoded are refused (a hostile header can announce
// a picture of gigabytes).
constexpr int PictureAllocationLimitMb = 256;

LoadOutcome loadMapFile(MapView& view, MapSurfaces& surfaces, int frame, const std::string& fileName,
                        bool microDegrees, double scale);

// Decodes a picture file into `picture`; empty and false with `error` set when it cannot.
bool decodePicture(const std::string& path, QImage& picture, std::string& error);

} // namespace drawmap
