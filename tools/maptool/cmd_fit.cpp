// maptool fit: the calibration transforms of 3..6 points, as the map view fits them on saving.

#include "command.h"

#include "map/core/calibration_fit.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <iostream>
#include <iterator>
#include <limits>
#include <optional>
#include <string>

namespace {

using nlohmann::json;

// Joins the row numbers with ", ": {1, 3, 4} gives "1, 3, 4", and an empty list gives an empty
// string.
std::string rowList(const std::vector<int>& rows)
{
    std::string text;
    for (std::size_t i = 0; i < rows.size(); ++i)
        text += (i > 0 ? ", " : "") + std::to_string(rows[i]);
    return text;
}

// Gives one English sentence per IssueKind, with the rows as the issue lists them; a value outside
// the enum falls through to the fallback.
std::string issueText(const drawmap::CalibrationIssue& issue)
{
    using drawmap::IssueKind;
    const std::string rows = rowList(issue.rows);
    switch (issue.kind) {
    case IssueKind::DuplicateMapPoints: return "points " + rows + " are at the same map position";
    case IssueKind::DuplicateGeoPoints: return "points " + rows + " have the same latitude and longitude";
    case IssueKind::CollinearMapPoints: return "points " + rows + " lie on one line of the map";
    case IssueKind::CollinearGeoPoints: return "points " + rows + " lie on one line on the ground";
    case IssueKind::SingularForward: return "x and y cannot be fitted from these latitudes and longitudes";
    case IssueKind::SingularReverse: return "latitude and longitude cannot be fitted from these map points";
    case IssueKind::WeakForward: return "x and y are barely determined by these latitudes and longitudes";
    case IssueKind::WeakReverse: return "latitude and longitude are barely determined by these map points";
    }
    return "unknown problem";
}

// A missing key, a non-number, or an infinite or NaN value all give nullopt, so callers treat them
// alike as bad data.
std::optional<double> finiteNumber(const json& point, const char* key)
{
    const auto it = point.find(key);
    if (it == point.end() || !it->is_number())
        return std::nullopt;
    const double value = it->get<double>();
    return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

// Accepts a whole number in int32 range however it is written: 12 and 12.0 pass, while 12.5 and
// 3e9 are refused.
std::optional<int32_t> mapCoordinate(const json& point, const char* key)
{
    const auto value = finiteNumber(point, key);
    if (!value || *value != std::trunc(*value) || *value < std::numeric_limits<int32_t>::min()
        || *value > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(*value);
}

json numbers(const std::vector<double>& values)
{
    json list = json::array();
    for (double v : values)
        list.push_back(v);
    return list;
}

// Extra arguments throw UsageError. Every fault in the input instead returns through
// maptool::badData after all of standard input has been read.
int runFit(const std::vector<std::string>& args)
{
    if (!args.empty())
        throw maptool::UsageError{"fit takes no arguments; the points come on standard input"};

    const std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    // Parsed with exceptions off, so text that is not JSON becomes a discarded value and a
    // bad-data exit rather than a throw.
    const json document = json::parse(input, nullptr, false);
    if (document.is_discarded())
        return maptool::badData("standard input is not JSON");
    if (!document.is_array())
        return maptool::badData("expected a JSON array of points");
    // The count is checked before any point is read, so a wrong count is reported even when the
    // points themselves are malformed.
    if (document.size() < static_cast<std::size_t>(drawmap::MinFitPoints)
        || document.size() > static_cast<std::size_t>(drawmap::MaxCalibrationPoints))
        return maptool::badData("a fit takes 3 to 6 points, not " + std::to_string(document.size()));

    std::vector<drawmap::CalibrationRecord> points;
    for (std::size_t i = 0; i < document.size(); ++i) {
        const json& point = document[i];
        // Points are numbered from 1, so document[0] is reported as point 1.
        const std::string which = "point " + std::to_string(i + 1);
        if (!point.is_object())
            return maptool::badData(which + " is not an object");
        const auto x = mapCoordinate(point, "x");
        const auto y = mapCoordinate(point, "y");
        if (!x || !y)
            return maptool::badData(which + ": x and y must be whole numbers in the int32 range");
        const auto latitude = finiteNumber(point, "lat");
        const auto longitude = finiteNumber(point, "lon");
        if (!latitude || !longitude)
            return maptool::badData(which + ": lat and lon must be finite numbers");
        points.push_back({*x, *y, *latitude, *longitude});
    }

    // Both the placement check and the fit run. Either a singular check or a missing fit refuses
    // the set, and the reason lists every issue found.
    const drawmap::CalibrationCheck check = drawmap::checkCalibration(points);
    const drawmap::FitQuality quality = drawmap::assessFit(points);
    if (check.singular || !quality.fit) {
        std::string reason = "singular point set";
        for (const auto& issue : check.issues)
            reason += "; " + issueText(issue);
        return maptool::badData(reason);
    }

    json out;
    // forward holds the x and y coefficients and reverse the lon and lat ones. Plain json keeps
    // keys sorted, so the object prints as forward, points, reverse, rms, warnings.
    out["forward"] = {{"x", numbers(quality.fit->x)}, {"y", numbers(quality.fit->y)}};
    out["reverse"] = {{"lon", numbers(quality.fit->longitude)}, {"lat", numbers(quality.fit->latitude)}};
    out["rms"] = quality.rmsResidual;
    json perPoint = json::array();
    for (const drawmap::PointQuality& point : quality.points) {
        json entry{{"residual", point.residual}};
        // leave_one_out appears only with more than MinFitPoints points, and is null where the fit
        // gave no value for that point.
        if (points.size() > static_cast<std::size_t>(drawmap::MinFitPoints))
            entry["leave_one_out"] = point.leaveOneOut ? json(*point.leaveOneOut) : json(nullptr);
        perPoint.push_back(entry);
    }
    out["points"] = perPoint;
    // Warnings are printed only for a set that fitted yet has issues; an empty list is left out.
    if (!check.issues.empty()) {
        json warnings = json::array();
        for (const auto& issue : check.issues)
            warnings.push_back(issueText(issue));
        out["warnings"] = warnings;
    }
    std::cout << out.dump() << "\n";
    return maptool::ExitOk;
}

const maptool::CommandRegistration registration{maptool::Command{
    "fit",
    "fit < points.json",
    "calibration transforms of 3..6 points [{\"x\":X,\"y\":Y,\"lat\":deg,\"lon\":deg}, ...]: coefficients in "
    "the order 1, u, v, u², u·v, v² cut to the point count (forward: x, y of (lon, lat); reverse: lon, lat of "
    "(x, y)), the RMS residual and per point the residual and, from 4 points, the leave-one-out error in map "
    "units (null when the other points are singular), and \"warnings\" when the points are badly placed; a "
    "singular set is exit 1",
    runFit}};

} // namespace
