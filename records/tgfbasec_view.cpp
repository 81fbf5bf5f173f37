// TGFBaseC: the view rebuild (deleted records, filters, master/detail restriction and sort).

#include "records/cp1251.h"
#include "records/tgfbasec.h"

#include <algorithm>
#include <array>

namespace records {

namespace {

// Sort weights of Windows-1251 bytes: case is ignored (both cases weigh as the lower-case
// letter), and ё sorts right after е as in Russian dictionaries, not before а as its byte does.
const std::array<uint8_t, 256>& collationWeights()
{
    static const std::array<uint8_t, 256> weights = [] {
        constexpr unsigned char YoLower = 0xB8, YeLower = 0xE5;
        std::array<uint8_t, 256> order{};
        std::size_t next = 0;
        for (unsigned b = 0; b < 256; ++b) {
            if (b == YoLower)
                continue;
            order[b] = static_cast<uint8_t>(next++);
            if (b == YeLower)
                order[YoLower] = static_cast<uint8_t>(next++);
        }
        std::array<uint8_t, 256> weights{};
        for (unsigned b = 0; b < 256; ++b)
            weights[b] = order[static_cast<unsigned char>(cp1251::toLower(static_cast<char>(b)))];
        return weights;
    }();
    return weights;
}

bool textConditionHolds(std::string_view value, const std::string& condition, uint8_t mode)
{
    switch (mode) {
    case 0: return cp1251::containsNoCase(value, condition);
    case 1: return value.size() >= condition.size() &&
                   cp1251::equalNoCase(value.substr(value.size() - condition.size()), condition);
    case 2: return value.size() >= condition.size() && cp1251::equalNoCase(value.substr(0, condition.size()), condition);
    case 3: return cp1251::equalNoCase(value, condition);
    default: return false;
    }
}

template <typename T>
bool compareHolds(const T& v, const T& c, uint8_t op)
{
    switch (op) {
    case 0: return v == c;
    case 1: return v != c;
    case 2: return v < c;
    case 3: return v > c;
    case 4: return v <= c;
    case 5: return v >= c;
    default: return false;
    }
}

} // namespace

// Evaluates the active conditions of the integer, text and byte fields; fields of other types
// count neither way.
bool TGFBaseC::filterPasses(int record) const
{
    int matches = 0;
    int mismatches = 0;
    for (const auto& fieldPtr : m_fields) {
        const FieldGFB& field = *fieldPtr;
        if (field.m_filterText.empty())
            continue;
        bool holds = false;
        if (field.Type() == gfInteger || field.Type() == gfByte) {
            holds = compareHolds(field.IntegerAt(record), field.m_filterValue, field.m_filterOp);
        } else if (field.Type() == gfText) {
            const std::string value = field.TextAt(record);
            if (field.m_filterOp <= 1) {
                holds = textConditionHolds(value, field.m_filterLower, field.m_filterMode);
                if (field.m_filterOp == 1)
                    holds = !holds;
            } else {
                holds = compareHolds(cp1251::compareNoCase(value, field.m_filterLower), 0, field.m_filterOp);
            }
        } else {
            continue;
        }
        (holds ? matches : mismatches)++;
    }
    if (matches + mismatches == 0)
        return true;
    return m_filterOper == 0 ? mismatches == 0 && matches > 0 : matches > 0;
}

bool TGFBaseC::recordVisible(int record, const FieldGFB* flags, const FieldGFB* slave, int64_t masterValue) const
{
    if (flags && (flags->IntegerAt(record) & RecordFlag_Deleted))
        return false;
    if (m_filtered && !filterPasses(record))
        return false;
    if (slave && static_cast<int32_t>(slave->IntegerAt(record)) != masterValue)
        return false;
    return true;
}

// Sort keys are texts compared case-insensitively. Integer keys are padded on the left with
// zeros to the width of the widest of the smallest and the largest value (the tracking starts at
// 1 048 575 and -1 048 575), other keys to 8 characters, texts and lookup names not at all.
void TGFBaseC::sortView(const FieldGFB& field)
{
    const std::size_t n = m_view.size();
    const bool integerKeys = field.Type() == gfInteger;
    const bool padded = field.Type() != gfText && field.Type() != gfWordLookup;
    std::string arena;
    std::vector<uint32_t> starts(n + 1);
    int64_t smallest = 1048575, largest = -1048575;
    for (std::size_t k = 0; k < n; ++k) {
        starts[k] = static_cast<uint32_t>(arena.size());
        if (integerKeys) {
            const int64_t value = static_cast<int32_t>(field.IntegerAt(m_view[k]));
            smallest = std::min(smallest, value);
            largest = std::max(largest, value);
            arena += std::to_string(value);
        } else if (field.Type() == gfText || field.Type() == gfVarText) {
            arena.append(field.TextViewAt(m_view[k])); // no copy per record
        } else {
            arena += field.TextAt(m_view[k]);
        }
    }
    starts[n] = static_cast<uint32_t>(arena.size());

    std::size_t width = 0;
    if (padded)
        width = integerKeys ? std::max(std::to_string(smallest).size(), std::to_string(largest).size()) : 8;

    // Collation weights in place, then the padding as a prefix of '0' weights when a key is short.
    const auto& weights = collationWeights();
    for (char& c : arena)
        c = static_cast<char>(weights[static_cast<unsigned char>(c)]);
    const char zero = static_cast<char>(weights[static_cast<unsigned char>('0')]);
    std::vector<uint32_t> order(n);
    for (std::size_t k = 0; k < n; ++k)
        order[k] = static_cast<uint32_t>(k);
    auto keyOf = [&](uint32_t k) {
        return std::string_view(arena).substr(starts[k], starts[k + 1] - starts[k]);
    };
    auto less = [&](uint32_t a, uint32_t b) {
        const std::string_view ka = keyOf(a), kb = keyOf(b);
        const std::size_t pa = ka.size() < width ? width - ka.size() : 0;
        const std::size_t pb = kb.size() < width ? width - kb.size() : 0;
        if (pa == 0 && pb == 0)
            return ka < kb;
        // Compare as if both were padded: first the padding zeros, then the characters.
        const std::size_t la = pa + ka.size(), lb = pb + kb.size();
        for (std::size_t i = 0; i < la && i < lb; ++i) {
            const char ca = i < pa ? zero : ka[i - pa];
            const char cb = i < pb ? zero : kb[i - pb];
            if (ca != cb)
                return static_cast<unsigned char>(ca) < static_cast<unsigned char>(cb);
        }
        return la < lb;
    };
    std::stable_sort(order.begin(), order.end(), less);
    std::vector<int32_t> sorted(n);
    for (std::size_t k = 0; k < n; ++k)
        sorted[k] = m_view[order[k]];
    m_view.swap(sorted);
}

// After a rebuild the cursor stays on the record that was current when it is still visible, and
// otherwise on the same position (within the view).
void TGFBaseC::followCurrentRecord(int previousRecord)
{
    if (m_view.empty()) {
        m_recordIndex = 1;
        m_currentRecord = -1;
        return;
    }
    const auto found = std::find(m_view.begin(), m_view.end(), previousRecord);
    if (found != m_view.end()) {
        m_recordIndex = static_cast<int>(found - m_view.begin()) + 1;
    } else {
        m_recordIndex = std::clamp(m_recordIndex, 1, Count());
    }
    m_currentRecord = m_view[static_cast<std::size_t>(m_recordIndex - 1)];
}

void TGFBaseC::Refresh()
{
    if (!m_refreshEnabled || m_fields.empty() || m_inRefresh)
        return;
    struct Guard
    {
        bool& flag;
        explicit Guard(bool& f) : flag(f) { flag = true; }
        ~Guard() { flag = false; }
    } guard(m_inRefresh); // an observer that refreshes this table again does not recurse
    const int previousRecord = m_currentRecord;

    const FieldGFB* sortField = m_sorted ? FindField(m_sort) : nullptr;
    if (!sortField)
        m_sorted = false;
    const FieldGFB* flags = nullptr;
    if (m_fields.size() > 1 && (m_fields[1]->Type() == gfByte || m_fields[1]->Type() == gfByteLookup))
        flags = m_fields[1].get();

    const FieldGFB* slave = nullptr;
    int64_t masterValue = 0;
    if (m_master) {
        slave = FindField(m_slaveField);
        FieldGFB* masterField = m_master->FieldByName(m_masterField);
        if (!masterField) {
            slave = nullptr;
        } else if (slave) {
            try {
                masterValue = masterField->AsInteger();
            } catch (const RangeError&) {
                masterValue = static_cast<int32_t>(masterField->IntegerAt(m_master->CursorRecord()));
            }
        }
    }

    m_view.clear();
    m_view.reserve(static_cast<std::size_t>(m_totalCount));
    for (int record = 1; record <= m_totalCount; ++record) {
        if (recordVisible(record, flags, slave, masterValue))
            m_view.push_back(record);
    }
    if (sortField)
        sortView(*sortField);
    if (m_view.empty())
        m_cursorRecord = -1;
    followCurrentRecord(previousRecord);

    if (!m_editing) {
        notifyObservers([&](TableObserver& o) { o.viewRebuilt(*this, previousRecord); });
        rebuildSlaves(false);
    }
    if (OnRefresh)
        OnRefresh(*this);
}

} // namespace records
