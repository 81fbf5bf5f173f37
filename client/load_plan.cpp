#include "load_plan.h"

#include "records/cp1251.h"

namespace client {
namespace {

const std::string& tableCaptionPrefix()
{
    static const std::string prefix = records::cp1251::fromUtf8("Загрузка базы - ");
    return prefix;
}

const std::string& fileCaptionPrefix()
{
    static const std::string prefix = records::cp1251::fromUtf8("Загрузка файла - ");
    return prefix;
}

PlanEntry makeEntry(PlanKind kind, std::string_view name, double now, const std::string& prefix)
{
    PlanEntry entry;
    entry.kind = kind;
    entry.name = std::string(name.substr(0, 255));
    entry.lastRequest = now;
    entry.caption = (prefix + entry.name).substr(0, 255);
    return entry;
}

} // namespace

void LoadPlan::addServerTable(std::string_view name, double now)
{
    m_entries.push_back(makeEntry(PlanKind::ServerTable, name, now, tableCaptionPrefix()));
}

void LoadPlan::addDirectoryFile(std::string_view name, double now)
{
    m_entries.push_back(makeEntry(PlanKind::DirectoryFile, name, now, fileCaptionPrefix()));
}

bool LoadPlan::markArrived(PlanKind kind, std::string_view name, double now, bool activateNext)
{
    // The first entry of that name still waiting; a table the list named twice thus completes
    // both entries in turn instead of re-activating the second one forever.
    std::size_t found = m_entries.size();
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].kind != kind || m_entries[i].name != name)
            continue;
        if (found == m_entries.size())
            found = i;
        if (!m_entries[i].done) {
            found = i;
            break;
        }
    }
    if (found == m_entries.size())
        return false;
    m_entries[found].done = true;
    if (activateNext && found + 1 < m_entries.size()) {
        PlanEntry& next = m_entries[found + 1];
        next.active = true;
        next.tries = 0;
        next.lastRequest = now - 1.0; // a day in the past: requested at the next tick
    }
    return true;
}

} // namespace client
