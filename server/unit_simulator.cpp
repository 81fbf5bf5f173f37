/*
 * Computes where each planned simulated unit is at a given time in days. Each unit drives at
 * constant speed round a fixed seven-corner loop about its city's centre, so one time always gives
 * the same positions. The distance driven is wrapped to the loop's perimeter and walked leg by leg
 * to a point in kilometres. That point is then turned into degrees around the city. The state bits
 * come from the same time.
 */
#include "unit_simulator.h"

#include "geography.h"

#include "records/cp1251.h"

#include <array>
#include <cmath>

namespace msgserver {

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr double KmPerDegree = 111.2;
constexpr double SecondsPerDay = 86400.0;
constexpr int RouteCorners = 7;

struct UnitPlan
{
    int32_t id;
    const char* name;       // UTF-8
    int city;               // geography city number
    int32_t type;           // 1 with a state, 2 plain point
    int32_t colour;         // $00BBGGRR
    double routeKm;         // radius of the route round the city centre
    double speedKmH;
    bool goesOffLine;
};

constexpr UnitPlan Plans[SimulatedUnits] = {
    {1, "АЦ-40 ПСЧ-1 Иваново", 12, 1, 0x0000FF, 2.5, 40, false},
    {2, "АЛ-30 ПСЧ-1 Иваново", 12, 1, 0x0000C0, 4.0, 32, true},
    {3, "Патруль 12", 12, 2, 0x800000, 3.2, 25, false},
    {4, "АЦ-40 ПСЧ-2 Москва", 1, 1, 0x0000FF, 6.0, 45, false},
    {5, "АНР-3 ПСЧ-3 Москва", 1, 1, 0x0080FF, 9.0, 50, false},
    {6, "Патруль 77", 1, 2, 0x800000, 4.5, 30, false},
    {7, "АЦ-40 ПСЧ-1 Санкт-Петербург", 25, 1, 0x0000FF, 5.0, 42, false},
    {8, "АЦ-40 ПСЧ-1 Казань", 53, 1, 0x0000FF, 4.0, 38, false},
};

struct Point
{
    double x; // km east of the centre
    double y; // km north
};

// A closed loop of corners round the centre, its radius varied per corner so it looks like
// streets rather than a circle; the same for the same unit every time.
std::array<Point, RouteCorners> route(const UnitPlan& plan)
{
    std::array<Point, RouteCorners> corners{};
    for (int k = 0; k < RouteCorners; ++k) {
        // Corners are evenly spaced in angle, and the whole loop is turned by id * 0.7 so units of
        // one city start apart.
        const double angle = 2 * Pi * k / RouteCorners + plan.id * 0.7;
        // The radius varies between 0.4 and 1.0 times routeKm, depending on the unit and the
        // corner.
        const double radius = plan.routeKm * (0.7 + 0.3 * std::sin(plan.id * 1.3 + k * 2.1));
        corners[static_cast<std::size_t>(k)] = {radius * std::cos(angle), radius * std::sin(angle)};
    }
    return corners;
}

double distance(Point a, Point b)
{
    return std::hypot(b.x - a.x, b.y - a.y);
}

} // namespace

std::vector<drawmap::UnitPosition> unitPositions(double now)
{
    // The time is given in days; a quarter day is 21600 seconds.
    const double seconds = now * SecondsPerDay;
    std::vector<drawmap::UnitPosition> units;
    for (const UnitPlan& plan : Plans) {
        const geography::City* city = geography::city(plan.city);
        // A unit whose city number the geography does not know is left out.
        if (!city)
            continue;
        const auto corners = route(plan);
        double perimeter = 0;
        for (int k = 0; k < RouteCorners; ++k)
            perimeter += distance(corners[static_cast<std::size_t>(k)], corners[static_cast<std::size_t>((k + 1) % RouteCorners)]);
        // At 40 km/h, 90 seconds gives 1 km; fmod starts a new lap each time the perimeter is
        // passed.
        const double driven = std::fmod(seconds * plan.speedKmH / 3600.0, perimeter);
        double along = driven;
        Point at = corners[0];
        for (int k = 0; k < RouteCorners; ++k) {
            const Point a = corners[static_cast<std::size_t>(k)];
            const Point b = corners[static_cast<std::size_t>((k + 1) % RouteCorners)];
            const double leg = distance(a, b);
            // The last leg also takes any rounding leftover, with t capped at 1 so the point never
            // passes the loop's start.
            if (along <= leg || k == RouteCorners - 1) {
                const double t = leg > 0 ? std::min(along / leg, 1.0) : 0;
                at = {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
                break;
            }
            along -= leg;
        }
        drawmap::UnitPosition unit;
        unit.id = plan.id;
        unit.name = records::cp1251::fromUtf8(plan.name);
        unit.type = plan.type;
        unit.colour = plan.colour;
        unit.latitude = city->latitude + at.y / KmPerDegree;
        // A degree of longitude shrinks with the cosine of latitude: at latitude 60, 1 km east is
        // 1 / 55.6 of a degree.
        unit.longitude = city->longitude + at.x / (KmPerDegree * std::cos(city->latitude * Pi / 180));
        const bool busy = driven < perimeter / 3;
        // Off line for three minutes of every fifteen.
        const bool offLine = plan.goesOffLine && std::fmod(seconds, 900.0) < 180.0;
        // Bit 0 is set while busy, the first third of each lap; bit 1 is set while on line.
        unit.state = (busy ? 1 : 0) | (offLine ? 0 : 2);
        units.push_back(std::move(unit));
    }
    return units;
}

} // namespace msgserver
