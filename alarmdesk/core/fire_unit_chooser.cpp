/*
 * Turns the fire-unit directory body into code/text items sorted case-insensitively by their
 * Windows-1251 text. It also builds a code-to-index table that cellText reads, so cellText returns
 * only empty texts until rebuildFromDirectoryBody has run.
 */
#include "fire_unit_chooser.h"

#include "records/byteio.h"
#include "records/cp1251.h"

#include <algorithm>

namespace alarmdesk {

namespace {
constexpr std::size_t TextSizeOffset = 46;
constexpr std::size_t EntriesOffset = 47;
} // namespace

void FireUnitChooser::rebuildFromDirectoryBody(std::string_view body)
{
    m_items.clear();
    m_items.push_back(FireUnitItem{0, {}});
    if (body.size() > EntriesOffset) {
        // Each entry is 2 + S + 1 bytes: with byte 46 = 20 the text field is 21 bytes and an entry
        // 23, and reading stops once fewer than 23 bytes remain.
        const std::size_t textField = static_cast<uint8_t>(body[TextSizeOffset]) + 1u;
        records::ByteReader reader(body, EntriesOffset);
        while (reader.has(2 + textField)) {
            FireUnitItem item;
            item.code = reader.u16();
            item.text = reader.fixedText(textField);
            m_items.push_back(std::move(item));
        }
    }
    // The stable sort keeps entries with equal texts in their directory order.
    std::stable_sort(m_items.begin(), m_items.end(), [](const FireUnitItem& a, const FireUnitItem& b) {
        return records::cp1251::compareNoCase(a.text, b.text) < 0;
    });

    m_itemOfCode.assign(m_items.size(), -1);
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        const int32_t code = m_items[i].code;
        // A code at or above the item count gets no slot, and when a code repeats, the first item
        // in sorted order keeps it.
        if (code < static_cast<int32_t>(m_itemOfCode.size()) && m_itemOfCode[code] < 0)
            m_itemOfCode[code] = static_cast<int32_t>(i);
    }
}

std::string FireUnitChooser::cellText(int32_t code) const
{
    // Code 0 means "no fire unit": its empty item would only show "(0)" in every row.
    if (code <= 0 || code >= itemCount())
        return {};
    const int32_t index = m_itemOfCode[static_cast<std::size_t>(code)];
    if (index < 0)
        return {};
    return m_items[static_cast<std::size_t>(index)].text + "(" + std::to_string(code) + ")";
}

} // namespace alarmdesk
