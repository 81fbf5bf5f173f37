// A cut at every byte offset of a recorded session. The server's bytes of a real log-in, start-up
// and a few status polls are recorded through the proxy; then, for each offset, the workstation's
// core (the handlers the session feeds, the start-up, the alarm centre with its day archive and
// day files) takes those bytes up to the cut through the frame reader, loses its link there, and
// takes the whole session again as its next log-in. It must end exactly where an uncut session
// ends: the same tables, objects, archive parts, day files and event list.
//
// CTest cuts at every offset of the first frames and around every frame boundary, and at a spread
// over the rest; CUT_REPLAY_ALL=1 cuts at every byte offset of the session.

#include "alarmdesk/app/alarmdesk_app.h"
#include "alarmdesk/core/alarm_center.h"
#include "alarmdesk/core/workstation.h"
#include "client/session_profiles.h"
#include "fault_proxy.h"
#include "link/byte_source.h"
#include "link/frame.h"
#include "link/packet.h"
#include "records/clock.h"
#include "soak_server.h"
#include "workstation_rig.h"

#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

using namespace alarmdesk;

namespace {

struct SilentSession : client::SessionPort
{
    void queuePacket(serverlink::CommandCode, std::string_view) override {}
    void requestAnswer() override {}
    bool queueEmpty() const override { return true; }
    void pollAfter(int) override {}
    bool autoConnect() const override { return true; }
    void clearAutoConnect() override {}
    bool connected() const override { return true; }
    void establish() override {}
    void watchdog() override {}
};

struct CountingView : WorkstationView
{
    int completions = 0;
    std::string stopMessage;
    void showSplash() override {}
    void setSplashText(const std::string&) override {}
    void loginRefused() override {}
    void startupComplete() override { ++completions; }
    void stopProgram(const std::string& message) override { stopMessage = message; }
};

struct SilentPlayer : SoundPlayer
{
    void playAsync(const std::filesystem::path&) override {}
    void playToEnd(const std::filesystem::path&) override {}
};

struct NoSender : MessageSender
{
    bool queueMessage(std::string_view) override { return true; }
};

// Where the frames of the recorded bytes end, as the frame reader finds them.
std::vector<std::size_t> frameEnds(const std::string& bytes)
{
    std::vector<std::size_t> ends;
    serverlink::MemoryByteSource source(bytes);
    serverlink::FrameReadOptions options;
    while (serverlink::readFrame(source, options).status == serverlink::FrameStatus::Packet)
        ends.push_back(source.position());
    return ends;
}

// The workstation's core as the program wires it, fed from memory instead of a socket.
class ReplayedWorkstation
{
public:
    ReplayedWorkstation(const std::filesystem::path& folder, double now)
        : m_now(now),
          m_profile(client::alarmdeskProfile({8, 0, 1, 1})),
          m_workstation(m_session, m_view, [this] { return m_now; }, folder),
          m_alarms(AlarmCenterSetup{folder, folder / "archive"}, m_workstation.registry(), m_workstation.texts(),
                   m_player, m_sender)
    {
        m_workstation.setArchiveChunkHandler([this](std::string_view payload, std::size_t offset, std::size_t) {
            return m_alarms.applyEmbeddedArchiveChunk(payload, offset, {m_now, m_workstation.clockOffset()});
        });
        m_alarms.start(m_now);
    }

    // One connection: the frames whole in `bytes` are taken the way the session takes them, each
    // followed by the timers' ticks; a frame cut short ends the connection.
    void connection(std::string_view bytes)
    {
        serverlink::MemoryByteSource source(bytes);
        serverlink::FrameReadOptions options;
        for (;;) {
            serverlink::FrameResult frame = serverlink::readFrame(source, options);
            if (frame.status != serverlink::FrameStatus::Packet)
                break;
            const auto packet = serverlink::validatePacket(frame.packet, m_profile.startMarks);
            if (!packet)
                continue;
            const auto& order = m_profile.dispatchOrder;
            if (std::find(order.begin(), order.end(), packet->header.command) == order.end())
                continue;
            std::string_view payload = packet->payload;
            if (m_profile.emptyPayloadWhenLengthZero && packet->header.length == 0)
                payload = {};
            m_alarms.packetReceived();
            m_workstation.handlers().dispatch(packet->header.command, payload);
            tick();
        }
    }
    void linkLost() { m_workstation.sessionLost(); }

    // The day files as they are on disk.
    std::array<std::string, PartCount> dayFiles() const
    {
        std::array<std::string, PartCount> files;
        for (int p = 0; p < PartCount; ++p)
            files[p] = m_alarms.archive().files().read(m_alarms.archive().dayName(), static_cast<ArchivePart>(p));
        return files;
    }

    // Everything the workstation holds, as text to compare.
    std::string state() const
    {
        std::string out = "completions " + std::to_string(m_view.completions > 0) + " stop " + m_view.stopMessage + "\n";
        for (const auto& table : m_workstation.tables()) {
            out += "table " + table->Name() + " " + std::to_string(table->TotalCount()) + " view";
            for (const int32_t record : table->View())
                out += " " + std::to_string(record);
            out += "\n";
            for (std::size_t f = 0; f < table->FieldCount(); ++f) {
                const records::FieldGFB& field = table->Field(f);
                out += field.Name() + ":";
                for (int record = 1; record <= table->TotalCount(); ++record)
                    out += field.TextAt(record) + "|";
                out += "\n";
            }
        }
        const MesObjects& objects = m_workstation.objects();
        out += "objects " + std::to_string(objects.count()) + "\n";
        for (int row = 0; row < objects.count(); ++row)
            out += std::to_string(objects.objectNumber(row)) + "=" + std::to_string(objects.status(row)) + " ";
        for (int p = 0; p < PartCount; ++p) {
            const auto part = static_cast<ArchivePart>(p);
            out += "\npart " + std::to_string(p) + " " + std::string(m_alarms.archive().part(part));
            out += "\nfile " + std::to_string(p) + " " + m_alarms.archive().files().read(m_alarms.archive().dayName(), part);
        }
        out += "\nevents " + std::to_string(m_alarms.events().rowCount());
        return out;
    }

private:
    void tick()
    {
        m_workstation.startupTick();
        if (m_view.completions > 0) {
            (void)m_workstation.displayTick();
            (void)m_alarms.displayTick();
        }
    }

