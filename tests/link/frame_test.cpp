/*
 * Tests the framing layer. frameForSending wraps a packet in a transport header, optionally as a
 * zlib stream, and readFrame takes a frame back from a ScriptedSource, which records every read
 * request and can make chosen requests time out. A read fetches the header first and checks its
 * kind and both lengths against fixed and per-call limits. It can then reserve memory in a
 * FrameMemoryBudget, reads the body in pieces and inflates it to exactly the announced original
 * length. The tests check the status each stage yields and how many bytes were requested before
 * the read stopped.
 */
#include "link/frame.h"
#include "link/packet.h"
#include "scripted_source.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace serverlink;
using linktest::ScriptedSource;

// The dereference assumes the frame holds a whole header.
TransportHeader headerOf(const std::string& frame)
{
    records::ByteReader in(frame);
    return *readTransportHeader(in);
}

// Byte i is (i * 7 + i / 251) & 0xFF; byte 300, for example, is 2101 & 0xFF = 53. The pattern lets
// a packet be compared byte for byte after a round trip.
std::string patternPayload(std::size_t size)
{
    std::string payload(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        payload[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return payload;
}

// Writes any header, even one whose lengths disagree with the data, so bad headers can be fed to
// the reader.
std::string frameWithHeader(TransportHeader header, std::string_view data)
{
    std::string frame;
    records::ByteWriter out(frame);
    writeTransportHeader(out, header);
    out.bytes(data);
    return frame;
}

TEST(FrameSend, EmptyPacketPlainFrameIs39Bytes)
{
    const std::string packet = buildPacket(Cmd_GetTableList, {}, 3);
    const std::string frame = frameForSending(packet, false);
    // A 21-byte transport header plus an 18-byte packet header and no body give 39; a plain
    // frame's two lengths both equal the packet size.
    ASSERT_EQ(frame.size(), 39u);
    const TransportHeader header = headerOf(frame);
    EXPECT_EQ(header.kind, FrameKindPlain);
    EXPECT_EQ(header.dataLength, 18);
    EXPECT_EQ(header.originalLength, 18);
    EXPECT_EQ(frame.substr(TransportHeaderSize), packet);
}

TEST(FrameSend, CompressedFrameCarriesTheZlibStreamAndTheOriginalLength)
{
    // 25000 payload bytes, the last 20000 all alike, so the compressed frame comes out shorter
    // than the packet.
    const std::string payload = patternPayload(5000) + std::string(20000, 'a');
    const std::string packet = buildPacket(Cmd_Message, payload, 9);
    const std::string frame = frameForSending(packet, true);
    const TransportHeader header = headerOf(frame);
    EXPECT_EQ(header.kind, FrameKindCompressed);
    EXPECT_EQ(header.originalLength, static_cast<int32_t>(18 + payload.size()));
    ASSERT_EQ(header.dataLength, static_cast<int32_t>(frame.size() - TransportHeaderSize));
    EXPECT_LT(frame.size(), packet.size());

    // The data is one zlib stream (header 0x78, level-1 flag) of the whole packet.
    EXPECT_EQ(static_cast<uint8_t>(frame[TransportHeaderSize]), 0x78);
    // The buffer is exactly the packet size, and the comparison below checks that the stream
    // inflates to the whole packet.
    std::string inflated(packet.size(), '\0');
    uLongf produced = inflated.size();
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(inflated.data()), &produced,
                         reinterpret_cast<const Bytef*>(frame.data() + TransportHeaderSize),
                         static_cast<uLong>(header.dataLength)),
              Z_OK);
    EXPECT_EQ(inflated, packet);
}

TEST(FrameRead, PlainAndCompressedFramesReadBackToThePacket)
{
    // The same 70000-byte payload is round-tripped both plain and compressed.
    for (bool compress : {false, true}) {
        const std::string packet = buildPacket(Cmd_TableImage, patternPayload(70000), 11);
        ScriptedSource source(frameForSending(packet, compress));
        const FrameResult result = readFrame(source, {});
        ASSERT_EQ(result.status, FrameStatus::Packet) << compress;
        EXPECT_EQ(result.packet, packet) << compress;
    }
}

TEST(FrameRead, BodyComesInPiecesOfAtMost50000WithProgress)
{
    const std::string packet = patternPayload(120000); // the body length is what counts here
    ScriptedSource source(frameForSending(packet, false));
    std::vector<std::pair<int32_t, int32_t>> progress;
    FrameReadOptions options;
    options.progress = [&](int32_t maximum, int32_t position) { progress.emplace_back(maximum, position); };

    const FrameResult result = readFrame(source, options);
    ASSERT_EQ(result.status, FrameStatus::Packet);
    EXPECT_EQ(result.packet, packet);
    // 21 header bytes, then the 120000-byte body as 50000 + 50000 + 20000.
    EXPECT_EQ(source.requests(), (std::vector<std::size_t>{21, 50000, 50000, 20000}));
    // Progress starts at position 1 before any body byte, then reports the running total after
    // each piece, each against the full body length.
    EXPECT_EQ(progress, (std::vector<std::pair<int32_t, int32_t>>{
                            {120000, 1}, {120000, 50000}, {120000, 100000}, {120000, 120000}}));
}

