/*
 * Fits polynomial transforms between map and geographic coordinates and judges how well a point
 * set supports them. fitCalibration() makes four fits through fitPolynomialWithCondition(): X and
 * Y from (longitude, latitude), and longitude and latitude from (X, Y). Each fit centres and
 * scales its inputs, inverts the square matrix of basis values with ALGLIB, rejects a poorly
 * conditioned one and expands the coefficients back to plain coordinates. assessFit() repeats the
 * forward fit with each point left out, and checkCalibration() looks for coincident points, points
 * on a line and ill-conditioned matrices.
 */
#include "map/core/calibration_fit.h"

#include <libalglib/linalg.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace drawmap {

namespace {

// One basis term per point: n points give n terms, up to six.
constexpr int MaxTerms = MaxCalibrationPoints;
constexpr double HundredthsPerDegree = 360000.0;
constexpr int HundredthsPerMinute = 6000;
constexpr int HundredthsPerSecond = 100;
constexpr double MaxShownDegrees = 999.0;   // the degrees edit holds three digits

// Keeps the low 8 bits: 300 gives 44, −1 gives 255.
int byteOf(int value)
{
    return static_cast<int>(static_cast<unsigned>(value) & 0xFFu);
}

bool allFinite(const std::vector<double>& values)
{
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

double distance(PlanePoint a, PlanePoint b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Expands coefficients of the basis over p = (u − cu)/s, q = (v − cv)/s into the plain basis over
// (u, v). Every prefix of the basis is closed under this change, so n terms stay n terms.
std::vector<double> expandCentred(const std::vector<double>& d, double cu, double cv, double s)
{
    // Each group of lines spreads one centred term over the plain ones; for example, p² = (u² −
    // 2·cu·u + cu²)/s² feeds c[3], c[1] and c[0]. Terms beyond d.size() read as 0, and the result
    // is cut back to d.size().
    std::array<double, MaxTerms> c{};
    const double s2 = s * s;
    auto term = [&](std::size_t k) { return k < d.size() ? d[k] : 0.0; };
    c[0] += term(0);
    c[0] += term(1) * (-cu / s);
    c[1] += term(1) / s;
    c[0] += term(2) * (-cv / s);
    c[2] += term(2) / s;
    c[0] += term(3) * (cu * cu / s2);
    c[1] += term(3) * (-2.0 * cu / s2);
    c[3] += term(3) / s2;
    c[0] += term(4) * (cu * cv / s2);
    c[1] += term(4) * (-cv / s2);
    c[2] += term(4) * (-cu / s2);
    c[4] += term(4) / s2;
    c[0] += term(5) * (cv * cv / s2);
    c[2] += term(5) * (-2.0 * cv / s2);
    c[5] += term(5) / s2;
    return std::vector<double>(c.begin(), c.begin() + static_cast<std::ptrdiff_t>(d.size()));
}

// Longitude and latitude become (u, v), the forward basis's order.
std::vector<PlanePoint> geoInputs(const std::vector<CalibrationRecord>& points)
{
    std::vector<PlanePoint> inputs;
    for (const CalibrationRecord& r : points)
        inputs.push_back({r.longitude, r.latitude});
    return inputs;
}

std::vector<PlanePoint> mapInputs(const std::vector<CalibrationRecord>& points)
{
    std::vector<PlanePoint> inputs;
    for (const CalibrationRecord& r : points)
        inputs.push_back({static_cast<double>(r.x), static_cast<double>(r.y)});
    return inputs;
}

// The ground shape of the points: longitude shrunk by the cosine of the mean latitude.
std::vector<PlanePoint> groundPlane(const std::vector<CalibrationRecord>& points)
{
    double meanLatitude = 0;
    for (const CalibrationRecord& r : points)
        meanLatitude += r.latitude;
    // This is only reached with three points or more, so the count is never 0. Example: at a mean
    // latitude of 60°, cos = 0.5, so a degree of longitude counts as half a degree of latitude.
    meanLatitude /= static_cast<double>(points.size());
    const double shrink = std::cos(meanLatitude * std::numbers::pi / 180.0);
    std::vector<PlanePoint> plane;
    for (const CalibrationRecord& r : points)
        plane.push_back({r.longitude * shrink, r.latitude});
    return plane;
}

// Duplicated pairs and collinear triples of one plane, as issues.
void checkPlane(const std::vector<PlanePoint>& plane, IssueKind duplicate, IssueKind collinear,
                std::vector<CalibrationIssue>& issues)
{
    const std::size_t n = plane.size();
    // The diameter, the largest distance between two points, makes both tolerances relative, so
    // map units and degrees are judged alike. When all points coincide it is 0 and every pair
    // counts as a duplicate.
    double diameter = 0;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j)
            diameter = std::max(diameter, distance(plane[i], plane[j]));

    std::vector<std::vector<bool>> same(n, std::vector<bool>(n, false));
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            // There is one issue per close pair, so three coincident points give three issues.
            if (distance(plane[i], plane[j]) <= DuplicateTolerance * diameter) {
                same[i][j] = same[j][i] = true;
                issues.push_back({duplicate, {static_cast<int>(i) + 1, static_cast<int>(j) + 1}});
            }
        }
    }
    // A triple holding a duplicated pair is on a line trivially; the pair is reported already.
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            for (std::size_t k = j + 1; k < n; ++k) {
                if (same[i][j] || same[i][k] || same[j][k])
                    continue;
                const PlanePoint a = plane[i], b = plane[j], c = plane[k];
                const double twiceArea = std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
                const double longest = std::max({distance(a, b), distance(a, c), distance(b, c)});
                // height over the longest side = twice the area / longest².
                if (twiceArea <= CollinearTolerance * longest * longest)
                    issues.push_back({collinear, {static_cast<int>(i) + 1, static_cast<int>(j) + 1, static_cast<int>(k) + 1}});
            }
        }
    }
}

} // namespace

