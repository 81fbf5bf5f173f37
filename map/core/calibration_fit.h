#pragma once
// The calibration transforms of a map frame and how far they can be trusted.
//
// From n = 3..6 pairs the view fits two polynomials with exactly n terms, taken in the order
// 1, u, v, u², u·v, v²: map X and Y as functions of (u, v) = (longitude, latitude), and longitude and
// latitude as functions of (u, v) = (X, Y). With n terms for n points the polynomials pass through
// every point: three points give an affine transform, four add u², five u·v, six v².
//
// The coefficients are those of the plain basis above (the renderer evaluates them as they are).
// They are found by inverting, with ALGLIB, the matrix of the same basis over coordinates centred
// on the points' mean and divided by their spread; the result is then expanded back to the plain
// basis. The plain matrix of a small plan far from the zero meridian is very badly conditioned: for
// six points of a 30-metre building at 37.6° E, 55.75° N its reciprocal condition number is about
// 1e-16 and a fit taken from its inverse misses its own points by a tenth of a pixel, where the
// centred matrix (about 0.05) gives a fit a thousand times closer.
//
// Since the fit uses as many terms as points, its residuals at the points are zero up to rounding
// and say nothing about the quality of the calibration. The leave-one-out error does: each point in
// turn is predicted by the fit of the other points (one term fewer), and its distance from where it
// was picked, in map units, shows a mistyped coordinate or a badly picked point.

#include "map/core/calibration.h"

#include <optional>
#include <string_view>
#include <vector>

namespace drawmap {

constexpr int MinFitPoints = 3;

// ---- Degrees, minutes, seconds and hundredths --------------------------------------------------

// D + (M·6000 + S·100 + H) / 360000, each field taken as an unsigned byte (300 is read as 44).
double dmsToDegrees(int degrees, int minutes, int seconds, int hundredths);

// The digits of a calibration edit as a number modulo 256; 0 when there are none. Anything after
// the leading digits is ignored.
int dmsField(std::string_view text);

struct Dms
{
    int degrees = 0;
    int minutes = 0;
    int seconds = 0;
    int hundredths = 0;
};

// The fields that show |value| to the nearest hundredth of a second. None for a value that is not
// finite or whose degrees do not fit the three-digit edit.
std::optional<Dms> degreesToDms(double value);

// ---- Transforms --------------------------------------------------------------------------------

// Basis term k (0..5) at (u, v): 1, u, v, u², u·v, v².
double basisTerm(int k, double u, double v);

// Σ coefficients[k] · basisTerm(k, u, v).
double evaluatePolynomial(const std::vector<double>& coefficients, double u, double v);

struct PlanePoint
{
    double x = 0;
    double y = 0;
};

// The polynomial through (inputs[i], targets[i]) with as many terms as points (3..6); none when the
// points leave it undetermined (see MinReciprocalCondition) or a value is not finite.
std::optional<std::vector<double>> fitPolynomial(const std::vector<PlanePoint>& inputs,
                                                 const std::vector<double>& targets);
// The same with the reciprocal condition number of the centred matrix (0 when it was not inverted).
struct PolynomialFit
{
    std::optional<std::vector<double>> coefficients;
    double reciprocalCondition = 0;
};
PolynomialFit fitPolynomialWithCondition(const std::vector<PlanePoint>& inputs, const std::vector<double>& targets);

// Both transforms of 3..6 records; none when either direction is singular.
std::optional<CalibrationFit> fitCalibration(const std::vector<CalibrationRecord>& points);

// Map point of a geographic position, and geographic position (x = longitude, y = latitude) of a
// map point. None when the fit has no coefficients.
std::optional<PlanePoint> geoToMap(const CalibrationFit& fit, double longitude, double latitude);
std::optional<PlanePoint> mapToGeo(const CalibrationFit& fit, double x, double y);

// Below this reciprocal condition number (1-norm) of the centred matrix a fit is refused as
// singular. The centred terms are of order one, so a well spread point set is near 0.01..0.5 and
// a value of 1e-10 means the points determine some term only through rounding noise.
constexpr double MinReciprocalCondition = 1e-10;
// Below this the fit is made but its higher terms rest on differences of a few map units or a few
// hundredths of a second: four corners of a map sheet picked a pixel or two off a rectangle give
// about 1e-7, a fair spread of points 0.01 and more. Such a set is reported (not refused).
constexpr double WeakReciprocalCondition = 1e-4;

// ---- Quality -----------------------------------------------------------------------------------

struct PointQuality
{
    double residual = 0;                 // map units, fit's own prediction of the point
    std::optional<double> leaveOneOut;   // map units; 4+ points and a regular fit of the others
};

struct FitQuality
{
    std::optional<CalibrationFit> fit;
    std::vector<PointQuality> points;     // one per record when fitted
    double rmsResidual = 0;
    std::optional<double> rmsLeaveOneOut; // over the points that have a leave-one-out error
    int spareDegreesOfFreedom = 0;        // points minus terms: 0, every point is used up by the fit
};

FitQuality assessFit(const std::vector<CalibrationRecord>& points);

// A problem of a point set that makes its fit singular or untrustworthy. Rows are 1-based.
enum class IssueKind : uint8_t {
    DuplicateMapPoints,    // two points picked at the same place of the map
    DuplicateGeoPoints,    // two points with the same latitude and longitude
    CollinearMapPoints,    // three points on (nearly) one line of the map
    CollinearGeoPoints,    // three points on (nearly) one line on the ground
    SingularForward,       // map X, Y cannot be fitted from these latitudes and longitudes
    SingularReverse,       // latitude and longitude cannot be fitted from these map points
    WeakForward,           // map X, Y are fitted, but their higher terms are barely determined
    WeakReverse,           // the same for latitude and longitude
};

struct CalibrationIssue
{
    IssueKind kind = IssueKind::SingularForward;
    std::vector<int> rows;
};

// Tolerances, relative to the size of the point set so that they hold in pixels, vector units and
// degrees alike and for a building plan as for a region:
// - two points are the same when they are closer than 1/1000 of the largest distance between two
//   points of the set (a fit cannot tell them apart from picking noise);
// - three points are on one line when the height of their triangle is under 1/100 of its longest
//   side (the third point lies within about half a degree of the line through the other two).
// Ground distances are taken with longitude shrunk by the cosine of the mean latitude, so that the
// test sees the true shape of the set rather than degrees of unequal length.
constexpr double DuplicateTolerance = 1e-3;
constexpr double CollinearTolerance = 1e-2;

struct CalibrationCheck
{
    std::vector<CalibrationIssue> issues;
    bool singular = false;   // the fit is refused (it would leave the frame without transforms)

    bool clean() const { return issues.empty(); }
};

// Checks a set of 3..6 points before it is saved; fewer points are never fitted and give no issue.
CalibrationCheck checkCalibration(const std::vector<CalibrationRecord>& points);

} // namespace drawmap
