#pragma once
// Mobile units for the map view: a few fire engines and patrol cars that drive round routes in
// their cities. A unit's position is a function of the time alone (each route is a closed loop
// driven at a steady speed), so the simulator keeps no state, needs no thread and answers every
// client the same at the same moment.
//
// Besides moving, each unit goes busy (wide outline) for part of every loop, and one engine drops
// off line for a few minutes now and then, so the map shows every look a unit can have.

#include "map/core/gps_messages.h"

#include <vector>

namespace msgserver {

// The units at the server's local date-time (days since 1899-12-30).
std::vector<drawmap::UnitPosition> unitPositions(double now);

inline constexpr int SimulatedUnits = 8;

} // namespace msgserver