// Each field is cut to its low byte first, so degrees 300 count as 44. Minutes and seconds above
// 59 simply add on: 0°90'00" is 1.5 degrees.
double dmsToDegrees(int degrees, int minutes, int seconds, int hundredths)
{
    return byteOf(degrees)
        + (byteOf(minutes) * HundredthsPerMinute + byteOf(seconds) * HundredthsPerSecond + byteOf(hundredths))
              / HundredthsPerDegree;
}

// Digits are read up to the first other character: "300" gives 44, "12a5" gives 12, and an empty
// text gives 0.
int dmsField(std::string_view text)
{
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            break;
        value = (value * 10 + (c - '0')) & 0xFF;   // the low byte of the number, kept as it grows
    }
    return value;
}

// Works on the magnitude, so the sign is lost; the result is rounded to hundredths of a second.
std::optional<Dms> degreesToDms(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const double magnitude = std::fabs(value);
    if (magnitude >= MaxShownDegrees + 1)
        return std::nullopt;
    int degrees = static_cast<int>(std::floor(magnitude));
    int hundredths = static_cast<int>(std::lround((magnitude - degrees) * HundredthsPerDegree));
    // Rounding can reach a whole degree: 4.9999999 rounds to 360000 hundredths and becomes
    // 5°0'0"00.
    if (hundredths >= static_cast<int>(HundredthsPerDegree)) {
        ++degrees;
        hundredths = 0;
    }
    // The carry can push 999.99999 to 1000, which the three-digit edit cannot show.
    if (degrees > MaxShownDegrees)
        return std::nullopt;
    return Dms{degrees, hundredths / HundredthsPerMinute, hundredths % HundredthsPerMinute / HundredthsPerSecond,
               hundredths % HundredthsPerSecond};
}

// The basis order is 1, u, v, u², uv, v²; any other k gives 0.
double basisTerm(int k, double u, double v)
{
    switch (k) {
    case 0: return 1.0;
    case 1: return u;
    case 2: return v;
    case 3: return u * u;
    case 4: return u * v;
    case 5: return v * v;
    }
    return 0.0;
}

// Uses as many terms as there are coefficients; with none the sum is 0.
double evaluatePolynomial(const std::vector<double>& coefficients, double u, double v)
{
    double sum = 0;
    for (std::size_t k = 0; k < coefficients.size(); ++k)
        sum += coefficients[k] * basisTerm(static_cast<int>(k), u, v);
    return sum;
}

std::optional<std::vector<double>> fitPolynomial(const std::vector<PlanePoint>& inputs,
                                                 const std::vector<double>& targets)
{
    return fitPolynomialWithCondition(inputs, targets).coefficients;
}

