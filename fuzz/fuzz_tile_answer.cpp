// Tile answers, tile-queue entries, tile requests and unit positions on arbitrary bytes: every
// reader either refuses the bytes or returns values that build back into bytes it reads the same.

#include "map/core/gps_messages.h"
#include "map/core/tile_messages.h"
#include "map/core/tile_queue.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace drawmap;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    if (const auto answer = parseTileAnswer(bytes)) {
        if (answer->png.empty())
            std::abort();
        const auto again = parseTileAnswer(buildTileAnswer(answer->frame, answer->tile, answer->png));
        if (!again || again->frame != answer->frame || !(again->tile == answer->tile) || again->png != answer->png)
            std::abort();
        // What the host makes of it for the view's queue reads back the same.
        const std::string entry = makeTileEntry(answer->tile.x, answer->tile.y, answer->tile.z, answer->frame, answer->png);
        const auto parsed = parseTileEntry(entry);
        if (!parsed || parsed->x != answer->tile.x || parsed->y != answer->tile.y || parsed->z != answer->tile.z
            || parsed->frame != answer->frame || parsed->png != answer->png)
            std::abort();
    }

    if (const auto entry = parseTileEntry(bytes)) {
        if (bytes.size() <= TileEntryHeadSize || entry->png.size() != bytes.size() - TileEntryHeadSize)
            std::abort();
        TileQueue queue;
        if (!queue.push(std::string(bytes)) || queue.take() != std::string(bytes) || !queue.empty())
            std::abort();
    } else if (bytes.size() > TileEntryHeadSize) {
        std::abort(); // every entry longer than its head carries a picture
    }

    if (const auto request = parseTileRequest(bytes)) {
        const auto again = parseTileRequest(buildTileRequest(request->frame, request->tiles));
        if (!again || again->frame != request->frame || again->tiles != request->tiles)
            std::abort();
    }

    if (const auto units = parseUnitsAnswer(bytes)) {
        for (const UnitPosition& unit : *units) {
            if (!(std::abs(unit.longitude) <= 180) || !(std::abs(unit.latitude) <= 90))
                std::abort();
        }
        const auto again = parseUnitsAnswer(buildUnitsAnswer(*units));
        if (!again || again->size() != units->size())
            std::abort();
    }
    return 0;
}
