// The calibration transforms, checked against a plain solver written here (Gaussian elimination with
// partial pivoting in long double over the plain basis 1, u, v, u², u·v, v²), and the checks that
// warn of a badly placed point set.

#include "map/core/calibration_fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <ostream>
#include <vector>

namespace {

using namespace drawmap;

// Solves Σ_k c_k f_k(u_i, v_i) = t_i for the first n basis terms; none when a pivot vanishes.
std::optional<std::vector<long double>> referenceSolve(const std::vector<std::array<double, 2>>& inputs,
                                                       const std::vector<double>& targets)
{
    const std::size_t n = inputs.size();
    auto term = [](std::size_t k, long double u, long double v) -> long double {
        const long double terms[6] = {1.0L, u, v, u * u, u * v, v * v};
        return terms[k];
    };
    std::vector<std::vector<long double>> m(n, std::vector<long double>(n + 1));
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t k = 0; k < n; ++k)
            m[i][k] = term(k, inputs[i][0], inputs[i][1]);
        m[i][n] = targets[i];
    }
    for (std::size_t col = 0; col < n; ++col) {
        std::size_t pivot = col;
        for (std::size_t r = col + 1; r < n; ++r)
            if (std::fabs(m[r][col]) > std::fabs(m[pivot][col]))
                pivot = r;
        if (std::fabs(m[pivot][col]) < 1e-30L)
            return std::nullopt;
        std::swap(m[col], m[pivot]);
        for (std::size_t r = 0; r < n; ++r) {
            if (r == col)
                continue;
            const long double factor = m[r][col] / m[col][col];
            for (std::size_t c = col; c <= n; ++c)
                m[r][c] -= factor * m[col][c];
        }
    }
    std::vector<long double> solution(n);
    for (std::size_t i = 0; i < n; ++i)
        solution[i] = m[i][n] / m[i][i];
    return solution;
}

long double referenceEvaluate(const std::vector<long double>& c, long double u, long double v)
{
    const long double terms[6] = {1.0L, u, v, u * u, u * v, v * v};
    long double sum = 0;
    for (std::size_t k = 0; k < c.size(); ++k)
        sum += c[k] * terms[k];
    return sum;
}

// Six points of a city map: a picture 4000 x 2500 over about 20 x 20 km, slightly bent.
std::vector<CalibrationRecord> cityPoints(std::size_t n, double width = 0.3, double height = 0.2)
{
    const double us[6] = {0.1, 0.9, 0.5, 0.2, 0.8, 0.45};
    const double vs[6] = {0.1, 0.15, 0.9, 0.6, 0.7, 0.35};
    std::vector<CalibrationRecord> points;
    for (std::size_t i = 0; i < n; ++i) {
        CalibrationRecord r;
        r.longitude = 37.6 + us[i] * width;
        r.latitude = 55.75 + vs[i] * height;
        r.x = static_cast<int32_t>(us[i] * 4000 + 30 * us[i] * us[i]);
        r.y = static_cast<int32_t>((1 - vs[i]) * 2500 + 20 * us[i] * vs[i]);
        points.push_back(r);
    }
    return points;
}

class FitAgainstReference : public testing::TestWithParam<int>
{
};

