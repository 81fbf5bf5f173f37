#pragma once
// The positions of mobile units, asked of the server and answered as message containers.
//
// Request "Get_GPS": table "main" with "command". Answer "Put_GPS": table "main" with "command";
// table "units" with one record per unit: "id" (integer), "name" (text), "type" (integer: 1 unit
// with a state, 2 plain point), "colour" (integer, red in the lowest byte), "lon" and "lat"
// (integer, millionths of a degree), "state" (integer: bit 0 busy, drawn with a wide outline;
// bit 1 on line).

#include "records/tgfdatas.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace drawmap {

inline constexpr std::string_view UnitsRequestCommand = "Get_GPS";
inline constexpr std::string_view UnitsAnswerCommand = "Put_GPS";

struct UnitPosition
{
    int32_t id = 0;
    std::string name;   // Windows-1251
    int32_t type = 1;
    int32_t colour = 0;
    double longitude = 0;
    double latitude = 0;
    int32_t state = 0;
    bool operator==(const UnitPosition&) const = default;
};

std::string buildUnitsRequest(records::TGFDataS::Clock clock = {});
std::string buildUnitsAnswer(const std::vector<UnitPosition>& units, records::TGFDataS::Clock clock = {});
// Nothing when the payload is not a units answer; a record placed off the globe is skipped.
std::optional<std::vector<UnitPosition>> parseUnitsAnswer(std::string_view payload);

} // namespace drawmap