    double m_now;
    serverlink::SessionProfile m_profile;
    SilentSession m_session;
    CountingView m_view;
    SilentPlayer m_player;
    NoSender m_sender;
    Workstation m_workstation;
    AlarmCenter m_alarms;
};

// The cut offsets: every offset of the first three frames (the log-in's answers), around every
// frame boundary the last bytes of the frame and every byte of the next frame's transport header
// and a little beyond, then every `stride`-th offset of the rest.
std::set<std::size_t> cutOffsets(std::size_t size, const std::vector<std::size_t>& ends, std::size_t stride)
{
    std::set<std::size_t> cuts;
    if (stride <= 1) {
        for (std::size_t at = 0; at < size; ++at)
            cuts.insert(at);
        return cuts;
    }
    const std::size_t firstFrames = ends.size() > 3 ? ends[2] : size;
    for (std::size_t at = 0; at < std::min(size, firstFrames); ++at)
        cuts.insert(at);
    constexpr std::size_t Before = 3, After = serverlink::TransportHeaderSize + 3;
    for (const std::size_t end : ends)
        for (std::size_t at = end >= Before ? end - Before : 0; at <= end + After && at < size; ++at)
            cuts.insert(at);
    for (std::size_t at = 0; at < size; at += stride)
        cuts.insert(at);
    return cuts;
}

} // namespace

TEST(CutReplay, ACutAtAnyByteOffsetOfARecordedSessionEndsWhereAnUncutSessionEndsAfterTheNextLogIn)
{
    // The recording: a real workstation logs in through the proxy and polls for a few seconds
    // while the server adds events to the day, so the session carries archive chunks.
    SoakServer server(0);
    soak::FaultProxy proxy(server.server->port(), 1);
    std::string recorded;
    double now = 0;
    {
        ProgramFolder folder(proxy.port());
        app::AlarmdeskApp app(folder.options());
        ASSERT_TRUE(logInAs(app, "1111", 60000)) << folder.journal();
        for (int i = 0; i < 20; ++i) {
            server.control("event " + std::to_string(server.someKey) + " 10 replay " + std::to_string(i));
            QTest::qWait(150);
        }
        QTest::qWait(1500);
        recorded = proxy.lastConnectionServerBytes();
        now = records::SystemClock().localDateTime();
    }
    server.server->stop();
    const std::vector<std::size_t> ends = frameEnds(recorded);
    ASSERT_GT(ends.size(), 10u);
    recorded.resize(ends.back()); // a poll's answer may have been under way at the recording's end

    const std::filesystem::path root = std::filesystem::temp_directory_path() /
                                       ("alarmdesk-cut-replay-" + std::to_string(::getpid()));
    auto freshFolder = [&](const std::string& name) {
        const std::filesystem::path folder = root / name;
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        return folder;
    };

    std::string uncut;
    std::array<std::string, PartCount> uncutFiles;
    {
        ReplayedWorkstation clean(freshFolder("clean"), now);
        clean.connection(recorded);
        uncut = clean.state();
        uncutFiles = clean.dayFiles();
    }
    ASSERT_NE(uncut.find("completions 1"), std::string::npos) << "the uncut replay completes its start-up";
    ASSERT_NE(uncut.find("objects 60"), std::string::npos);
    ASSERT_FALSE(uncutFiles[Part_Index].empty()) << "the session carried the day's archive";

    const bool all = std::getenv("CUT_REPLAY_ALL") != nullptr;
    const std::set<std::size_t> cuts = cutOffsets(recorded.size(), ends, all ? 1 : 97);
    int differing = 0, notPrefix = 0;
    for (const std::size_t cut : cuts) {
        ReplayedWorkstation cutShort(freshFolder("cut"), now);
        cutShort.connection(std::string_view(recorded).substr(0, cut));
        cutShort.linkLost();
        // What the cut left on disk is the start of what the whole session writes.
        const auto files = cutShort.dayFiles();
        for (int p = 0; p < PartCount; ++p) {
            if (!uncutFiles[p].starts_with(files[p]) && ++notPrefix <= 5)
                ADD_FAILURE() << "cut at byte " << cut << ": day file " << p << " is no prefix of the uncut session's";
        }
        cutShort.connection(recorded);
        if (cutShort.state() != uncut && ++differing <= 5)
            ADD_FAILURE() << "cut at byte " << cut << " of " << recorded.size() << ": the workstation differs after the next log-in";
    }
    std::printf("cut replay: %zu bytes, %zu frames, %zu cuts; %d day files no prefix after the cut, %d ending elsewhere "
                "than the uncut session\n",
                recorded.size(), ends.size(), cuts.size(), notPrefix, differing);
    EXPECT_EQ(notPrefix, 0);
    EXPECT_EQ(differing, 0);
    std::filesystem::remove_all(root);
}