TEST_P(FitAgainstReference, BothDirectionsAgreeWithAPlainSolver)
{
    const std::size_t n = static_cast<std::size_t>(GetParam());
    const std::vector<CalibrationRecord> points = cityPoints(n);
    const auto fit = fitCalibration(points);
    ASSERT_TRUE(fit);
    ASSERT_EQ(fit->x.size(), n);
    ASSERT_EQ(fit->latitude.size(), n);

    std::vector<std::array<double, 2>> geo, map;
    std::vector<double> xs, ys, lons, lats;
    for (const auto& p : points) {
        geo.push_back({p.longitude, p.latitude});
        map.push_back({double(p.x), double(p.y)});
        xs.push_back(p.x);
        ys.push_back(p.y);
        lons.push_back(p.longitude);
        lats.push_back(p.latitude);
    }
    const auto refX = referenceSolve(geo, xs), refY = referenceSolve(geo, ys);
    const auto refLon = referenceSolve(map, lons), refLat = referenceSolve(map, lats);
    ASSERT_TRUE(refX && refY && refLon && refLat);

    // The two polynomials agree over the whole map, not only at the points.
    for (double a = 0; a <= 1.0; a += 0.125) {
        for (double b = 0; b <= 1.0; b += 0.125) {
            const double lon = 37.6 + a * 0.3, lat = 55.75 + b * 0.2;
            const auto got = geoToMap(*fit, lon, lat);
            ASSERT_TRUE(got);
            EXPECT_NEAR(got->x, double(referenceEvaluate(*refX, lon, lat)), 1e-3) << n << " points";
            EXPECT_NEAR(got->y, double(referenceEvaluate(*refY, lon, lat)), 1e-3) << n << " points";
            const double x = a * 4000, y = b * 2500;
            const auto back = mapToGeo(*fit, x, y);
            ASSERT_TRUE(back);
            EXPECT_NEAR(back->x, double(referenceEvaluate(*refLon, x, y)), 1e-9);
            EXPECT_NEAR(back->y, double(referenceEvaluate(*refLat, x, y)), 1e-9);
        }
    }
    // The coefficients themselves, relative to their size.
    for (std::size_t k = 0; k < n; ++k) {
        EXPECT_NEAR(fit->longitude[k], double((*refLon)[k]), 1e-9 * (1 + std::fabs(double((*refLon)[k]))));
        EXPECT_NEAR(fit->x[k], double((*refX)[k]), 1e-6 * (1 + std::fabs(double((*refX)[k]))));
    }
    // Through every point.
    for (const auto& p : points) {
        const auto at = geoToMap(*fit, p.longitude, p.latitude);
        EXPECT_NEAR(at->x, p.x, 1e-6);
        EXPECT_NEAR(at->y, p.y, 1e-6);
    }
}

INSTANTIATE_TEST_SUITE_P(ThreeToSix, FitAgainstReference, testing::Values(3, 4, 5, 6));

// A known polynomial is recovered term by term: the basis is taken in the order 1, λ, φ, λ², λ·φ, φ²
// and cut to the point count, so three points give exactly an affine map and four add λ² only.
TEST(Fit, BasisOrderIsOneLambdaPhiLambdaSquared)
{
    const std::array<double, 6> truth = {-1000.0, 20.0, -30.0, 4.0, 0.0, 0.0};
    const double lons[4] = {10.0, 14.0, 11.0, 17.0};
    const double lats[4] = {50.0, 51.0, 56.0, 53.0};
    for (std::size_t n : {3u, 4u}) {
        std::vector<PlanePoint> inputs;
        std::vector<double> targets;
        for (std::size_t i = 0; i < n; ++i) {
            inputs.push_back({lons[i], lats[i]});
            double t = 0;
            for (std::size_t k = 0; k < n; ++k)
                t += truth[k] * basisTerm(static_cast<int>(k), lons[i], lats[i]);
            targets.push_back(t);
        }
        const auto c = fitPolynomial(inputs, targets);
        ASSERT_TRUE(c);
        ASSERT_EQ(c->size(), n);
        for (std::size_t k = 0; k < n; ++k)
            EXPECT_NEAR((*c)[k], truth[k], 1e-8 * (1 + std::fabs(truth[k]))) << n << " points, term " << k;
    }
    // Four points that lie on an affine map give λ² = 0: nothing is bent that need not be.
    const std::vector<PlanePoint> four = {{10, 50}, {14, 51}, {11, 56}, {17, 53}};
    std::vector<double> affine;
    for (const auto& p : four)
        affine.push_back(5 + 2 * p.x - 3 * p.y);
    const auto c = fitPolynomial(four, affine);
    ASSERT_TRUE(c);
    EXPECT_NEAR((*c)[3], 0.0, 1e-9);
}

