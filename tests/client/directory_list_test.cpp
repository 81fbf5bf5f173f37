// The directory editor's list: read from the server's directory file, changed one entry at a
// time, written back whole.

#include "client/directory_list.h"

#include "records/byteio.h"

#include <gtest/gtest.h>

namespace {

using client::DirectoryList;

// A directory file as the server sends it: name41, four bytes, code width, name size, entries.
std::string directoryFile(uint8_t width, uint8_t size, const std::vector<std::pair<uint16_t, std::string>>& entries)
{
    // Layout: the 41-byte name, four bytes that changeBlock later leaves out, the code width and
    // name size bytes, then each entry as a code followed by its text.
    std::string file;
    records::ByteWriter w(file);
    w.fixedText("mespch.sp8", records::Name41);
    w.i32(0);
    w.u8(width);
    w.u8(size);
    for (const auto& [code, text] : entries) {
        if (width == 1)
            w.u8(static_cast<uint8_t>(code));
        else
            w.u16(code);
        // Each name is padded with blanks to the name size and stored in a field one byte longer,
        // so with width 2 and size 10 an entry takes 2 + 11 = 13 bytes.
        std::string padded = text;
        padded.resize(size, ' ');
        w.fixedText(padded, std::size_t{size} + 1);
    }
    return file;
}

std::vector<std::pair<uint16_t, std::string>> entriesOf(const DirectoryList& list)
{
    std::vector<std::pair<uint16_t, std::string>> out;
    for (const auto& item : list.items())
        out.emplace_back(item.code, item.text);
    return out;
}

TEST(DirectoryList, LoadsSortedByNameWithoutTheBlanksAndDropsACutEntry)
{
    DirectoryList list;
    std::string file = directoryFile(2, 10, {{4, "Delta"}, {1, "alpha"}, {2, "Charlie"}});
    file += std::string(5, 'x'); // a cut fourth entry
    // Load still succeeds: the five stray bytes are fewer than the 13 a whole entry needs and are
    // dropped.
    ASSERT_TRUE(list.load(file));
    EXPECT_EQ(list.name(), "mespch.sp8");
    EXPECT_EQ(list.codeWidth(), 2);
    EXPECT_EQ(list.textSize(), 10);
    // Sorting ignores case, so "alpha" comes before "Charlie" even though lowercase letters follow
    // uppercase in byte order; the padding blanks are gone from the texts.
    EXPECT_EQ(entriesOf(list), (std::vector<std::pair<uint16_t, std::string>>{{1, "alpha"}, {2, "Charlie"}, {4, "Delta"}}));

    DirectoryList refused;
    EXPECT_FALSE(refused.load(directoryFile(3, 10, {{1, "x"}}))) << "a code width other than 1 or 2";
    // 46 bytes is the 41-byte name, the four bytes and only one of the two size bytes.
    EXPECT_FALSE(refused.load(file.substr(0, 46))) << "a head that is not whole";
    // A refused load leaves the list without entries.
    EXPECT_TRUE(refused.items().empty());
}

TEST(DirectoryList, NewEntriesTakeTheSmallestFreeCodeUntilNoneIsLeft)
{
    DirectoryList list;
    ASSERT_TRUE(list.load(directoryFile(2, 10, {{1, "a"}, {2, "b"}, {4, "d"}})));
    // Codes 1, 2 and 4 are taken, so "c" gets the gap 3 and "e" then 5; new entries are appended
    // at the end, not sorted in.
    ASSERT_TRUE(list.add("c"));
    EXPECT_EQ(list.items().back().code, 3);
    ASSERT_TRUE(list.add("e"));
    EXPECT_EQ(list.items().back().code, 5);

    std::vector<std::pair<uint16_t, std::string>> full;
    for (uint16_t code = 1; code <= 255; ++code)
        full.emplace_back(code, "n");
    DirectoryList oneByte;
    ASSERT_TRUE(oneByte.load(directoryFile(1, 3, full)));
    // Every one-byte code from 1 to 255 is taken, so add fails and no entry is added.
    EXPECT_FALSE(oneByte.add("more")) << "one-byte codes end at 255";
    EXPECT_EQ(oneByte.items().size(), 255u);
}

TEST(DirectoryList, TheWholeDirectoryIsWrittenBackInListOrderWithNamesCutAndFilled)
{
    DirectoryList list;
    ASSERT_TRUE(list.load(directoryFile(2, 5, {{1, "a"}, {3, "c"}})));
    ASSERT_TRUE(list.rename(0, "A-long-name"));
    ASSERT_TRUE(list.remove(1));
    ASSERT_TRUE(list.add("b"));
    // Indexes outside the list are refused: after remove(1) and add there are two entries, so 5
    // and -1 both miss.
    EXPECT_FALSE(list.rename(5, "x"));
    EXPECT_FALSE(list.remove(-1));
    const std::string block = list.changeBlock();
    // 41 name bytes, the two size bytes, and two entries of a 2-byte code and 6 text bytes (name
    // size 5 plus one); the four bytes after the name are not written.
    ASSERT_EQ(block.size(), 41u + 2 + 2 * (2 + 6));
    records::ByteReader in(block);
    EXPECT_EQ(in.fixedText(records::Name41), "mespch.sp8");
    EXPECT_EQ(in.u8(), 2);
    EXPECT_EQ(in.u8(), 5);
    EXPECT_EQ(in.u16(), 1);
    EXPECT_EQ(in.fixedText(6), "A-lon") << "cut to the name size";
    EXPECT_EQ(in.u16(), 2) << "code 2 was free";
    EXPECT_EQ(in.fixedText(6), "b    ") << "filled with blanks";
    EXPECT_TRUE(in.ok() && in.atEnd());

    // What is written reads back the same (with the server's four bytes put in).
    DirectoryList again;
    // Putting four zero bytes back after the name turns the block into a file that load accepts.
    ASSERT_TRUE(again.load(block.substr(0, 41) + std::string(4, '\0') + block.substr(41)));
    // Read back, "b    " loses its trailing blanks and the cut name stays "A-lon".
    EXPECT_EQ(entriesOf(again), (std::vector<std::pair<uint16_t, std::string>>{{1, "A-lon"}, {2, "b"}}));
}

} // namespace
