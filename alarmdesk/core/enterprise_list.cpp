/*
 * Stores enterprise entries sparsely by even index and answers the object list's column lookups.
 * store maps a number to an index and grows m_slots to reach it, filling gaps with -1. It then
 * either replaces the entry the slot already points at or appends a new one to m_entries. Lookups
 * give a dash or -1 outside the list, and the shared empty entry for a gap.
 */
#include "enterprise_list.h"

#include <charconv>

namespace alarmdesk {

namespace {
constexpr std::string_view Dash = "-";
}

void EnterpriseList::store(int32_t enterpriseNumber, stru_pred entry)
{
    // Clearing bit 0 folds 2k+1 onto 2k, so 7 and 6 both store at 6. A negative number stays
    // negative and is dropped.
    const int32_t index = enterpriseNumber & ~1;
    if (index < 0 || index >= MaxEntries)
        return; // a number no enterprise list can hold; growing to it would exhaust memory
    if (index >= size())
        m_slots.resize(static_cast<std::size_t>(index) + 1, -1);
    int32_t& slot = m_slots[static_cast<std::size_t>(index)];
    // A repeated number replaces the earlier entry in place, so storedCount does not grow.
    if (slot >= 0) {
        m_entries[static_cast<std::size_t>(slot)] = std::move(entry);
        return;
    }
    slot = static_cast<int32_t>(m_entries.size());
    m_entries.push_back(std::move(entry));
}

const stru_pred& EnterpriseList::emptyEntry()
{
    static const stru_pred empty;
    return empty;
}

std::string_view EnterpriseList::cityName(int32_t index) const
{
    return contains(index) ? cityNamePart(at(index).city) : Dash;
}

std::string_view EnterpriseList::agencyName(int32_t index) const
{
    return contains(index) ? std::string_view(at(index).agency) : Dash;
}

int32_t EnterpriseList::cityNumber(int32_t index) const
{
    return contains(index) ? cityNumberPart(at(index).city) : -1;
}

std::string_view cityNamePart(std::string_view cityText)
{
    const auto hash = cityText.find('#');
    return hash == std::string_view::npos ? cityText : cityText.substr(hash + 1);
}

int32_t cityNumberPart(std::string_view cityText)
{
    const auto hash = cityText.find('#');
    if (hash == std::string_view::npos)
        return -1;
    std::string_view digits = cityText.substr(0, hash);
    // Spaces around the digits are trimmed: " 12 #Name" gives 12.
    while (!digits.empty() && digits.front() == ' ')
        digits.remove_prefix(1);
    while (!digits.empty() && digits.back() == ' ')
        digits.remove_suffix(1);
    int32_t number = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // Trailing non-digits or an out-of-range value give -1; "12a#x" fails the end check, and "#x"
    // fails the empty check.
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size())
        return -1;
    return number;
}

} // namespace alarmdesk