// A 30-metre building plan at 37.6° E: the plain basis is nearly singular here (its reciprocal
// condition number is about 1e-16), yet the fit must still pass through its own points.
TEST(Fit, SmallPlanFarFromTheZeroMeridianStaysExact)
{
    const std::vector<CalibrationRecord> points = cityPoints(6, 0.0004, 0.00025);
    const FitQuality quality = assessFit(points);
    ASSERT_TRUE(quality.fit);
    for (const PointQuality& p : quality.points)
        EXPECT_LT(p.residual, 1e-2);
    EXPECT_LT(quality.rmsResidual, 1e-2);
}

TEST(Fit, LeaveOneOutFindsTheMistypedPoint)
{
    // Five points on an exact affine map: each is predicted by the other four perfectly.
    std::vector<CalibrationRecord> points;
    const double lons[5] = {37.50, 37.62, 37.55, 37.70, 37.58};
    const double lats[5] = {55.70, 55.72, 55.80, 55.76, 55.75};
    for (int i = 0; i < 5; ++i)
        points.push_back({static_cast<int32_t>(std::lround((lons[i] - 37.5) * 20000)),
                          static_cast<int32_t>(std::lround((55.8 - lats[i]) * 25000)), lats[i], lons[i]});
    FitQuality quality = assessFit(points);
    ASSERT_TRUE(quality.fit);
    ASSERT_EQ(quality.points.size(), 5u);
    EXPECT_EQ(quality.spareDegreesOfFreedom, 0);
    for (const PointQuality& p : quality.points) {
        ASSERT_TRUE(p.leaveOneOut);
        EXPECT_LT(*p.leaveOneOut, 1e-3);
    }

    // Point 4's latitude mistyped by one minute (about 400 map units here): its own prediction is
    // far off, and the fit is still exact at every point, so only the leave-one-out error tells.
    points[3].latitude += 1.0 / 60;
    quality = assessFit(points);
    ASSERT_TRUE(quality.fit);
    EXPECT_LT(quality.rmsResidual, 1e-6);
    ASSERT_TRUE(quality.points[3].leaveOneOut);
    EXPECT_GT(*quality.points[3].leaveOneOut, 100.0);
    ASSERT_TRUE(quality.rmsLeaveOneOut);
    EXPECT_GT(*quality.rmsLeaveOneOut, 50.0);

    // Three points have nothing to spare for a check.
    const FitQuality three = assessFit(std::vector<CalibrationRecord>(points.begin(), points.begin() + 3));
    ASSERT_TRUE(three.fit);
    for (const PointQuality& p : three.points)
        EXPECT_FALSE(p.leaveOneOut);
    EXPECT_FALSE(three.rmsLeaveOneOut);
}

struct IssueCase
{
    const char* name;
    std::vector<CalibrationRecord> points;
    bool singular;
    std::vector<std::pair<IssueKind, std::vector<int>>> issues;   // expected, in order
};

void PrintTo(const IssueCase& c, std::ostream* out)
{
    *out << c.name;
}

class PointSetCheck : public testing::TestWithParam<IssueCase>
{
};

TEST_P(PointSetCheck, ReportsWhatIsWrong)
{
    const IssueCase& c = GetParam();
    const CalibrationCheck check = checkCalibration(c.points);
    EXPECT_EQ(check.singular, c.singular);
    std::vector<std::pair<IssueKind, std::vector<int>>> got;
    for (const auto& issue : check.issues)
        got.emplace_back(issue.kind, issue.rows);
    EXPECT_EQ(got, c.issues);
    // The check and the fit agree on whether the set can be fitted.
    if (c.points.size() >= 3)
        EXPECT_EQ(fitCalibration(c.points).has_value(), !c.singular);
}

