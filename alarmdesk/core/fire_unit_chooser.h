#pragma once
// The items of the fire-unit chooser, rebuilt from the directory file "mespch.sp8".
// The object list shows an object's fire units by these texts.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace alarmdesk {

struct FireUnitItem
{
    int32_t code = 0;
    std::string text; // Windows-1251
};

class FireUnitChooser
{
public:
    // Rebuilds from the body of a "mespch.sp8" directory file: one empty item with code 0, then
    // every entry from byte 47 (a 2-byte code and a text field of S + 1 bytes, S = byte 46),
    // sorted by text. A short or cut body keeps the entries that are whole.
    void rebuildFromDirectoryBody(std::string_view body);

    const std::vector<FireUnitItem>& items() const { return m_items; }
    int itemCount() const { return static_cast<int>(m_items.size()); }

    // The object list's cell text for a fire-unit code: "<text>(<code>)" when the code is smaller
    // than the number of items and an item has that code; otherwise (and for code 0, "none") empty.
    std::string cellText(int32_t code) const;

private:
    std::vector<FireUnitItem> m_items;
    std::vector<int32_t> m_itemOfCode; // code -> index into m_items, -1 when none
};

} // namespace alarmdesk
