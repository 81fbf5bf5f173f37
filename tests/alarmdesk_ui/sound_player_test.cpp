// The programs' sound player: the length it reads from a WAV header (how long a synchronous alarm
// sound may hold the window), and what it reports back for files that play, fail to load or cannot
// be heard for want of an audio output. Files come from the demo sound writer and hand-made headers.

#include "../alarmdesk/archive_builder.h"

#include "alarmdesk/app/qt_sound_player.h"
#include "records/byteio.h"
#include "screens.h"
#include "server/wav.h"

#include <QFile>
#include <QAudioDevice>
#include <QMediaDevices>

#include <gtest/gtest.h>

using alarmdesk::app::QtSoundPlayer;

namespace {

// A RIFF header with the given chunks ("fmt " with a byte rate, others as opaque bytes).
std::string riff(const std::vector<std::pair<std::string, std::string>>& chunks)
{
    std::string body = "WAVE";
    for (const auto& [id, bytes] : chunks) {
        records::ByteWriter w(body);
        w.bytes(id);
        w.u32(static_cast<uint32_t>(bytes.size()));
        w.bytes(bytes);
    }
    std::string out = "RIFF";
    records::ByteWriter(out).u32(static_cast<uint32_t>(body.size()));
    return out + body;
}

std::string format(uint32_t byteRate)
{
    std::string f;
    records::ByteWriter w(f);
    w.u16(1);     // PCM
    w.u16(1);     // one channel
    w.u32(byteRate / 2);
    w.u32(byteRate);
    w.u16(2);     // block align
    w.u16(16);    // bits per sample
    return f;
}

} // namespace

TEST(SoundPlayer, WavDurationComesFromTheHeader)
{
    archive_test::TempFolder folder;
    const msgserver::Tone tones[] = {{880, 300}, {0, 100}, {660, 200}};
    const std::string demo = msgserver::wavOfTones(tones);

    struct Case
    {
        const char* what;
        std::string bytes;
        int expectedMs;
    };
    const Case cases[] = {
        {"demo sound of three tones", demo, 600},
        {"a chunk before the data", riff({{"fmt ", format(44100)}, {"LIST", std::string(10, 'x')}, {"data", std::string(22050, '\0')}}), 500},
        {"no format before the data", riff({{"data", std::string(1000, '\0')}}), 0},
        {"not a RIFF file", "MThd" + demo.substr(4), 0},
        {"cut inside the header", demo.substr(0, 30), 0},
        {"empty file", "", 0},
    };
    for (const Case& c : cases) {
        const auto file = folder.path() / "sound.wav";
        archive_test::writeFile(file, c.bytes);
        EXPECT_EQ(QtSoundPlayer::wavDurationMs(file), c.expectedMs) << c.what;
    }
    EXPECT_EQ(QtSoundPlayer::wavDurationMs(folder.path() / "missing.wav"), 0);
}

namespace {

class Reports : public alarmdesk::SoundObserver
{
public:
    void soundReported(const alarmdesk::SoundReport& report) override { received.push_back(report); }
    std::vector<alarmdesk::SoundReport> received;
};

} // namespace

TEST(SoundPlayer, ReportsWhetherEachSoundStartedOrWhyItFailed)
{
    using alarmdesk::SoundFailure;
    using Kind = alarmdesk::SoundReport::Kind;
    archive_test::TempFolder folder;
    const msgserver::Tone tones[] = {{880, 200}};
    archive_test::writeFile(folder.path() / "good.wav", msgserver::wavOfTones(tones));
    archive_test::writeFile(folder.path() / "garbage.wav", "RIFF and then no WAVE at all");
    std::filesystem::create_directory(folder.path() / "folder.wav");

    QtSoundPlayer player;
    Reports reports;
    player.setObserver(&reports);
    EXPECT_EQ(player.audioOutputAvailable(), !QMediaDevices::audioOutputs().isEmpty());
    // A file that loads starts where the machine has an output, and fails for want of one elsewhere.
    const bool output = player.audioOutputAvailable();
    const Kind playable = output ? Kind::Started : Kind::Failed;

    struct Case
    {
        const char* what;
        std::filesystem::path file;
        bool toEnd;
        Kind kind;
        SoundFailure failure;
    };
    const Case cases[] = {
        {"a WAV file", folder.path() / "good.wav", false, playable, SoundFailure::NoAudioOutput},
        {"the built-in tone loads from the resources", alarmdesk::BuiltInAlarmTone, false, playable,
         SoundFailure::NoAudioOutput},
        {"a missing file", folder.path() / "missing.wav", false, Kind::Failed, SoundFailure::FileMissing},
        {"a missing file played to its end", folder.path() / "missing.wav", true, Kind::Failed,
         SoundFailure::FileMissing},
        {"not a WAV file", folder.path() / "garbage.wav", false, Kind::Failed, SoundFailure::NotPlayable},
        {"a folder", folder.path() / "folder.wav", false, Kind::Failed, SoundFailure::FileUnreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reports.received.clear();
        if (c.toEnd)
            player.playToEnd(c.file);
        else
            player.playAsync(c.file);
        ASSERT_TRUE(waitUntil([&] { return !reports.received.empty(); }, 5000));
        const alarmdesk::SoundReport& first = reports.received.front();
        EXPECT_EQ(first.file, c.file);
        EXPECT_EQ(first.toEnd, c.toEnd);
        EXPECT_EQ(first.kind, c.kind);
        if (c.kind == Kind::Failed)
            EXPECT_EQ(first.failure, c.failure);
        else // it ends too
            EXPECT_TRUE(waitUntil([&] { return reports.received.back().kind == Kind::Finished; }, 5000));
    }
    player.setObserver(nullptr);
}

TEST(SoundPlayer, BuiltInToneIsCompiledInAndLastsTwoSeconds)
{
    QtSoundPlayer player; // registers the resource
    QFile tone(":/alarmdesk/alarm_tone.wav");
    ASSERT_TRUE(tone.open(QIODevice::ReadOnly));
    const QByteArray bytes = tone.readAll();
    EXPECT_EQ(QtSoundPlayer::wavHeaderDurationMs(std::string_view(bytes.constData(), bytes.size())), 2000);
    EXPECT_EQ(QtSoundPlayer::sourceOf(alarmdesk::BuiltInAlarmTone).toString(), "qrc:/alarmdesk/alarm_tone.wav");
}
