#pragma once
// The demo world's past: a few days of believable events before today and the first events of
// today, generated from the world's seed, so a workstation has days to browse from the start.
//
// History changes no object's status: it only fills the day archive.

#include "world.h"

#include <cstdint>

namespace msgserver {

struct HistoryOptions
{
    uint64_t seed = 1;
    int pastDays = 3;            // days before today
    uint32_t eventsPerDay = 300; // about this many per whole day (follow-up events included)
};

// Fills the days before the day of `now` and today up to `now`. The same seed, options and now
// always give the same archive bytes.
void generateArchiveHistory(World& world, const HistoryOptions& options, double now);

} // namespace msgserver