TEST(FrameRead, PieceThatTimesOutIsAskedForAgain)
{
    const std::string packet = patternPayload(120000);
    ScriptedSource source(frameForSending(packet, false));
    // Requests count from 0 with the header as 0: the second piece times out twice and is asked
    // for in full each time.
    source.timeOutRequest(2);
    source.timeOutRequest(3);
    const FrameResult result = readFrame(source, {});
    ASSERT_EQ(result.status, FrameStatus::Packet);
    EXPECT_EQ(result.packet, packet);
    EXPECT_EQ(source.requests(), (std::vector<std::size_t>{21, 50000, 50000, 50000, 50000, 20000}));
}

TEST(FrameRead, StalledBodyIsGivenUpAfterTheTimeOutLimit)
{
    ScriptedSource source(frameForSending(patternPayload(60000), false));
    for (std::size_t i = 2; i < 100; ++i)
        source.timeOutRequest(i);
    FrameReadOptions options;
    // The body needs two pieces; every try at the second times out, and after three timeouts the
    // read gives up as Closed.
    options.maxPieceTimeouts = 3;
    EXPECT_EQ(readFrame(source, options).status, FrameStatus::Closed);
    EXPECT_EQ(source.requests().size(), 5u); // header, first piece, three timed-out tries
}

TEST(FrameRead, CancelledReadStopsBetweenPieces)
{
    ScriptedSource source(frameForSending(patternPayload(120000), false));
    int asked = 0;
    FrameReadOptions options;
    // cancelled is false on its first call and true after, so only the header and first piece are
    // requested.
    options.cancelled = [&] { return ++asked > 1; };
    EXPECT_EQ(readFrame(source, options).status, FrameStatus::Closed);
    EXPECT_EQ(source.requests().size(), 2u);
}

TEST(FrameRead, MissingHeaderAndLostLink)
{
    // A header that times out gives NoHeader; a link ending inside the header (20 of 21 bytes) or
    // one byte short in the body gives Closed, with no partial packet.
    const std::string frame = frameForSending(buildPacket(Cmd_Updates, "abcdef", 0), false);
    {
        ScriptedSource source(frame);
        source.timeOutRequest(0);
        EXPECT_EQ(readFrame(source, {}).status, FrameStatus::NoHeader);
    }
    {
        ScriptedSource source(frame.substr(0, 20));
        EXPECT_EQ(readFrame(source, {}).status, FrameStatus::Closed);
    }
    {
        ScriptedSource source(frame.substr(0, frame.size() - 1));
        const FrameResult result = readFrame(source, {});
        EXPECT_EQ(result.status, FrameStatus::Closed);
        EXPECT_TRUE(result.packet.empty());
    }
}

TEST(FrameRead, UnknownKindReadsNothingMore)
{
    std::string frame = frameForSending(buildPacket(Cmd_Updates, "abcdef", 0), false);
    // The kind is the first header byte; an unknown one stops the read right after the header.
    frame[0] = '\x7F';
    ScriptedSource source(frame);
    EXPECT_EQ(readFrame(source, {}).status, FrameStatus::UnknownKind);
    EXPECT_EQ(source.position(), TransportHeaderSize);
}

struct LengthCase
{
    const char* name;
    uint8_t kind;
    int32_t dataLength;
    int32_t originalLength;
};

class AbsurdLengths : public testing::TestWithParam<LengthCase>
{
};

TEST_P(AbsurdLengths, YieldNoPacketAndReadNothingMore)
{
    const LengthCase& c = GetParam();
    // 1000 body bytes follow each header, but none of them may be requested.
    ScriptedSource source(frameWithHeader({c.kind, c.dataLength, c.originalLength}, patternPayload(1000)));
    EXPECT_EQ(readFrame(source, {}).status, FrameStatus::BadLength);
    EXPECT_EQ(source.requests(), std::vector<std::size_t>{TransportHeaderSize});
}

