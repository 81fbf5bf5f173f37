#pragma once
// The enterprise list: the monitoring service's clients, indexed by the high half of an object
// number. Filled from "Mes_PutGlobalClients".

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace alarmdesk {

struct stru_pred
{
    std::string address; // network address, sent as "ip" in requests
    std::string second;  // carried, not shown
    std::string agency;  // the security agency that runs the station
    std::string city;    // "number#name"
};

class EnterpriseList
{
public:
    // Entries are stored at the enterprise number with its lowest bit cleared (2k and 2k + 1
    // share entry 2k); the list grows to the largest index + 1, gaps stay empty.
    void store(int32_t enterpriseNumber, stru_pred entry);
    void clear()
    {
        m_slots.clear();
        m_entries.clear();
    }

    int size() const { return static_cast<int>(m_slots.size()); }
    bool contains(int32_t index) const { return index >= 0 && index < size(); }
    const stru_pred& at(int32_t index) const
    {
        const int32_t slot = m_slots[static_cast<std::size_t>(index)];
        return slot < 0 ? emptyEntry() : m_entries[static_cast<std::size_t>(slot)];
    }
    // The entries the server sent (the gaps hold none).
    int storedCount() const { return static_cast<int>(m_entries.size()); }

    // Column texts of an object's enterprise: "-" when the index lies outside the list.
    std::string_view cityName(int32_t index) const;  // the part after the first "#"
    std::string_view agencyName(int32_t index) const;
    // The city number before the first "#", or -1 when there is no "#" or no number.
    int32_t cityNumber(int32_t index) const;

    static constexpr int32_t MaxEntries = 1 << 20; // more enterprises than any service has

private:
    static const stru_pred& emptyEntry();

    // Per index the position of its entry in m_entries, -1 for a gap: one large enterprise number
    // costs four bytes per index below it, not a whole entry each.
    std::vector<int32_t> m_slots;
    std::vector<stru_pred> m_entries;
};

// Splits "number#name": the part after the first "#", or the whole text without one.
std::string_view cityNamePart(std::string_view cityText);
// The number before the first "#"; -1 when the text has no "#" or that part is not a number.
int32_t cityNumberPart(std::string_view cityText);

} // namespace alarmdesk
