#pragma once
// Packets: an 18-byte inner header (start mark, command, payload length, counter, end mark)
// followed by the payload. Every packet the session sends or receives has this shape, and the
// update bundles and status answers carry further packets of the same shape inside them.

#include "link/commands.h"
#include "records/byteio.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace serverlink {

inline constexpr std::size_t InnerHeaderSize = 18;
inline constexpr uint8_t PacketStartMark = 0xFF;
inline constexpr uint8_t PacketEndMark = 0xFE;

struct InnerHeader
{
    uint8_t startMark = PacketStartMark;
    CommandCode command = 0;
    int32_t length = 0;  // payload bytes after the header, as the sender wrote it
    int64_t counter = 0; // the sender's packet counter; 0 in polls and raw packets
    uint8_t endMark = PacketEndMark;
};

void writeInnerHeader(records::ByteWriter& out, const InnerHeader& header);
// Reads 18 bytes; nullopt (and the reader failed) when fewer remain. The marks are not checked.
std::optional<InnerHeader> readInnerHeader(records::ByteReader& in);

// Inner header with the payload's length and the given counter, then the payload.
std::string buildPacket(CommandCode command, std::string_view payload, int64_t counter);

// Which start marks a receiver accepts. The administration tool also takes 0xF0, the kind byte of
// a compressed frame, as a start mark.
enum class StartMarks : uint8_t { PacketOnly, PacketOrCompressedKind };

struct PacketView
{
    InnerHeader header;
    std::string_view payload; // every byte after the header, whatever the length field says
};

// A packet is valid when it holds a whole header with the start and end marks in place.
std::optional<PacketView> validatePacket(std::string_view packet,
                                         StartMarks accepted = StartMarks::PacketOnly);

} // namespace serverlink
