#pragma once
// Packets carried inside a payload (update bundles, status answers, table image sets): inner
// headers and bodies written back to back, without transport headers.

#include "link/packet.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace serverlink {

struct EmbeddedPacket
{
    InnerHeader header;     // command and length of the body as its header gives them
    std::size_t bodyOffset; // where the body starts inside the parent payload
};

// Decodes one body in place and returns the offset just after what it consumed, or nullopt when
// the command is not one it decodes (the walk then skips the body by its length field).
using EmbeddedParser = std::function<std::optional<std::size_t>(const EmbeddedPacket&)>;

struct EmbeddedWalk
{
    std::size_t offset = 0; // after the last packet walked
    uint32_t walked = 0;    // packets handled or skipped
    bool complete = false;  // all `count` packets were walked
};

// Walks `count` embedded packets starting at `offset`. The walk stops early when a header does
// not fit, a skipped body's length does not fit, or the parser returns an offset outside the
// body's remaining payload.
EmbeddedWalk walkEmbedded(std::string_view payload, std::size_t offset, uint32_t count,
                          const EmbeddedParser& parser);

} // namespace serverlink