PolynomialFit fitPolynomialWithCondition(const std::vector<PlanePoint>& inputs, const std::vector<double>& targets)
{
    PolynomialFit result;
    const std::size_t n = inputs.size();
    // The matrix is square, so only 3 to 6 points with one target each can be fitted. Three give
    // the affine terms 1, u, v; four add u², five add uv and six add v².
    if (n < static_cast<std::size_t>(MinFitPoints) || n > static_cast<std::size_t>(MaxTerms) || targets.size() != n)
        return result;

    double cu = 0, cv = 0;
    for (const PlanePoint& p : inputs) {
        cu += p.x;
        cv += p.y;
    }
    cu /= static_cast<double>(n);
    cv /= static_cast<double>(n);
    // Centring on the mean and dividing by the largest deviation keeps basis values near ±1, so
    // squares of coordinates in the thousands do not swamp the constant term. One scale for both
    // axes keeps the change of basis in expandCentred's form.
    double spread = 0;
    for (const PlanePoint& p : inputs)
        spread = std::max({spread, std::fabs(p.x - cu), std::fabs(p.y - cv)});
    // Inputs all at one point give a spread of 0 and no fit.
    if (!std::isfinite(spread) || spread == 0 || !allFinite(targets))
        return result;

    // A[k][i] = f_k(point i), over the centred coordinates.
    alglib::real_2d_array a;
    a.setlength(static_cast<alglib::ae_int_t>(n), static_cast<alglib::ae_int_t>(n));
    for (std::size_t k = 0; k < n; ++k)
        for (std::size_t i = 0; i < n; ++i)
            a(k, i) = basisTerm(static_cast<int>(k), (inputs[i].x - cu) / spread, (inputs[i].y - cv) / spread);

    alglib::ae_int_t info = 0;
    alglib::matinvreport report;
    try {
        alglib::rmatrixinverse(a, static_cast<alglib::ae_int_t>(n), info, report);
    } catch (const alglib::ap_error&) {
        return result;
    }
    // Any info other than 1 is treated as a failure.
    if (info != 1)
        return result;
    // The condition is recorded before the test, so a rejected fit still reports it; the negated
    // comparison also rejects NaN.
    result.reciprocalCondition = report.r1;
    if (!(report.r1 >= MinReciprocalCondition))
        return result;

    // c[k] = Σ_i target_i · A⁻¹[i][k]: then Σ_k c[k]·f_k(point i) = target_i for every point.
    std::vector<double> centred(n, 0.0);
    for (std::size_t k = 0; k < n; ++k)
        for (std::size_t i = 0; i < n; ++i)
            centred[k] += targets[i] * a(i, k);

    std::vector<double> plain = expandCentred(centred, cu, cv, spread);
    // Non-finite coefficients leave the fit absent while its condition stays set.
    if (allFinite(plain))
        result.coefficients = std::move(plain);
    return result;
}

// If any of the four fits fails, the result is no calibration at all, never a one-way one.
std::optional<CalibrationFit> fitCalibration(const std::vector<CalibrationRecord>& points)
{
    const std::vector<PlanePoint> geo = geoInputs(points);
    const std::vector<PlanePoint> map = mapInputs(points);
    std::vector<double> xs, ys, longitudes, latitudes;
    for (const CalibrationRecord& r : points) {
        xs.push_back(r.x);
        ys.push_back(r.y);
        longitudes.push_back(r.longitude);
        latitudes.push_back(r.latitude);
    }
    auto x = fitPolynomial(geo, xs);
    auto y = fitPolynomial(geo, ys);
    auto longitude = fitPolynomial(map, longitudes);
    auto latitude = fitPolynomial(map, latitudes);
    if (!x || !y || !longitude || !latitude)
        return std::nullopt;
    return CalibrationFit{std::move(*x), std::move(*y), std::move(*longitude), std::move(*latitude)};
}

std::optional<PlanePoint> geoToMap(const CalibrationFit& fit, double longitude, double latitude)
{
    // Empty coefficients mean no transform in that direction; fits from fitCalibration() are never
    // empty.
    if (fit.x.empty() || fit.y.empty())
        return std::nullopt;
    return PlanePoint{evaluatePolynomial(fit.x, longitude, latitude), evaluatePolynomial(fit.y, longitude, latitude)};
}

std::optional<PlanePoint> mapToGeo(const CalibrationFit& fit, double x, double y)
{
    if (fit.longitude.empty() || fit.latitude.empty())
        return std::nullopt;
    return PlanePoint{evaluatePolynomial(fit.longitude, x, y), evaluatePolynomial(fit.latitude, x, y)};
}

