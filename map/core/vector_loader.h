#pragma once
// Loading a layer file (".vsn") or a MIF file into a map frame: read the file, run its reader,
// make the frame a vector frame and recompute the frame's index over all its shapes.
//
// Layers accumulate: a file is appended to what the frame already holds (the host empties the
// frame first with clearMapFrame() when it wants a fresh map). Calibration is not touched here.

#include "map/core/layer_file.h"
#include "map/core/map_file_type.h"
#include "map/core/map_frame.h"
#include "map/core/mif_import.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace drawmap {

// Larger files are refused before anything is read: what they would cost in memory is several
// times their size.
inline constexpr std::uintmax_t MaxVectorFileSize = std::uintmax_t{512} * 1024 * 1024;

struct LoadResult
{
    bool ok = false;        // the file was read; the frame is a vector frame now
    std::string error;      // why nothing was loaded (ok false): the frame was left as it was
    std::string warning;    // what was wrong with a file that was still loaded (damage, skipped data)
    std::size_t shapes = 0; // shapes this file added
    std::size_t points = 0;
    std::optional<LayerReadResult> layer;  // details of a layer file
    std::optional<MifImportResult> mif;    // details of a MIF import
};

// Reads a whole regular file of at most `limit` bytes; nullopt with `error` set otherwise.
std::optional<std::string> readFileBounded(const std::string& path, std::uintmax_t limit, std::string& error);

// Loads a file of type Layer or Mif into `frame`. A layer file that does not exist leaves the
// frame untouched; a damaged one keeps the records before the damage. A MIF file that cannot be
// read leaves the frame untouched with the reason in `error`. `scale` is used when
// `microDegrees` is false (MIF only).
LoadResult loadVectorFile(MapFrame& frame, const std::string& path, MapFileType type, bool microDegrees, double scale);

} // namespace drawmap