const std::vector<int> All3 = {1, 2, 3}, All4 = {1, 2, 3, 4};

INSTANTIATE_TEST_SUITE_P(
    Cases, PointSetCheck,
    testing::Values(
        IssueCase{"sound_three", {{100, 100, 55.8, 37.5}, {900, 120, 55.8, 37.7}, {500, 800, 55.7, 37.6}}, false, {}},
        IssueCase{"two_points_are_never_checked", {{1, 1, 55, 37}, {1, 1, 55, 37}}, false, {}},
        IssueCase{"collinear_on_the_map",
                  {{100, 100, 55.8, 37.5}, {500, 500, 55.8, 37.7}, {900, 900, 55.7, 37.6}},
                  true,
                  {{IssueKind::CollinearMapPoints, All3}, {IssueKind::SingularReverse, All3}}},
        IssueCase{"collinear_on_the_ground",
                  {{100, 100, 55.8, 37.5}, {900, 120, 55.75, 37.6}, {500, 800, 55.7, 37.7}},
                  true,
                  {{IssueKind::CollinearGeoPoints, All3}, {IssueKind::SingularForward, All3}}},
        IssueCase{"picked_twice",
                  {{100, 100, 55.8, 37.5}, {900, 120, 55.8, 37.7}, {100, 100, 55.7, 37.6}},
                  true,
                  {{IssueKind::DuplicateMapPoints, {1, 3}}, {IssueKind::SingularReverse, All3}}},
        IssueCase{"typed_twice",
                  {{100, 100, 55.8, 37.5}, {900, 120, 55.7, 37.6}, {500, 800, 55.7, 37.6}},
                  true,
                  {{IssueKind::DuplicateGeoPoints, {2, 3}}, {IssueKind::SingularForward, All3}}},
        // Height 0.5 % of the base: on one line; 2 %: a thin but honest triangle.
        IssueCase{"nearly_collinear",
                  {{0, 0, 55.8, 37.5}, {1000, 5, 55.8, 37.7}, {2000, 0, 55.7, 37.6},
                   {1000, 1000, 55.9, 37.65}},
                  false,
                  {{IssueKind::CollinearMapPoints, {1, 2, 3}}}},
        IssueCase{"thin_but_sound",
                  {{0, 0, 55.8, 37.5}, {1000, 40, 55.8, 37.7}, {2000, 0, 55.7, 37.6},
                   {1000, 1000, 55.9, 37.65}},
                  false,
                  {}},
        // Four corners of a sheet bounded by meridians: only two longitudes, so λ² is a sum of 1 and
        // λ over these points and X cannot be fitted; picked one pixel off a rectangle, the reverse
        // fit exists but its X² term rests on that pixel.
        IssueCase{"sheet_corners",
                  {{100, 100, 55.8, 37.5}, {3900, 101, 55.8, 37.7}, {101, 2400, 55.7, 37.5}, {3899, 2399, 55.7, 37.7}},
                  true,
                  {{IssueKind::SingularForward, All4}, {IssueKind::WeakReverse, All4}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Fit, RefusesWhatCannotBeFitted)
{
    const std::vector<CalibrationRecord> three = cityPoints(3);
    EXPECT_FALSE(fitCalibration(cityPoints(2)));
    EXPECT_FALSE(fitCalibration(std::vector<CalibrationRecord>(7, three[0])));
    std::vector<CalibrationRecord> same(3, three[0]);
    EXPECT_FALSE(fitCalibration(same));
    std::vector<CalibrationRecord> huge = three;
    huge[0].latitude = 1e308;
    EXPECT_FALSE(fitCalibration(huge));
    EXPECT_FALSE(geoToMap(CalibrationFit{}, 37, 55));
    EXPECT_FALSE(mapToGeo(CalibrationFit{}, 1, 2));
}

} // namespace
