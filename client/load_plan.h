#pragma once
// The load plan of the start-up sequence: every server table and directory file the workstation
// needs before its main window may open, in the order they are requested.
//
// The start-up tick walks the plan and (re)requests entries; the message handlers mark entries
// done when their table or file arrives and activate the entry after it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace client {

enum class PlanKind : uint8_t { ServerTable = 1, DirectoryFile = 2 };

struct PlanEntry
{
    PlanKind kind = PlanKind::ServerTable;
    std::string name;      // Windows-1251
    bool active = false;
    double lastRequest = 0; // local date-time of the last request
    bool done = false;
    int32_t tries = 0;
    std::string caption;   // shown on the splash while the entry loads (Windows-1251)
};

class LoadPlan
{
public:
    void addServerTable(std::string_view name, double now);
    void addDirectoryFile(std::string_view name, double now);

    // The first entry of that kind and name that is not done yet (else the first one) is marked done. With `activateNext`, the entry after
    // it becomes active with its request time a day in the past, so the next tick requests it.
    // Returns false when no entry has that name.
    bool markArrived(PlanKind kind, std::string_view name, double now, bool activateNext);

    std::vector<PlanEntry>& entries() { return m_entries; }
    const std::vector<PlanEntry>& entries() const { return m_entries; }
    bool empty() const { return m_entries.empty(); }
    void clear() { m_entries.clear(); }

private:
    std::vector<PlanEntry> m_entries;
};

} // namespace client
