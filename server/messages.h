#pragma once
// Structured messages the server pushes to the workstation once after its login: the enterprise
// list ("Mes_PutGlobalClients") and the geography with the workplace's own city ("Mes_PutCity").

#include "site_plans.h"
#include "world.h"

#include <string>
#include <string_view>
#include <vector>

namespace msgserver {

inline constexpr std::string_view Message_GlobalClients = "Mes_PutGlobalClients";
inline constexpr std::string_view Message_City = "Mes_PutCity";
// A fire confirmed by a duty operator, and by an operator with an own fire unit: table "main" with
// "command", "number" (the object's "abs_abs") and "ip" (its station's address).
inline constexpr std::string_view Message_Confirm = "Mes_PodTr";
inline constexpr std::string_view Message_ConfirmByUnit = "Mes_PodTrP";
// A development probe: the server answers it with the same message.
inline constexpr std::string_view Message_Echo = "Mes_Echo";

// Container: table "main" with "command"; table "data" whose "pred" block is a container with the
// table "clients" (number, address, title, agency name, city text).
std::string globalClientsMessage(const World& world);

// Container: table "main" with "command"; table "data" whose "city" block is a container with the
// tables "fo", "region" and "city"; table "city" whose "name" is the own city text.
std::string cityMessage(const World& world, std::string_view ownCityText);

// The enterprise card a workstation asks for with "Mes_GetDataPred" (by the station's address):
// table "main" with "command" = "Mes_PutDataPred"; table "data" whose "pred" block is a container
// with table "main": region, descorg, city, address, tel, r_fio, r_tel, o_fio, o_tel, addr_d,
// tel_d and ip, every one filled from the demo world (the same enterprise, the same texts).
inline constexpr std::string_view Message_GetCard = "Mes_GetDataPred";
inline constexpr std::string_view Message_Card = "Mes_PutDataPred";
std::string enterpriseCardMessage(const Enterprise& enterprise);

// The maps of an enterprise, asked for with "Mes_GetListMaps" ("command", "number", "ip"): table
// "main" with "command" = "Mes_PutListMaps"; table "maps" with one record per map, texts "file"
// (the name to ask for) and "desc". An enterprise without maps gives the table without records.
inline constexpr std::string_view Message_GetMapList = "Mes_GetListMaps";
inline constexpr std::string_view Message_MapList = "Mes_PutListMaps";
std::string mapListMessage(const std::vector<MapListing>& maps);

// One map, asked for with "Mes_GetMap" ("command", "number", "ip", "file"): table "main" with
// "command" = "Mes_PutMap"; table "map" with one record: "map" (block, the picture's bytes) and
// "file" (the name asked for). A map the server does not hold gives "Mes_PutMapNotFind", table
// "main" alone.
inline constexpr std::string_view Message_GetMap = "Mes_GetMap";
inline constexpr std::string_view Message_Map = "Mes_PutMap";
inline constexpr std::string_view Message_MapNotFound = "Mes_PutMapNotFind";
std::string mapMessage(std::string_view file, std::string_view picture);
std::string mapNotFoundMessage();

// The command name of a received message; empty when the payload is not a container.
std::string messageCommand(std::string_view payload);

} // namespace msgserver
