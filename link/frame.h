#pragma once
// Transport frames: a 21-byte transport header (kind, data length, original length) in front of
// every packet on the socket. The data is the packet itself (kind 0xFF) or the packet compressed
// as one zlib stream (kind 0xF0).

#include "link/byte_source.h"
#include "link/frame_budget.h"
#include "records/byteio.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace serverlink {

inline constexpr std::size_t TransportHeaderSize = 21;
inline constexpr uint8_t FrameKindPlain = 0xFF;
inline constexpr uint8_t FrameKindCompressed = 0xF0;
inline constexpr int FrameCompressionLevel = 1;
// The body is read in pieces of at most this size so that a large table shows progress.
inline constexpr std::size_t FramePieceSize = 50000;
// A length above this is taken as garbage: nothing is allocated for it.
inline constexpr int32_t MaxFrameLength = 256 * 1024 * 1024;

struct TransportHeader
{
    uint8_t kind = FrameKindPlain;
    int32_t dataLength = 0;
    int32_t originalLength = 0;
};

void writeTransportHeader(records::ByteWriter& out, const TransportHeader& header);
// Reads 21 bytes (reserved bytes ignored); nullopt when fewer remain.
std::optional<TransportHeader> readTransportHeader(records::ByteReader& in);

// Transport header plus data. With compression the packet is deflated at level 1; should that
// fail, the plain frame is sent instead.
std::string frameForSending(std::string_view packet, bool compress);

// Inflates a zlib stream to exactly originalLength bytes, allocating exactly that; nullopt when
// the stream is damaged or yields any other length.
std::optional<std::string> inflateExactly(std::string_view data, int32_t originalLength);

enum class FrameStatus : uint8_t {
    Packet,       // a complete packet (inflated when it was compressed); not yet validated
    NoHeader,     // no transport header within the header time-out
    UnknownKind,  // the kind byte is neither 0xFF nor 0xF0; nothing more was read
    BadLength,    // a negative or absurd length; nothing more was read or allocated
    TooLarge,     // a length above this reader's limit; nothing more was read or allocated
    Busy,         // the shared frame memory could not be had in time; nothing more was read
    InflateError, // the compressed data did not inflate to the original length
    Closed,       // the source closed (or gave up) before the frame was complete
};

struct FrameResult
{
    FrameStatus status = FrameStatus::NoHeader;
    std::string packet;
};

struct FrameReadOptions
{
    int headerTimeoutMs = 5000;
    int pieceTimeoutMs = 5000;
    // A body piece that times out is asked for again; after this many time-outs in a row the
    // frame is given up as Closed, so a peer that stalls mid-frame cannot hold the reader forever.
    int maxPieceTimeouts = 6;
    // Called with (data length, 1) before the first piece and (data length, bytes so far) after
    // each piece. May be empty.
    std::function<void(int32_t maximum, int32_t position)> progress;
    // Asked between pieces; true ends the read as Closed (the session is stopping). May be empty.
    std::function<bool()> cancelled;
    // The largest body and the largest packet (after inflation) this reader accepts; a frame
    // declaring more is TooLarge. A server lowers them for what its clients may send.
    int32_t maxDataLength = MaxFrameLength;
    int32_t maxOriginalLength = MaxFrameLength;
    // When set, a frame takes the memory of its body (and of its inflated packet) from this
    // allowance before anything is read, waiting up to budgetWaitMs; Busy when it cannot.
    FrameMemoryBudget* budget = nullptr;
    int budgetWaitMs = 2000;
};

// Reads one frame from the source.
FrameResult readFrame(ByteSource& source, const FrameReadOptions& options);

} // namespace serverlink
