#pragma once
// The calibration file (".tch") beside a map file.
//
// Layout, little-endian:
//   offset 0   int32   number of points, 0..6
//   offset 4   count x 25-byte records:
//                int32 X, int32 Y (map coordinates), double latitude, double longitude (degrees),
//                one byte written as 0 and not read.
// Bytes after the last record are ignored, as the map view always did.
//
// The reader never trusts the count: it is checked against 0..6 and against the bytes present
// before a record is read, and at most the size of the largest valid file is read from disk.
// The writer replaces the file atomically (a temporary file beside it, flushed, then renamed), so a
// crash or a full disk never leaves a half-written calibration where a good one stood.

#include "map/core/calibration.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace drawmap {

constexpr std::size_t TchCountSize = 4;
constexpr std::size_t TchRecordSize = 25;
constexpr std::size_t TchMaxSize = TchCountSize + TchRecordSize * MaxCalibrationPoints;

// The calibration file of a map file: its last three characters replaced by "tch" ("temp.gif" gives
// "temp.tch", "plan.jpeg" gives "plan.jtch"). No name when the file part of the path is shorter than
// three characters, or when the map file's own name already ends in "tch" (the calibration would
// overwrite the map).
std::optional<std::string> calibrationFileName(std::string_view mapFile);

struct ParsedCalibration
{
    std::vector<CalibrationRecord> points;   // empty unless status is Ok
    TchStatus status = TchStatus::Ok;
};

// Decodes the bytes of a calibration file.
ParsedCalibration parseCalibration(std::string_view bytes);

// The bytes of a calibration file: 4 + 25·count. At most six points are written.
std::string serializeCalibration(const std::vector<CalibrationRecord>& points);

// Reads a calibration file. A file that does not exist gives status Missing.
ParsedCalibration readCalibrationFile(const std::string& path);

// Writes a calibration file atomically; Ok or WriteFailed. More than six points are refused
// (WriteFailed) rather than cut silently.
TchStatus writeCalibrationFile(const std::string& path, const std::vector<CalibrationRecord>& points);

} // namespace drawmap
