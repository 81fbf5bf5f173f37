#pragma once
// Test doubles for the alarm tests: a plain "mes" table, a sound player that records, and a
// message sender that keeps what was queued.

#include "alarmdesk/core/fire_confirmation.h"
#include "alarmdesk/core/object_source.h"
#include "alarmdesk/core/sound_player.h"
#include "records/cp1251.h"

#include <array>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace alarm_test {

struct TestObject
{
    int32_t status = 1;
    std::string name = "Объект"; // UTF-8 here, stored as Windows-1251
    int32_t enterprise = 0;
    uint32_t number = 0;
    std::array<int32_t, 3> units{};
};

class TestObjects : public alarmdesk::ObjectSource
{
public:
    explicit TestObjects(std::vector<TestObject> objects = {}) : m_objects(std::move(objects))
    {
        for (auto& o : m_objects)
            o.name = records::cp1251::fromUtf8(o.name);
    }
    int count() const override { return static_cast<int>(m_objects.size()); }
    int32_t status(int r) const override { return m_objects[r].status; }
    std::string_view name(int r) const override { return m_objects[r].name; }
    std::string_view city(int) const override { return {}; }
    std::string_view nameoa(int) const override { return {}; }
    std::string_view tel(int) const override { return {}; }
    std::string_view address(int) const override { return {}; }
    int32_t fireUnit(int r, int which) const override { return m_objects[r].units[which]; }
    bool hasFireUnits() const override { return true; }
    int64_t objectNumber(int r) const override { return (int64_t(m_objects[r].enterprise) << 32) | m_objects[r].number; }
    void setStatus(int r, int32_t status) { m_objects[r].status = status; }

private:
    std::vector<TestObject> m_objects;
};

struct Played
{
    std::string file; // relative to the program directory
    bool toEnd;
    friend bool operator==(const Played&, const Played&) = default;
};

inline std::ostream& operator<<(std::ostream& os, const Played& p)
{
    return os << p.file << (p.toEnd ? " (to end)" : "");
}

// Records what was asked for and reports back at once, the way the programs' player reports later:
// Failed, or Started and then Finished. It can be told that the machine has no audio output, that
// a file fails, or that sounds played without waiting go on until finish() ends them.
class RecordingPlayer : public alarmdesk::SoundPlayer
{
public:
    explicit RecordingPlayer(std::filesystem::path programDir) : m_dir(std::move(programDir)) {}
    void playAsync(const std::filesystem::path& file) override { play(file, false); }
    void playToEnd(const std::filesystem::path& file) override { play(file, true); }
    bool audioOutputAvailable() const override { return m_output; }

    // The machine's outputs changed.
    void setOutput(bool available)
    {
        m_output = available;
        if (observer())
            observer()->audioOutputChanged(available);
    }
    // Ends the oldest sound that is still playing; false when none is.
    bool finish()
    {
        if (m_playing.empty())
            return false;
        const std::filesystem::path file = m_playing.front();
        m_playing.erase(m_playing.begin());
        report({alarmdesk::SoundReport::Kind::Finished, file, false});
        return true;
    }

    std::vector<Played> played;
    // Files (relative to the program directory, or the built-in tone) that fail, and why.
    std::map<std::string, alarmdesk::SoundFailure> failures;
    bool holdAsync = false; // sounds played without waiting play on until finish()

private:
    void play(const std::filesystem::path& file, bool toEnd)
    {
        using Kind = alarmdesk::SoundReport::Kind;
        played.push_back({rel(file), toEnd});
        const auto failure = failures.find(rel(file));
        if (failure != failures.end() || !m_output) {
            report({Kind::Failed, file, toEnd,
                    failure != failures.end() ? failure->second : alarmdesk::SoundFailure::NoAudioOutput});
            return;
        }
        report({Kind::Started, file, toEnd});
        if (holdAsync && !toEnd)
            m_playing.push_back(file);
        else
            report({Kind::Finished, file, toEnd});
    }
    void report(const alarmdesk::SoundReport& r)
    {
        if (observer())
            observer()->soundReported(r);
    }
    std::string rel(const std::filesystem::path& f) const
    {
        return f.is_relative() ? f.string() : f.lexically_relative(m_dir).string();
    }

    std::filesystem::path m_dir;
    bool m_output = true;
    std::vector<std::filesystem::path> m_playing;
};

// The lines of the operator journal in `folder`, without their time stamps.
inline std::vector<std::string> journalLines(const std::filesystem::path& folder)
{
    constexpr std::size_t StampLength = 20; // "yyyy-mm-dd hh:mm:ss "
    std::ifstream in(folder / "alarmdesk.log", std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line.size() >= StampLength ? line.substr(StampLength) : line);
    return lines;
}

class RecordingSender : public alarmdesk::MessageSender
{
public:
    bool queueMessage(std::string_view container) override
    {
        sent.emplace_back(container);
        return true;
    }
    std::vector<std::string> sent;
};

} // namespace alarm_test
