#pragma once
// Decoding of the two lists the server pushes after login as structured messages:
// "Mes_PutGlobalClients" (the enterprise list) and "Mes_PutCity" (geography and the own city).
// Both carry an inner container in a block field of the first record of their table "data".

#include "enterprise_list.h"
#include "region_tree.h"

#include <optional>
#include <string>
#include <string_view>

namespace alarmdesk {

// The enterprise list of a "Mes_PutGlobalClients" body; nullopt when the inner container has no
// table "clients" (the current list then stays as it is).
std::optional<EnterpriseList> decodeEnterpriseList(std::string_view messageBody);

struct CityMessage
{
    Geography geography;
    std::string ownCityText; // "number#name" of this workplace; empty when absent
};

// The geography (tables "fo", "region", "city" of the inner container) and the own city text
// ("name" of the first record of table "city" of the outer container) of a "Mes_PutCity" body.
CityMessage decodeCityMessage(std::string_view messageBody);

} // namespace alarmdesk
