// Compressed frames: the input is an int32 original length followed by the zlib data of a frame of
// kind 0xF0. Whatever inflates exactly must be a packet that frames and reads back unchanged.

#include "link/byte_source.h"
#include "link/frame.h"
#include "link/packet.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    int32_t originalLength;
    std::memcpy(&originalLength, data, 4);
    const std::string_view stream(reinterpret_cast<const char*>(data) + 4, size - 4);

    std::string frame;
    records::ByteWriter out(frame);
    serverlink::writeTransportHeader(
        out, {serverlink::FrameKindCompressed, static_cast<int32_t>(stream.size()), originalLength});
    out.bytes(stream);

    serverlink::MemoryByteSource source(frame);
    const auto result = serverlink::readFrame(source, {});
    if (result.status != serverlink::FrameStatus::Packet)
        return 0;
    if (result.packet.size() != static_cast<std::size_t>(originalLength))
        std::abort();
    serverlink::validatePacket(result.packet);

    const std::string reframed = serverlink::frameForSending(result.packet, true);
    serverlink::MemoryByteSource again(reframed);
    const auto reread = serverlink::readFrame(again, {});
    if (reread.status != serverlink::FrameStatus::Packet || reread.packet != result.packet)
        std::abort();
    return 0;
}
