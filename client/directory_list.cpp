/*
 * Holds a server directory file as a list of coded names. load parses the head and entries and
 * sorts them by name without regard to case. add, rename and remove edit the list in place, and
 * changeBlock writes it out again. The indexes that rename and remove take follow the current list
 * order: sorted after load, with added names at the end.
 */
#include "client/directory_list.h"

#include "records/byteio.h"
#include "records/cp1251.h"

#include <algorithm>

namespace client {

namespace {
constexpr std::size_t NameSlot = records::Name41;
// The name slot, four skipped bytes, then the width and size bytes; a shorter file fails at once.
constexpr std::size_t FileHeadSize = NameSlot + 4 + 2;

std::string withoutTrailingBlanks(std::string text)
{
    // Drops NUL bytes as well as blanks, so a slot filled either way gives its bare name.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0'))
        text.pop_back();
    return text;
}
} // namespace

bool DirectoryList::load(std::string_view file)
{
    if (file.size() < FileHeadSize)
        return false;
    records::ByteReader in(file);
    std::string name = in.fixedText(NameSlot);
    in.skip(4);
    const uint8_t width = in.u8();
    const uint8_t size = in.u8();
    if (!in.ok() || (width != 1 && width != 2))
        return false;
    std::vector<DirectoryItem> items;
    // The code bytes plus a name slot: with two-byte codes and size 40, each entry takes 2 + 41 =
    // 43 bytes.
    const std::size_t entrySize = width + std::size_t{size} + 1;
    while (in.has(entrySize)) {
        DirectoryItem item;
        item.code = width == 1 ? in.u8() : in.u16();
        item.text = withoutTrailingBlanks(in.fixedText(std::size_t{size} + 1));
        items.push_back(std::move(item));
    }
    // Stable, so names that compare equal keep their file order.
    std::stable_sort(items.begin(), items.end(), [](const DirectoryItem& a, const DirectoryItem& b) {
        return records::cp1251::compareNoCase(a.text, b.text) < 0;
    });
    // Members change only here, after every check has passed, so a failed load keeps the previous
    // list.
    m_name = std::move(name);
    m_codeWidth = width;
    m_textSize = size;
    m_items = std::move(items);
    return true;
}

bool DirectoryList::add(std::string_view text)
{
    const uint32_t last = m_codeWidth == 1 ? 255 : 65535;
    std::vector<bool> used(last + 1, false);
    for (const DirectoryItem& item : m_items) {
        if (item.code <= last)
            used[item.code] = true;
    }
    // Code 0 is never handed out; with codes 1, 2 and 4 in use, the new name gets 3.
    for (uint32_t code = 1; code <= last; ++code) {
        if (!used[code]) {
            // Appended at the end and not re-sorted.
            m_items.push_back({static_cast<uint16_t>(code), std::string(text)});
            return true;
        }
    }
    return false;
}

bool DirectoryList::rename(int index, std::string_view text)
{
    if (index < 0 || index >= static_cast<int>(m_items.size()))
        return false;
    m_items[static_cast<std::size_t>(index)].text = std::string(text);
    return true;
}

bool DirectoryList::remove(int index)
{
    if (index < 0 || index >= static_cast<int>(m_items.size()))
        return false;
    m_items.erase(m_items.begin() + index);
    return true;
}

std::string DirectoryList::changeBlock() const
{
    std::string out;
    records::ByteWriter w(out);
    w.fixedText(m_name, NameSlot);
    w.u8(m_codeWidth);
    w.u8(m_textSize);
    for (const DirectoryItem& item : m_items) {
        if (m_codeWidth == 1)
            w.u8(static_cast<uint8_t>(item.code));
        else
            w.u16(item.code);
        // A short text of the name size, its name filled with blanks to the full size.
        std::string padded = item.text.substr(0, m_textSize);
        // Cut, then filled: with size 40, a five-byte name gets 35 blanks and goes into a 41-byte
        // slot.
        padded.resize(m_textSize, ' ');
        w.fixedText(padded, std::size_t{m_textSize} + 1);
    }
    return out;
}

} // namespace client
