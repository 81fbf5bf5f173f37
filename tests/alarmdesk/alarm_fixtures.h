#pragma once
// Test doubles for the alarm tests: a plain "mes" table, a sound player that records, and a
// message sender that keeps what was queued.

#include "alarmdesk/core/fire_confirmation.h"
#include "alarmdesk/core/object_source.h"
#include "alarmdesk/core/sound_player.h"
#include "records/cp1251.h"

#include <array>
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

class RecordingPlayer : public alarmdesk::SoundPlayer
{
public:
    explicit RecordingPlayer(std::filesystem::path programDir) : m_dir(std::move(programDir)) {}
    void playAsync(const std::filesystem::path& file) override { played.push_back({rel(file), false}); }
    void playToEnd(const std::filesystem::path& file) override { played.push_back({rel(file), true}); }
    std::vector<Played> played;

private:
    std::string rel(const std::filesystem::path& f) const { return f.lexically_relative(m_dir).string(); }
    std::filesystem::path m_dir;
};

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