// Either length can be refused: negative, above MaxFrameLength or at the int32 extremes, and a bad
// original length is refused even for a plain frame.
INSTANTIATE_TEST_SUITE_P(
    Cases, AbsurdLengths,
    testing::Values(LengthCase{"negativeData", FrameKindPlain, -1, 18},
                    LengthCase{"hugeData", FrameKindPlain, MaxFrameLength + 1, MaxFrameLength + 1},
                    LengthCase{"maxIntData", FrameKindCompressed, INT32_MAX, 100},
                    LengthCase{"negativeOriginal", FrameKindCompressed, 100, -5},
                    LengthCase{"hugeOriginal", FrameKindCompressed, 100, MaxFrameLength + 1},
                    LengthCase{"minIntOriginal", FrameKindPlain, 100, INT32_MIN}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FrameRead, BufferGrowsOnlyWithTheBytesThatArrive)
{
    // A frame announcing 200 MiB whose peer sends 10 bytes: only one 50000-byte piece is asked for.
    ScriptedSource source(frameWithHeader({FrameKindPlain, 200 << 20, 200 << 20}, "0123456789"));
    // 200 MiB passes the default length checks, since the status is Closed and not BadLength; the
    // link then ends after 10 bytes.
    EXPECT_EQ(readFrame(source, {}).status, FrameStatus::Closed);
    EXPECT_EQ(source.requests(), (std::vector<std::size_t>{21, 50000}));
}

// Compresses at level 1 into a compressBound-sized buffer, then trims it to the stream's real
// length.
std::string zlibOf(std::string_view bytes)
{
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
              static_cast<uLong>(bytes.size()), 1);
    out.resize(size);
    return out;
}

struct InflateCase
{
    const char* name;
    int32_t originalDelta; // added to the true length
    std::size_t damageAt;  // byte of the stream to flip, npos for none, npos - 1 for the last
    std::size_t cutTo;     // stream length to keep, npos for all
    FrameStatus expected;
};

class CompressedFrames : public testing::TestWithParam<InflateCase>
{
};

TEST_P(CompressedFrames, InflateToExactlyTheOriginalLength)
{
    const InflateCase& c = GetParam();
    const std::string packet = buildPacket(Cmd_TableList, patternPayload(3000), 2);
    std::string stream = zlibOf(packet);
    // LastByte selects the final byte, part of the zlib stream's Adler-32 checksum trailer.
    const std::size_t damageAt = c.damageAt == std::string::npos - 1 ? stream.size() - 1 : c.damageAt;
    if (damageAt != std::string::npos)
        stream[damageAt] = static_cast<char>(stream[damageAt] ^ 0x55);
    if (c.cutTo != std::string::npos)
        stream.resize(c.cutTo);
    // The packet is 18 + 3000 = 3018 bytes, so originalZero's delta of -3018 announces 0.
    const auto original = static_cast<int32_t>(packet.size()) + c.originalDelta;
    ScriptedSource source(frameWithHeader(
        {FrameKindCompressed, static_cast<int32_t>(stream.size()), original}, stream));
    const FrameResult result = readFrame(source, {});
    EXPECT_EQ(result.status, c.expected);
    if (c.expected == FrameStatus::Packet) {
        EXPECT_EQ(result.packet, packet);
    }
}

constexpr std::size_t None = std::string::npos;
constexpr std::size_t LastByte = std::string::npos - 1;
// Inflation must give exactly the announced length: one byte short or long fails just like a
// damaged body, a broken checksum, a stream cut to 10 bytes or an empty one.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompressedFrames,
    testing::Values(InflateCase{"exact", 0, None, None, FrameStatus::Packet},
                    InflateCase{"originalOneShort", -1, None, None, FrameStatus::InflateError},
                    InflateCase{"originalOneLong", 1, None, None, FrameStatus::InflateError},
                    InflateCase{"originalZero", -3018, None, None, FrameStatus::InflateError},
                    InflateCase{"damagedStream", 0, 40, None, FrameStatus::InflateError},
                    InflateCase{"damagedChecksum", 0, LastByte, None, FrameStatus::InflateError},
                    InflateCase{"truncatedStream", 0, None, 10, FrameStatus::InflateError},
                    InflateCase{"emptyStream", 0, None, 0, FrameStatus::InflateError}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FrameRead, ImpossibleRatioIsRefusedBeforeInflating)
{
    // A stream of a few bytes for one input byte is refused when it claims 100 MiB; its true
    // length of 1 gives the byte back.
    const std::string stream = zlibOf("x");
    EXPECT_FALSE(inflateExactly(stream, 100 << 20));
    EXPECT_EQ(inflateExactly(stream, 1), std::optional<std::string>("x"));
}

} // namespace

