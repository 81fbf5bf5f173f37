// linktool packet / frame / unframe: build packets and transport frames, and decode a stream of
// frames into one JSON line per frame.

#include "command.h"

#include "link/byte_source.h"
#include "link/frame.h"
#include "link/packet.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>

namespace linktool {

namespace {

int runPacket(const std::vector<std::string>& args)
{
    Options options(args, {"--command", "--counter"});
    const auto code = options.integer("--command");
    if (!code)
        throw UsageError{"--command is required"};
    // Codes are 32-bit; 0x80000000 and above are written as their unsigned hex form.
    if (*code < std::numeric_limits<int32_t>::min() || *code > std::numeric_limits<uint32_t>::max())
        throw UsageError{"--command does not fit in 32 bits"};
    const long long counter = options.integer("--counter").value_or(0);
    const auto command = static_cast<serverlink::CommandCode>(static_cast<uint32_t>(*code));
    writeStdout(serverlink::buildPacket(command, readAllStdin(), counter));
    return ExitOk;
}

int runFrame(const std::vector<std::string>& args)
{
    Options options(args, {}, {"--compress"});
    const std::string packet = readAllStdin();
    if (packet.size() > static_cast<std::size_t>(serverlink::MaxFrameLength)) {
        std::fprintf(stderr, "linktool frame: packet larger than %d bytes\n", serverlink::MaxFrameLength);
        return ExitBadData;
    }
    writeStdout(serverlink::frameForSending(packet, options.flag("--compress")));
    return ExitOk;
}

std::string commandHex(serverlink::CommandCode command)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<uint32_t>(command));
    return text;
}

// The JSON line of one frame's result; `valid` tells whether it held a valid packet.
std::string describeFrame(const serverlink::FrameResult& frame, bool& valid)
{
    nlohmann::ordered_json line;
    std::optional<serverlink::PacketView> view;
    if (frame.status == serverlink::FrameStatus::Packet)
        view = serverlink::validatePacket(frame.packet);
    valid = view.has_value();
    line["valid"] = valid;
    if (view) {
        line["command"] = commandHex(view->header.command);
        line["length"] = view->header.length;
        line["counter"] = view->header.counter;
        line["payload"] = toHex(view->payload);
    }
    return line.dump();
}

// One JSON line per frame. It stops at a frame whose header is incomplete or whose kind is unknown
// (nothing printed for it), and after a frame whose body length is absurd or cut short (printed as
// invalid): past those the next frame's start cannot be known. Exit status 0 when the input was
// whole valid frames only, 1 otherwise.
int runUnframe(const std::vector<std::string>& args)
{
    Options options(args, {});
    const std::string input = readAllStdin();
    serverlink::MemoryByteSource source(input);
    const serverlink::FrameReadOptions readOptions;
    bool allValid = true;
    while (!source.atEnd()) {
        if (input.size() - source.position() < serverlink::TransportHeaderSize) {
            allValid = false;
            break;
        }
        const auto frame = serverlink::readFrame(source, readOptions);
        if (frame.status == serverlink::FrameStatus::UnknownKind) {
            allValid = false;
            break;
        }
        bool valid = false;
        writeStdout(describeFrame(frame, valid) + "\n");
        allValid = allValid && valid;
        if (frame.status == serverlink::FrameStatus::BadLength ||
            frame.status == serverlink::FrameStatus::Closed)
            break;
    }
    return allValid ? ExitOk : ExitBadData;
}

CommandRegistration packetCommand{{
    "packet",
    "packet --command CODE [--counter N]",
    "stdin: payload; stdout: the packet (inner header and payload). CODE is decimal or 0x-hex",
    runPacket,
}};

CommandRegistration frameCommand{{
    "frame",
    "frame [--compress]",
    "stdin: one packet; stdout: its transport frame (zlib level 1 with --compress)",
    runFrame,
}};

CommandRegistration unframeCommand{{
    "unframe",
    "unframe",
    "stdin: frames back to back; stdout: one JSON line per frame; exit 1 unless all were valid",
    runUnframe,
}};

} // namespace

} // namespace linktool
