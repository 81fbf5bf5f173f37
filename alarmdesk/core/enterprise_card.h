#pragma once
// The enterprise card: the contact data of an enterprise, asked of the server for the agency
// the operator points at, and shown in a read-only window when the answer arrives.

#include "object_registry.h"

#include "records/tgfdatas.h"

#include <array>
#include <optional>
#include <string>

namespace alarmdesk {

// The card's fields in the order of the window's edit boxes.
inline constexpr std::array<const char*, 12> CardFields = {
    "descorg", "region", "city", "address", "tel", "r_fio", "r_tel", "o_fio", "o_tel", "addr_d", "tel_d", "ip"};
using CardTexts = std::array<std::string, CardFields.size()>; // Windows-1251

// The "Mes_GetDataPred" request for the agency list's row; nothing when there is no such row or
// its enterprise index lies outside the enterprise list.
std::optional<std::string> enterpriseCardRequest(const ObjectRegistry& registry, int agencyRow,
                                                 records::TGFDataS::Clock clock = {});

// The texts of the card's first record of table "main"; a missing field gives an empty text.
CardTexts enterpriseCardTexts(const records::TGFDataS& card);

} // namespace alarmdesk