FitQuality assessFit(const std::vector<CalibrationRecord>& points)
{
    FitQuality quality;
    if (points.size() < static_cast<std::size_t>(MinFitPoints) || points.size() > static_cast<std::size_t>(MaxTerms))
        return quality;
    quality.fit = fitCalibration(points);
    if (!quality.fit)
        return quality;

    const std::size_t n = points.size();
    double sumResidual = 0, sumLeaveOneOut = 0;
    int withLeaveOneOut = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const CalibrationRecord& r = points[i];
        const PlanePoint picked{static_cast<double>(r.x), static_cast<double>(r.y)};
        PointQuality point;
        // The fit's vectors are never empty here, so geoToMap() yields a value. With n terms for n
        // points the fit interpolates, so this residual shows rounding more than a bad point.
        point.residual = distance(*geoToMap(*quality.fit, r.longitude, r.latitude), picked);
        sumResidual += point.residual * point.residual;

        // Leave-one-out needs three remaining points, so it runs only from four points up. With
        // five points, each one is predicted from a fit through the other four.
        if (n > static_cast<std::size_t>(MinFitPoints)) {
            std::vector<PlanePoint> others;
            std::vector<double> xs, ys;
            for (std::size_t j = 0; j < n; ++j) {
                if (j == i)
                    continue;
                others.push_back({points[j].longitude, points[j].latitude});
                xs.push_back(points[j].x);
                ys.push_back(points[j].y);
            }
            const auto x = fitPolynomial(others, xs);
            const auto y = fitPolynomial(others, ys);
            // A failed reduced fit leaves that point without an error and out of the RMS.
            if (x && y) {
                const PlanePoint predicted{evaluatePolynomial(*x, r.longitude, r.latitude),
                                           evaluatePolynomial(*y, r.longitude, r.latitude)};
                point.leaveOneOut = distance(predicted, picked);
                sumLeaveOneOut += *point.leaveOneOut * *point.leaveOneOut;
                ++withLeaveOneOut;
            }
        }
        quality.points.push_back(point);
    }
    quality.rmsResidual = std::sqrt(sumResidual / static_cast<double>(n));
    if (withLeaveOneOut > 0)
        quality.rmsLeaveOneOut = std::sqrt(sumLeaveOneOut / withLeaveOneOut);
    quality.spareDegreesOfFreedom = static_cast<int>(n) - static_cast<int>(quality.fit->x.size());
    return quality;
}

CalibrationCheck checkCalibration(const std::vector<CalibrationRecord>& points)
{
    CalibrationCheck check;
    // Fewer than three points give an empty check.
    if (points.size() < static_cast<std::size_t>(MinFitPoints))
        return check;
    checkPlane(mapInputs(points), IssueKind::DuplicateMapPoints, IssueKind::CollinearMapPoints, check.issues);
    // The ground plane is used for the geographic side so that east-west and north-south distances
    // compare fairly.
    checkPlane(groundPlane(points), IssueKind::DuplicateGeoPoints, IssueKind::CollinearGeoPoints, check.issues);

    std::vector<double> xs, ys, longitudes, latitudes;
    for (const CalibrationRecord& r : points) {
        xs.push_back(r.x);
        ys.push_back(r.y);
        longitudes.push_back(r.longitude);
        latitudes.push_back(r.latitude);
    }
    std::vector<int> all;
    for (std::size_t i = 0; i < points.size(); ++i)
        all.push_back(static_cast<int>(i) + 1);
    const std::vector<PlanePoint> geo = geoInputs(points), map = mapInputs(points);
    // X and Y share their matrix, as do longitude and latitude: one fit per direction tells.
    const auto direction = [&](const std::vector<PlanePoint>& inputs, const std::vector<double>& first,
                               const std::vector<double>& second, IssueKind singular, IssueKind weak) {
        const PolynomialFit fit = fitPolynomialWithCondition(inputs, first);
        // The second fit shares the matrix, so it fails only on its own targets or expansion.
        // Either failure marks the direction singular, with every row named.
        if (!fit.coefficients || !fitPolynomial(inputs, second)) {
            check.issues.push_back({singular, all});
            check.singular = true;
        } else if (fit.reciprocalCondition < WeakReciprocalCondition) {
            check.issues.push_back({weak, all});
        }
    };
    direction(geo, xs, ys, IssueKind::SingularForward, IssueKind::WeakForward);
    direction(map, longitudes, latitudes, IssueKind::SingularReverse, IssueKind::WeakReverse);
    return check;
}

} // namespace drawmap