namespace {

// A frame whose body is a real zlib stream of `original` zero bytes.
std::string zeroBomb(std::size_t original)
{
    // Level 9 packs the zeros far below their original size, so the frame is small on the wire but
    // large once inflated.
    const std::string zeros(original, '\0');
    uLongf capacity = compressBound(static_cast<uLong>(zeros.size()));
    std::string stream(capacity, '\0');
    compress2(reinterpret_cast<Bytef*>(stream.data()), &capacity, reinterpret_cast<const Bytef*>(zeros.data()),
              static_cast<uLong>(zeros.size()), 9);
    stream.resize(capacity);
    return frameWithHeader({FrameKindCompressed, static_cast<int32_t>(stream.size()), static_cast<int32_t>(original)},
                           stream);
}

TEST(FrameLimits, AFrameAboveTheReadersLimitIsRefusedBeforeItsBodyIsRead)
{
    struct Case { const char* what; std::string frame; int32_t maxData; int32_t maxOriginal; FrameStatus expected; };
    const std::string packet = buildPacket(Cmd_Message, patternPayload(3000), 1);
    // A maxOriginal of 1 still reads a 3018-byte plain packet, so that limit does not hold for
    // plain frames, while maxData one below the packet refuses it. The zero frames are compressed,
    // so their original length of 1 MiB, or 1 MiB + 1, meets the inflated-size limit.
    const Case cases[] = {
        {"plain at the limit", frameForSending(packet, false), static_cast<int32_t>(packet.size()), 1, FrameStatus::Packet},
        {"plain one above", frameForSending(packet, false), static_cast<int32_t>(packet.size()) - 1, MaxFrameLength,
         FrameStatus::TooLarge},
        {"compressed within both", zeroBomb(1 << 20), 1 << 20, 1 << 20, FrameStatus::Packet},
        {"compressed inflating above", zeroBomb((1 << 20) + 1), 1 << 20, 1 << 20, FrameStatus::TooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedSource source(c.frame);
        FrameReadOptions options;
        options.maxDataLength = c.maxData;
        options.maxOriginalLength = c.maxOriginal;
        const FrameResult result = readFrame(source, options);
        EXPECT_EQ(result.status, c.expected);
        if (c.expected == FrameStatus::TooLarge) {
            EXPECT_EQ(source.position(), TransportHeaderSize); // nothing of the body was taken
        }
    }
}

TEST(FrameLimits, ALargeFrameWaitsForSharedMemoryAndIsBusyWhenItDoesNotCome)
{
    // A 3 MiB budget: with 2 MiB held, the 2 MiB inflated size plus the compressed body do not
    // fit, so the read waits budgetWaitMs and reports Busy without touching the body.
    FrameMemoryBudget budget(3 << 20, 64 * 1024);
    const std::string frame = zeroBomb(2 << 20);
    FrameReadOptions options;
    options.budget = &budget;
    options.budgetWaitMs = 50;
    {
        auto held = budget.acquire(2 << 20, 0);
        ASSERT_TRUE(held);
        ScriptedSource source(frame);
        EXPECT_EQ(readFrame(source, options).status, FrameStatus::Busy);
        EXPECT_EQ(source.position(), TransportHeaderSize);
    }
    ScriptedSource source(frame);
    // After the hold is released the same frame reads. The peak shows that the body and the
    // inflated packet were counted together, and inUse shows all of it was given back.
    const FrameResult result = readFrame(source, options);
    ASSERT_EQ(result.status, FrameStatus::Packet);
    EXPECT_EQ(result.packet.size(), std::size_t{2} << 20);
    EXPECT_EQ(budget.inUse(), 0u);
    EXPECT_GE(budget.peak(), (std::size_t{2} << 20) + frame.size() - TransportHeaderSize);
}

TEST(FrameMemoryBudget, SmallNeedsAreFreeLargeOnesQueueAndTooLargeOnesAreRefused)
{
    // Capacity 1000; acquire takes a need and a wait in milliseconds, with an optional stop
    // predicate.
    FrameMemoryBudget budget(1000, 10);
    EXPECT_TRUE(budget.acquire(10, 0));
    EXPECT_FALSE(budget.acquire(1001, 1000)); // more than there is: refused at once
    auto first = budget.acquire(600, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(budget.inUse(), 600u);
    // With 600 held, another 600 would exceed 1000, so this waits 20 ms and fails.
    EXPECT_FALSE(budget.acquire(600, 20));
    // Releasing the first hold after 50 ms from another thread lets the waiter below through.
    std::thread giver([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        first.reset();
    });
    // May wait up to 5 s, but is granted once the giver releases.
    auto second = budget.acquire(600, 5000);
    giver.join();
    ASSERT_TRUE(second);
    EXPECT_EQ(budget.inUse(), 600u);
    // A reader that is told to stop gives up its wait at once.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(budget.acquire(600, 5000, [] { return true; }));
    // Under 4 s shows the predicate ended the 5 s wait early.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    second.reset();
    EXPECT_EQ(budget.inUse(), 0u);
}

} // namespace
