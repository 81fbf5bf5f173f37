#pragma once
// The maps the server holds for its enterprises: site plans drawn by the server itself (fence,
// roads, buildings, hydrants, a legend block) and sent as GIF files.
//
// Every enterprise lists the same kinds of map under names of its own ("genplan_12.gif"); one kind
// is listed but never held, so asking for it gives the not-found answer, and some enterprises
// have no maps at all. The pictures come from a small pool (a few variants of each size), each
// drawn the first time it is asked for and kept, so the work and the memory stay bounded however
// many enterprises and requests there are. Listings are computed from the enterprise's number:
// nothing is stored per enterprise. The responder owns one and calls it under the world's lock,
// so a picture is drawn once however many clients ask for it at the same moment.

#include "gif_writer.h"
#include "world.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace msgserver {

struct PlanSize
{
    int width = 0;
    int height = 0;
};

inline constexpr std::array<PlanSize, 3> PlanSizes = {{{640, 480}, {1200, 900}, {2400, 1600}}};
inline constexpr int PlanVariants = 3;

// A site plan in 16 colours; the same size and seed always give the same picture.
IndexedImage drawSitePlan(PlanSize size, uint64_t seed);

// One row of an enterprise's map catalogue (Windows-1251 texts).
struct MapListing
{
    std::string file;
    std::string desc;
};

class SitePlans
{
public:
    // The enterprise's maps in listing order; empty for an enterprise without maps.
    std::vector<MapListing> catalogue(const Enterprise& enterprise) const;

    // The GIF bytes of the enterprise's map named `file`; null when its catalogue has no such name
    // or the map is listed but not held. The name is only compared with the listing.
    const std::string* map(const Enterprise& enterprise, std::string_view file);

    // How many pictures have been drawn so far (at most PlanSizes.size() * PlanVariants).
    std::size_t drawnCount() const;

private:
    struct Plan
    {
        bool drawn = false;
        std::string gif;
    };
    std::array<Plan, PlanSizes.size() * PlanVariants> m_plans;
};

} // namespace msgserver
