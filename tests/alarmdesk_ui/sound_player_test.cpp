// The length the sound player reads from a WAV header: how long a synchronous alarm sound may hold
// the window. Files come from the demo sound writer and from hand-made headers.

#include "../alarmdesk/archive_builder.h"

#include "alarmdesk/app/qt_sound_player.h"
#include "records/byteio.h"
#include "server/wav.h"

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
