#pragma once
// A directory file such as "mespch.sp8" as its editor holds it: codes of one or two bytes with a
// name each. It is read from the server's directory file, changed one entry at a time, and
// written back whole, in the layout the server takes.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace client {

struct DirectoryItem
{
    uint16_t code = 0;
    std::string text; // Windows-1251, without the blanks that fill its slot
};

class DirectoryList
{
public:
    // From a directory file as the server sends it: the name in a 41-byte slot, four bytes, the
    // code width (1 or 2), the name size S, then entries of a code and an S + 1 byte name slot.
    // The entries are sorted by name. False (and nothing changed) for a head that is not whole or
    // a code width other than 1 and 2; a cut last entry is left out.
    bool load(std::string_view file);

    const std::string& name() const { return m_name; }
    uint8_t codeWidth() const { return m_codeWidth; }
    uint8_t textSize() const { return m_textSize; }
    const std::vector<DirectoryItem>& items() const { return m_items; }

    // Adds the name with the smallest code not in use (1 to 255 for one-byte codes, 1 to 65 535
    // for two); false when every code is taken.
    bool add(std::string_view text);
    bool rename(int index, std::string_view text);
    bool remove(int index);

    // The whole directory as the server takes it: the name slot, code width, name size, then
    // every entry in list order, each name cut to the name size and filled with blanks.
    std::string changeBlock() const;

private:
    std::string m_name;
    uint8_t m_codeWidth = 2;
    uint8_t m_textSize = 40;
    std::vector<DirectoryItem> m_items;
};

} // namespace client
