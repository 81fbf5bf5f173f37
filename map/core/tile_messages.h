#pragma once
// The tile requests the view sends and the answers the server gives, as message containers.
//
// Request "Get_OSM": table "main" (command, map = frame number) and table "data" with one record
// per missing tile (x, y, z). Answer "Put_OSM", one message per tile: table "main" (command, map,
// x, y, z) and table "data" with one record whose block "png" holds the tile's PNG bytes.

#include "records/tgfdatas.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace drawmap {

inline constexpr std::string_view TileRequestCommand = "Get_OSM";
inline constexpr std::string_view TileAnswerCommand = "Put_OSM";

struct TileKey
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    bool operator==(const TileKey&) const = default;
};

std::string buildTileRequest(int32_t frame, const std::vector<TileKey>& tiles, records::TGFDataS::Clock clock = {});

struct TileRequest
{
    int32_t frame = 0;
    std::vector<TileKey> tiles;
};
// Reads a request (the server's side); nothing when the payload is not a tile request.
std::optional<TileRequest> parseTileRequest(std::string_view payload);

std::string buildTileAnswer(int32_t frame, const TileKey& tile, std::string_view png, records::TGFDataS::Clock clock = {});

struct TileAnswer
{
    int32_t frame = 0;
    TileKey tile;
    std::string png;
};
// Reads an answer; nothing when the payload is not a tile answer or carries no picture.
std::optional<TileAnswer> parseTileAnswer(std::string_view payload);

} // namespace drawmap
