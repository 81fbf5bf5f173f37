// The committed seed corpora of the table harnesses are what the encoder writes today, and the
// seeds meant to be whole load completely. With WRITE_TABLE_FUZZ_SEEDS=1 the test writes them.

#include "fuzz/table_seeds.h"
#include "records/table_load.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

void checkCorpus(const std::string& folder, const std::vector<std::pair<std::string, std::string>>& seeds)
{
    const std::filesystem::path dir = std::filesystem::path(TEST_SOURCE_DIR) / "../fuzz/corpus" / folder;
    // Any value of the variable, even an empty one, switches to writing, and then nothing is
    // compared.
    const bool write = std::getenv("WRITE_TABLE_FUZZ_SEEDS") != nullptr;
    for (const auto& [name, bytes] : seeds) {
        SCOPED_TRACE(folder + "/" + name);
        if (write) {
            std::ofstream out(dir / name, std::ios::binary);
            out.write(bytes.data(), std::streamsize(bytes.size()));
            ASSERT_TRUE(out.good());
            continue;
        }
        std::ifstream in(dir / name, std::ios::binary);
        // A missing committed file stops this folder here, because ASSERT returns from checkCorpus
        // and skips the remaining seeds.
        ASSERT_TRUE(in.good());
        // Reads the whole file as bytes; the extra parentheses around the first argument keep this
        // a variable rather than a function declaration.
        const std::string committed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(committed, bytes);
    }
}

} // namespace

TEST(TableFuzzSeeds, CorporaMatchTheEncoder)
{
    checkCorpus("table_columns", fuzzseeds::tableColumnsSeeds());
    checkCorpus("record_image", fuzzseeds::recordImageSeeds());
}

TEST(TableFuzzSeeds, WholeSeedsLoadCompletely)
{
    records::TGFBaseC table;
    ASSERT_TRUE(records::applyTableColumns(table, fuzzseeds::everyCodeTable()));
    table.Refresh();
    EXPECT_EQ(table.Count(), 2);
    EXPECT_EQ(table.FieldCount(), fuzzseeds::everyCodeFields().size());
    for (const auto& [name, image] : fuzzseeds::recordImageSeeds()) {
        SCOPED_TRACE(name);
        records::TGFBaseC imaged;
        // Each seed gets a fresh table, so one image's records never carry into the next.
        ASSERT_TRUE(records::applyTableColumns(imaged, fuzzseeds::everyCodeTable()));
        // The record index is 2, one past the two loaded records, for "append", 1 for
        // "every_field" and 0 otherwise; only the "cut" seed is expected to fail.
        EXPECT_EQ(imaged.ApplyRecordImage(name == "append" ? 2 : name == "every_field" ? 1 : 0, image), name != "cut");
    }
}
