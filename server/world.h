#pragma once
// The stand-in server's data: its server tables, the enterprise list, the directory files, the
// demo users, the day archive and the log of changes that the clients have still to be told about.
//
// The world is plain data with no lock of its own; the TCP server keeps it behind one mutex.

#include "day_archive_store.h"
#include "servertable.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace msgserver {

// Table names (at most 8 characters on the wire).
inline constexpr std::string_view Table_Objects = "mes";
inline constexpr std::string_view Table_Levels = "ud";
inline constexpr std::string_view Table_ControlledUsers = "cuser";
inline constexpr std::string_view Table_Users = "users";
inline constexpr std::string_view Table_Districts = "fo";
inline constexpr std::string_view Table_Regions = "region";
inline constexpr std::string_view Table_Cities = "city";
inline constexpr std::string_view Directory_FireUnits = "mespch.sp8";

// One client of the monitoring service: an enterprise whose station reports its objects.
struct Enterprise
{
    int32_t number = 0;      // even; the enterprise list index of its objects
    std::string address;     // network address of its station
    std::string title;       // the enterprise's own name
    std::string agency;      // the security agency that runs the station
    std::string cityText;    // "number#name"
    int32_t cityNumber = 0;
    bool linked = true;      // the station's link to the server
    uint32_t lastObject = 0; // object numbers within the enterprise are 1, 2, ...
};

struct DirectoryEntry
{
    uint16_t code = 0;
    std::string text;
};

// A directory file such as "mespch.sp8": codes of one or two bytes with a name each.
struct Directory
{
    std::string name;
    uint8_t codeWidth = 2;
    uint8_t textSize = 40;   // longest name
    std::vector<DirectoryEntry> entries;
};

// What happened, in the order it happened; each client keeps the sequence number it has seen.
struct Change
{
    enum class Kind : uint8_t { Record, TableReload, Directory };
    uint64_t sequence = 0;
    Kind kind = Kind::Record;
    uint16_t index = 0;  // table index, or directory index
    uint32_t row = 0;    // Record: storage row
};

// A demo user as `--list-users` prints it.
struct DemoUser
{
    std::string password;  // clear text
    std::string name;      // Windows-1251
    int32_t level = 0;     // access level ("ud")
    int32_t workplaceLevel = 0;
    std::string role;      // what the user is in the demo (Windows-1251)
};

// About 1.6 MB of log; a client further behind than this reloads its tables.
inline constexpr std::size_t DefaultChangeLogLimit = 100000;

class World
{
public:
    World();

    std::vector<ServerTable>& tables() { return m_tables; }
    const std::vector<ServerTable>& tables() const { return m_tables; }
    ServerTable* table(std::string_view name);
    const ServerTable* table(std::string_view name) const;
    std::optional<std::size_t> tableIndex(std::string_view name) const;
    ServerTable& addTable(std::string name);

    std::vector<Enterprise>& enterprises() { return m_enterprises; }
    const std::vector<Enterprise>& enterprises() const { return m_enterprises; }

    std::vector<Directory>& directories() { return m_directories; }
    const std::vector<Directory>& directories() const { return m_directories; }
    std::optional<std::size_t> directoryIndex(std::string_view name) const;

    std::vector<DemoUser>& demoUsers() { return m_demoUsers; }
    const std::vector<DemoUser>& demoUsers() const { return m_demoUsers; }

    // The events of each day, which the workstations mirror through archive chunks.
    DayArchiveStore& archive() { return m_archive; }
    const DayArchiveStore& archive() const { return m_archive; }

    // Change log. Every change gets the next sequence number (the first is 1).
    void recordChanged(std::size_t table, std::size_t row);
    void tableReloaded(std::size_t table);
    void directoryChanged(std::size_t directory);
    uint64_t lastSequence() const { return m_sequence; }
    // Changes with a sequence number above `seen`, oldest first.
    std::vector<Change> changesAfter(uint64_t seen, std::size_t limit) const;
    // Forgets the changes every client has seen.
    void forgetChangesUpTo(uint64_t sequence);
    std::size_t changeLogSize() const { return m_changes.size(); }
    // The log keeps at most this many changes: beyond it the oldest are forgotten even when a
    // client has not seen them (a client that never polls cannot make the log grow for ever).
    void setChangeLogLimit(std::size_t limit) { m_changeLogLimit = limit; }
    // Whether changes after `seen` were forgotten before a client that saw up to `seen` was told
    // of them: such a client must load its tables again.
    bool changesMissedAfter(uint64_t seen) const { return seen < m_forgottenUnseen; }

private:
    void append(Change change);

    std::vector<ServerTable> m_tables;
    std::vector<Enterprise> m_enterprises;
    std::vector<Directory> m_directories;
    std::vector<DemoUser> m_demoUsers;
    DayArchiveStore m_archive;
    std::deque<Change> m_changes;
    uint64_t m_sequence = 0;
    std::size_t m_changeLogLimit = DefaultChangeLogLimit;
    uint64_t m_forgottenUnseen = 0; // the last change dropped for the limit

};

} // namespace msgserver
