// Directory files on arbitrary bytes, as the directory editor and the fire-unit chooser read
// them. What the editor loads must write back (in the file's layout) into a list it loads the
// same, and a second round trip must change nothing; a code it adds must be one not in use.

#include "alarmdesk/core/fire_unit_chooser.h"
#include "client/directory_list.h"

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

namespace {

constexpr std::size_t NameSlot = 41;

// The change block is the file without the four bytes after the name slot.
std::string asFile(const std::string& changeBlock)
{
    std::string file = changeBlock;
    file.insert(NameSlot, std::string(4, '\0'));
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view file(reinterpret_cast<const char*>(data), size);

    alarmdesk::FireUnitChooser chooser;
    chooser.rebuildFromDirectoryBody(file);
    for (int32_t code = -1; code <= chooser.itemCount(); ++code)
        (void)chooser.cellText(code);

    client::DirectoryList list;
    if (!list.load(file))
        return 0;
    if (list.codeWidth() != 1 && list.codeWidth() != 2)
        std::abort();
    const std::size_t entrySize = list.codeWidth() + std::size_t{list.textSize()} + 1;
    if (list.items().size() != (size - NameSlot - 6) / entrySize)
        std::abort();

    client::DirectoryList again;
    if (!again.load(asFile(list.changeBlock())) || again.name() != list.name() ||
        again.codeWidth() != list.codeWidth() || again.textSize() != list.textSize() ||
        again.items().size() != list.items().size())
        std::abort();
    const std::string block = again.changeBlock();
    client::DirectoryList third;
    if (!third.load(asFile(block)) || third.changeBlock() != block)
        std::abort();

    std::set<uint16_t> used;
    for (const client::DirectoryItem& item : list.items())
        used.insert(item.code);
    if (list.add("new")) {
        const uint16_t code = list.items().back().code;
        if (code == 0 || used.count(code) || (list.codeWidth() == 1 && code > 255))
            std::abort();
    }
    list.rename(0, "renamed");
    list.remove(static_cast<int>(list.items().size()) - 1);
    (void)list.changeBlock();
    return 0;
}
