/*
 * Steps through packets written back to back inside a payload, handing each to the caller's parser
 * or skipping its body by the length field, and records how far it got so a cut-short walk can be
 * told from a full one.
 */
#include "link/embedded.h"

namespace serverlink {

EmbeddedWalk walkEmbedded(std::string_view payload, std::size_t offset, uint32_t count,
                          const EmbeddedParser& parser)
{
    EmbeddedWalk walk;
    walk.offset = offset;
    while (walk.walked < count) {
        records::ByteReader in(payload, walk.offset);
        if (!in.ok())
            return walk;
        auto header = readInnerHeader(in);
        if (!header)
            return walk;
        const EmbeddedPacket packet{*header, in.pos()};
        std::optional<std::size_t> next = parser ? parser(packet) : std::nullopt;
        if (!next) {
            if (header->length < 0 || !in.skip(static_cast<std::size_t>(header->length)))
                return walk;
            next = in.pos();
        }
        // An offset that falls before the body or past the payload stops the walk, leaving it
        // incomplete.
        if (*next < packet.bodyOffset || *next > payload.size())
            return walk;
        walk.offset = *next;
        ++walk.walked;
    }
    walk.complete = true;
    return walk;
}

} // namespace serverlink
