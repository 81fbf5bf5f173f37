/*
 * Runs linktool's packet, frame and unframe as a separate process and compares their output with
 * the in-process buildPacket and frameForSending. packet reads the payload from stdin and adds a
 * header built from --command and --counter; frame wraps one packet, plain or compressed. unframe
 * reads a stream of frames and prints one JSON line per frame it reaches. It exits with 1 when a
 * frame is invalid or the stream ends or stops early, and usage errors exit with 2.
 */
#include "linktool_runner.h"

#include "link/frame.h"
#include "link/packet.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace {

using namespace serverlink;
using tooltest::runLinktool;

// Splits on newlines and parses each line. A line that is not JSON makes nlohmann's parse throw,
// which fails the test.
std::vector<nlohmann::json> jsonLines(const std::string& text)
{
    std::vector<nlohmann::json> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(nlohmann::json::parse(line));
    return lines;
}

TEST(LinktoolPacket, BuildsHeaderAndPayload)
{
    struct Case
    {
        std::string args;
        CommandCode command;
        int64_t counter;
    };
    // The command is accepted in hex or decimal and the counter in hex, and the two options can
    // come in either order: 0x10 gives counter 16.
    const Case cases[] = {
        {"--command 0x0220003F", Cmd_StatusPoll, 0},
        {"--command 35651642 --counter 77", Cmd_Login, 77},
        {"--counter 0x10 --command 0x02FFFFFF", Cmd_Logout, 16},
    };
    for (const Case& c : cases) {
        // The payload holds a NUL byte, so the 8-byte length is passed explicitly and stdin must
        // carry it whole.
        const auto result = runLinktool("packet " + c.args, std::string("pay\0load", 8));
        EXPECT_EQ(result.exitCode, 0) << c.args;
        EXPECT_EQ(result.out, buildPacket(c.command, std::string("pay\0load", 8), c.counter)) << c.args;
    }
}

TEST(LinktoolPacket, UsageErrors)
{
    // The command is missing or has no value, is not a number, or does not fit in 32 bits; the
    // counter is not a number; an option is unknown.
    for (const char* args : {"packet", "packet --command", "packet --command banana",
                             "packet --command 0x100000000", "packet --command 1 --counter x",
                             "packet --command 1 --bogus"}) {
        const auto result = runLinktool(args, "");
        EXPECT_EQ(result.exitCode, 2) << args;
        EXPECT_TRUE(result.out.empty()) << args;
        EXPECT_FALSE(result.err.empty()) << args;
    }
}

TEST(LinktoolFrame, PlainAndCompressed)
{
    const std::string empty = buildPacket(Cmd_GetTableList, {}, 0);
    auto plain = runLinktool("frame", empty);
    EXPECT_EQ(plain.exitCode, 0);
    EXPECT_EQ(plain.out.size(), 39u);
    EXPECT_EQ(plain.out, frameForSending(empty, false));

    const std::string big = buildPacket(Cmd_Message, std::string(10000, 'z'), 3);
    auto compressed = runLinktool("frame --compress", big);
    EXPECT_EQ(compressed.exitCode, 0);
    ASSERT_GE(compressed.out.size(), TransportHeaderSize);
    // The first byte of a frame gives its kind, and --compress selects the compressed kind.
    EXPECT_EQ(static_cast<uint8_t>(compressed.out[0]), FrameKindCompressed);
    EXPECT_EQ(compressed.out, frameForSending(big, true));

    EXPECT_EQ(runLinktool("frame --fast", empty).exitCode, 2);
}

TEST(LinktoolUnframe, OneJsonLinePerFrame)
{
    std::string badMarks = buildPacket(Cmd_Updates, "x", 0);
    // Clearing byte 17 of the packet is enough to make unframe report this frame as valid:false,
    // while it still reads the frames before it.
    badMarks[17] = 0;
    const std::string time("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
    const std::string stream = frameForSending(buildPacket(Cmd_StatusPoll, time, 0), false) +
                               frameForSending(buildPacket(Cmd_Message, "hello", 42), true) +
                               frameForSending(badMarks, false);
    const auto result = runLinktool("unframe", stream);
    EXPECT_EQ(result.exitCode, 1); // one frame was not valid
    const auto lines = jsonLines(result.out);
    ASSERT_EQ(lines.size(), 3u);
    // The first line is compared as exact text, which fixes member order and format: the command
    // as 8 upper-case hex digits and the payload as lower-case hex.
    EXPECT_EQ(result.out.substr(0, result.out.find('\n')),
              R"({"valid":true,"command":"0x0220003F","length":8,"counter":0,"payload":"0102030405060708"})");
    EXPECT_EQ(lines[1]["command"], "0x02200099");
    EXPECT_EQ(lines[1]["counter"], 42);
    // The five bytes of hello, printed as lower-case hex.
    EXPECT_EQ(lines[1]["payload"], "68656c6c6f");
    EXPECT_EQ(lines[2], nlohmann::json::parse(R"({"valid":false})"));
}

// A partial header at the end or an unknown kind byte stops reading without printing a line, so
// the good frame after the unknown kind is never printed. A header whose body is cut short prints
// valid:false. Empty input prints nothing and exits with 0.
TEST(LinktoolUnframe, StopsAtAnIncompleteHeaderOrUnknownKind)
{
    const std::string good = frameForSending(buildPacket(Cmd_Kick, {}, 1), false);
    std::string unknownKind = good;
    unknownKind[0] = 0x12;
    struct Case
    {
        const char* name;
        std::string input;
        std::vector<bool> valid; // the "valid" member of each line printed
        int exitCode;
    };
    const Case cases[] = {
        {"allValid", good + good, {true, true}, 0},
        {"empty", "", {}, 0},
        {"shortHeaderTail", good + good.substr(0, 20), {true}, 1},
        {"unknownKindThenGood", good + unknownKind + good, {true}, 1},
        {"bodyCutShort", good + good.substr(0, 30), {true, false}, 1},
    };
    for (const Case& c : cases) {
        const auto result = runLinktool("unframe", c.input);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.name;
        std::vector<bool> valid;
        for (const auto& line : jsonLines(result.out))
            valid.push_back(line.at("valid").get<bool>());
        EXPECT_EQ(valid, c.valid) << c.name;
    }
}

} // namespace
