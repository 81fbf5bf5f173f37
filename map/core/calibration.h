#pragma once
// Georeferencing of a map frame: up to six points of the map paired with latitude and longitude,
// the ".tch" file beside the map that stores them, and the two polynomial transforms fitted from
// three or more pairs (geographic to map and map to geographic).
//
// The pieces live in their own headers: tch_file.h reads and writes the file, calibration_fit.h
// fits and checks the transforms, calibration_editor.h is the calibration window's logic.
// loadFrameCalibration() below is what a map load and "Отмена" do: read the file, fit when there
// are three points or more.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace drawmap {

constexpr int MaxCalibrationPoints = 6;

// One calibration pair, 25 bytes in the file: X, Y (int32), latitude, longitude (double), a zero byte.
struct CalibrationRecord
{
    int32_t x = 0;
    int32_t y = 0;
    double latitude = 0;
    double longitude = 0;

    bool operator==(const CalibrationRecord&) const = default;
};

// Coefficients of the two transforms, in the basis order 1, u, v, u², u·v, v² cut to the number of
// points (u, v = longitude, latitude forward; X, Y in reverse).
struct CalibrationFit
{
    std::vector<double> x;          // X as a function of (longitude, latitude)
    std::vector<double> y;
    std::vector<double> longitude;  // longitude as a function of (X, Y)
    std::vector<double> latitude;
};

// The calibration state a map frame carries.
struct FrameCalibration
{
    std::vector<CalibrationRecord> points;   // at most six
    bool display = false;                    // draw the calibration crosses
    std::optional<CalibrationFit> fit;       // absent with fewer than three points or a singular set
};

// Why a calibration file gave no points.
enum class TchStatus : uint8_t {
    Ok,
    Missing,        // no such file: the map is not calibrated (not an error)
    NoName,         // the map file name cannot give a calibration file name
    Unreadable,     // the file exists but cannot be opened or read
    TooShort,       // fewer than the four bytes of the count
    BadCount,       // the count is outside 0..6
    Truncated,      // fewer records than the count says
    BadValue,       // a latitude or longitude that is not a finite number
    WriteFailed,    // writing or renaming the file failed
};
// A short English description, for logs and maptool.
const char* tchStatusText(TchStatus status);

// The calibration of the map file `mapFile`: its ".tch" file read and, with three points or more,
// fitted. A missing file gives no points (status Missing); a file that cannot be read or does not
// hold a calibration gives no points and says why. The display flag is left off.
struct LoadedCalibration
{
    FrameCalibration calibration;
    TchStatus status = TchStatus::Ok;
};
LoadedCalibration loadFrameCalibration(const std::string& mapFile);

} // namespace drawmap
