#pragma once
// The generated demo world: real geography, monitoring stations, monitored objects, fire units,
// access levels, users and controlled users. The same seed and size always give the same world.

#include "world.h"

#include <cstdint>

namespace msgserver {

struct WorldOptions
{
    uint64_t seed = 1;
    uint32_t objects = 300;
};

inline constexpr uint32_t MaxDemoObjects = 1'000'000;

// Module numbers the user base knows; a level's "prog" block has one bit per module.
inline constexpr int32_t Module_Users = 5;
inline constexpr int32_t Module_Alarmdesk = 34;
inline constexpr uint32_t ModuleBlockSize = 128;         // 1024 modules, one bit each
inline constexpr uint32_t ActionBlockSize = 1024 * 8;    // 64 actions of each module

World generateWorld(const WorldOptions& options);

// Fields of a new "mes" record that `add-object` and the generator fill.
struct ObjectFields
{
    std::string name;
    std::string address;
    std::string phone;
    int32_t status = 1;
    std::size_t enterprise = 0;  // position in World::enterprises()
    int32_t mesto[3] = {0, 0, 0};
};

// Where an object of a city stands (degrees): a point near the city centre that depends only on
// the city and the object number, so every run places the same object in the same street. (0, 0)
// for a city the geography does not know.
struct ObjectPlace
{
    double longitude = 0;
    double latitude = 0;
};
ObjectPlace objectPlace(int32_t cityNumber, int64_t objectNumber);

// Appends an object to "mes" (next "n_abs", next object number of its enterprise) and returns its
// row. The city and agency texts and the place come from the enterprise. The change is not
// logged here.
std::size_t addObject(World& world, const ObjectFields& fields);

} // namespace msgserver
