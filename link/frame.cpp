/*
 * Builds outgoing transport frames and reads incoming ones from a byte source. frameForSending
 * puts the 21-byte transport header in front of a packet, deflating the packet first when asked.
 * readFrame reads that header and checks its kind and lengths against fixed and per-reader limits.
 * It then reserves memory from an optional shared budget, reads the body in pieces with progress
 * and cancellation checks, and inflates it through inflateExactly. The header is written into room
 * left at the front of the frame, so the body never has to be moved.
 */
#include "link/frame.h"

#include <zlib.h>

#include <algorithm>

namespace serverlink {

namespace {

// Deflate never expands data by more than this factor the other way round: a compressed frame
// claiming more than this many bytes per data byte cannot inflate and is refused before the
// output buffer is allocated.
constexpr int64_t MaxInflateRatio = 1100;
// Gives very short inputs extra room: 10 data bytes may claim up to 10 × 1100 + 1024 = 12024
// original bytes.
constexpr int64_t InflateSlack = 1024;

// Both lengths are int32 on the wire. A negative value, or one above MaxFrameLength, is refused
// before anything is allocated.
bool lengthAcceptable(int32_t length) { return length >= 0 && length <= MaxFrameLength; }

// Deflates the packet straight behind a header-sized gap of the output; false when zlib fails.
bool compressInto(std::string& frame, std::string_view packet)
{
    // compressBound gives deflate's worst-case size, so compress2 has room to write. Afterwards
    // capacity holds the real size, and the frame is shrunk to it.
    uLongf capacity = compressBound(static_cast<uLong>(packet.size()));
    frame.resize(TransportHeaderSize + capacity);
    const int rc = compress2(reinterpret_cast<Bytef*>(frame.data() + TransportHeaderSize), &capacity,
                             reinterpret_cast<const Bytef*>(packet.data()),
                             static_cast<uLong>(packet.size()), FrameCompressionLevel);
    if (rc != Z_OK)
        return false;
    frame.resize(TransportHeaderSize + capacity);
    return true;
}

void putHeader(std::string& frame, const TransportHeader& header)
{
    std::string head;
    head.reserve(TransportHeaderSize);
    records::ByteWriter out(head);
    writeTransportHeader(out, header);
    // The header is built separately and copied over the first 21 bytes, which the caller has
    // already reserved.
    std::copy(head.begin(), head.end(), frame.begin());
}

} // namespace

void writeTransportHeader(records::ByteWriter& out, const TransportHeader& header)
{
    out.u8(header.kind);
    out.zeros(4); // reserved
    out.i32(header.dataLength);
    out.zeros(8); // reserved
    out.i32(header.originalLength);
}

std::optional<TransportHeader> readTransportHeader(records::ByteReader& in)
{
    // Checking for all 21 bytes first keeps a short input from producing a half-filled header.
    if (!in.has(TransportHeaderSize)) {
        in.fail();
        return std::nullopt;
    }
    TransportHeader header;
    header.kind = in.u8();
    in.skip(4);
    header.dataLength = in.i32();
    in.skip(8);
    header.originalLength = in.i32();
    return header;
}

std::string frameForSending(std::string_view packet, bool compress)
{
    const auto original = static_cast<int32_t>(packet.size());
    std::string frame;
    if (compress && compressInto(frame, packet)) {
        const auto dataLength = static_cast<int32_t>(frame.size() - TransportHeaderSize);
        putHeader(frame, {FrameKindCompressed, dataLength, original});
        return frame;
    }
    // Also reached when compression fails. The plain frame carries the packet as is, and both
    // lengths are equal.
    frame.assign(TransportHeaderSize, '\0');
    frame.append(packet);
    putHeader(frame, {FrameKindPlain, original, original});
    return frame;
}

std::optional<std::string> inflateExactly(std::string_view data, int32_t originalLength)
{
    // The ratio check refuses, for example, 100 data bytes that claim 200000 original bytes (the
    // limit is 111024) before the output buffer is allocated.
    if (!lengthAcceptable(originalLength) ||
        originalLength > static_cast<int64_t>(data.size()) * MaxInflateRatio + InflateSlack)
        return std::nullopt;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return std::nullopt;
    std::string out(static_cast<std::size_t>(originalLength), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    int rc = inflate(&stream, Z_FINISH);
    if ((rc == Z_BUF_ERROR || rc == Z_OK) && stream.avail_out == 0) {
        // The output is full but the stream goes on: one byte more tells a stream that is longer
        // than announced from one whose end marker simply had no room to be seen.
        unsigned char spare = 0;
        stream.next_out = &spare;
        stream.avail_out = 1;
        rc = inflate(&stream, Z_FINISH);
        if (stream.avail_out == 0)
            rc = Z_DATA_ERROR;
    }
    // The result is exact only when the stream ended and produced exactly originalLength bytes. A
    // stream that is too short ends with total_out below that length.
    const bool exact = rc == Z_STREAM_END && stream.total_out == static_cast<uLong>(originalLength);
    inflateEnd(&stream);
    if (!exact)
        return std::nullopt;
    return out;
}

FrameResult readFrame(ByteSource& source, const FrameReadOptions& options)
{
    char raw[TransportHeaderSize];
    switch (source.readExactly(raw, sizeof raw, options.headerTimeoutMs)) {
    case ReadStatus::Data:
        break;
    case ReadStatus::Timeout:
        return {FrameStatus::NoHeader, {}};
    case ReadStatus::Closed:
        return {FrameStatus::Closed, {}};
    }
    records::ByteReader in(std::string_view(raw, sizeof raw));
    // The reader holds exactly TransportHeaderSize bytes, so the header read cannot come back
    // empty.
    const TransportHeader header = *readTransportHeader(in);
    if (header.kind != FrameKindPlain && header.kind != FrameKindCompressed)
        return {FrameStatus::UnknownKind, {}};
    if (!lengthAcceptable(header.dataLength) || !lengthAcceptable(header.originalLength))
        return {FrameStatus::BadLength, {}};
    const bool compressed = header.kind == FrameKindCompressed;
    // maxOriginalLength limits only compressed frames. A plain frame's original length is not
    // compared with it.
    if (header.dataLength > options.maxDataLength || (compressed && header.originalLength > options.maxOriginalLength))
        return {FrameStatus::TooLarge, {}};

    std::optional<FrameMemoryBudget::Lease> lease;
    if (options.budget) {
        // The body, and beside it the inflated packet while the body is still held.
        const std::size_t need = static_cast<std::size_t>(header.dataLength)
            + (compressed ? static_cast<std::size_t>(header.originalLength) : 0);
        // A compressed frame of 1000 data bytes and 50000 original bytes asks for 51000. The lease
        // lives until readFrame returns, so it also covers the inflation.
        lease = options.budget->acquire(need, options.budgetWaitMs, options.cancelled);
        if (!lease)
            return {FrameStatus::Busy, {}};
    }

    // The buffer grows with the pieces that actually arrive, never ahead of them.
    const auto total = static_cast<std::size_t>(header.dataLength);
    std::string data;
    if (options.progress)
        options.progress(header.dataLength, 1);
    int timeoutsInRow = 0;
    while (data.size() < total) {
        if (options.cancelled && options.cancelled())
            return {FrameStatus::Closed, {}};
        const std::size_t have = data.size();
        // A 120000-byte body arrives in pieces of 50000, 50000 and 20000.
        const std::size_t piece = std::min(FramePieceSize, total - have);
        data.resize(have + piece);
        const ReadStatus status = source.readExactly(data.data() + have, piece, options.pieceTimeoutMs);
        if (status == ReadStatus::Closed)
            return {FrameStatus::Closed, {}};
        if (status == ReadStatus::Timeout) {
            // A timed-out piece is dropped from the buffer and asked for again in full. Only
            // consecutive time-outs count toward maxPieceTimeouts, and a value of 0 or less sets
            // no limit.
            data.resize(have);
            if (options.maxPieceTimeouts > 0 && ++timeoutsInRow >= options.maxPieceTimeouts)
                return {FrameStatus::Closed, {}};
            continue;
        }
        timeoutsInRow = 0;
        if (options.progress)
            options.progress(header.dataLength, static_cast<int32_t>(data.size()));
    }

    if (header.kind == FrameKindPlain)
        return {FrameStatus::Packet, std::move(data)};
    auto packet = inflateExactly(data, header.originalLength);
    if (!packet)
        return {FrameStatus::InflateError, {}};
    return {FrameStatus::Packet, std::move(*packet)};
}

} // namespace serverlink
