// Frame reading on arbitrary socket bytes: frames back to back, each read, validated and, for the
// commands that carry embedded packets, walked.

#include "link/byte_source.h"
#include "link/embedded.h"
#include "link/frame.h"
#include "link/packet.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void walkIfBundle(const serverlink::PacketView& packet)
{
    const std::string_view payload = packet.payload;
    std::size_t start = 0;
    if (packet.header.command == serverlink::Cmd_StatusPoll)
        start = 8;
    else if (packet.header.command != serverlink::Cmd_Updates)
        return;
    if (payload.size() <= start)
        return;
    const auto count = static_cast<uint8_t>(payload[start]);
    const auto walk = serverlink::walkEmbedded(payload, start + 1, count, {});
    if (walk.offset > payload.size())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    serverlink::MemoryByteSource source(bytes);
    serverlink::FrameReadOptions options;
    for (int frames = 0; frames < 64 && !source.atEnd(); ++frames) {
        const auto frame = serverlink::readFrame(source, options);
        if (frame.status == serverlink::FrameStatus::Packet) {
            if (auto packet = serverlink::validatePacket(frame.packet))
                walkIfBundle(*packet);
        } else if (frame.status != serverlink::FrameStatus::InflateError) {
            break; // the stream cannot be followed past this frame
        }
    }
    return 0;
}
