/*
 * Writes and reads the 18-byte inner header field by field: start mark, command, length, counter,
 * end mark. Builds outgoing packets from a command and a payload, and checks received packets for
 * their marks.
 */
#include "link/packet.h"

namespace serverlink {

namespace {
constexpr uint8_t CompressedKindMark = 0xF0;
}

void writeInnerHeader(records::ByteWriter& out, const InnerHeader& header)
{
    out.u8(header.startMark);
    out.i32(header.command);
    out.i32(header.length);
    out.i64(header.counter);
    out.u8(header.endMark);
}

std::optional<InnerHeader> readInnerHeader(records::ByteReader& in)
{
    if (!in.has(InnerHeaderSize)) {
        in.fail();
        return std::nullopt;
    }
    InnerHeader header;
    header.startMark = in.u8();
    header.command = in.i32();
    header.length = in.i32();
    header.counter = in.i64();
    header.endMark = in.u8();
    return header;
}

std::string buildPacket(CommandCode command, std::string_view payload, int64_t counter)
{
    std::string packet;
    // Reserving room for the header plus the payload lets the writer append without reallocating.
    packet.reserve(InnerHeaderSize + payload.size());
    records::ByteWriter out(packet);
    InnerHeader header;
    header.command = command;
    header.length = static_cast<int32_t>(payload.size());
    header.counter = counter;
    writeInnerHeader(out, header);
    out.bytes(payload);
    return packet;
}

std::optional<PacketView> validatePacket(std::string_view packet, StartMarks accepted)
{
    records::ByteReader in(packet);
    auto header = readInnerHeader(in);
    if (!header)
        return std::nullopt;
    // 0xF0 passes as a start mark only when the caller asks for PacketOrCompressedKind. The end
    // mark must be 0xFE in every case.
    const bool startOk = header->startMark == PacketStartMark ||
                         (accepted == StartMarks::PacketOrCompressedKind &&
                          header->startMark == CompressedKindMark);
    if (!startOk || header->endMark != PacketEndMark)
        return std::nullopt;
    return PacketView{*header, packet.substr(InnerHeaderSize)};
}

} // namespace serverlink
