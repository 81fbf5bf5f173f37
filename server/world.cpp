/*
 * Holds the server's tables, directories and a bounded log of changes. Lookups by name scan the
 * vectors and return the first match. Every change goes through append, which stamps the next
 * sequence number and drops the oldest entries beyond the limit. It also notes the highest dropped
 * number, so that changesMissedAfter can tell a client that fell behind to reload. Because entries
 * are only ever removed from the front, the numbers in the deque stay consecutive, and
 * changesAfter relies on that.
 */
#include "world.h"

#include <algorithm>

namespace msgserver {

World::World() = default;

ServerTable* World::table(std::string_view name)
{
    const auto i = tableIndex(name);
    // The pointer points into m_tables, so it is invalidated when addTable makes the vector grow.
    return i ? &m_tables[*i] : nullptr;
}

const ServerTable* World::table(std::string_view name) const
{
    const auto i = tableIndex(name);
    return i ? &m_tables[*i] : nullptr;
}

std::optional<std::size_t> World::tableIndex(std::string_view name) const
{
    for (std::size_t i = 0; i < m_tables.size(); ++i) {
        if (m_tables[i].name() == name)
            return i;
    }
    return std::nullopt;
}

ServerTable& World::addTable(std::string name)
{
    m_tables.emplace_back(std::move(name));
    return m_tables.back();
}

std::optional<std::size_t> World::directoryIndex(std::string_view name) const
{
    for (std::size_t i = 0; i < m_directories.size(); ++i) {
        if (m_directories[i].name == name)
            return i;
    }
    return std::nullopt;
}

void World::recordChanged(std::size_t table, std::size_t row)
{
    // The sequence number 0 here is overwritten by append. The table index is narrowed to 16 bits
    // and the row to 32 bits.
    append({0, Change::Kind::Record, static_cast<uint16_t>(table), static_cast<uint32_t>(row)});
}

void World::tableReloaded(std::size_t table)
{
    append({0, Change::Kind::TableReload, static_cast<uint16_t>(table), 0});
}

void World::directoryChanged(std::size_t directory)
{
    append({0, Change::Kind::Directory, static_cast<uint16_t>(directory), 0});
}

void World::append(Change change)
{
    change.sequence = ++m_sequence;
    m_changes.push_back(change);
    while (m_changes.size() > m_changeLogLimit) {
        // Only entries dropped for the limit update this. Entries dropped by forgetChangesUpTo
        // were already seen by every client, so they do not make a client miss anything.
        m_forgottenUnseen = m_changes.front().sequence;
        m_changes.pop_front();
    }
}

std::vector<Change> World::changesAfter(uint64_t seen, std::size_t limit) const
{
    std::vector<Change> out;
    if (m_changes.empty() || seen >= m_sequence)
        return out;
    // Sequence numbers are consecutive, so the first unseen change is found by subtraction.
    const uint64_t first = m_changes.front().sequence;
    // Example: the front entry is 5 and seen is 7, so start is 3, which is entry 8. When seen lies
    // below the front, start is 0, and the caller must check changesMissedAfter to learn whether
    // anything in between was lost.
    std::size_t start = seen + 1 > first ? static_cast<std::size_t>(seen + 1 - first) : 0;
    for (std::size_t i = start; i < m_changes.size() && out.size() < limit; ++i)
        out.push_back(m_changes[i]);
    return out;
}

void World::forgetChangesUpTo(uint64_t sequence)
{
    while (!m_changes.empty() && m_changes.front().sequence <= sequence)
        m_changes.pop_front();
}

} // namespace msgserver
