// The GIF encoder and the site plans it writes: every file read back by an independent decoder
// gives exactly the pixels and palette it was made from.

#include "gif_decoder.h"

#include "server/gif_writer.h"
#include "server/site_plans.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using msgserver::IndexedImage;

// A picture whose pixel at (x, y) is pick(x, y) % colours, with a palette of distinct colours.
IndexedImage picture(int width, int height, std::size_t colours, uint8_t (*pick)(int x, int y))
{
    // The palette has `colours` entries. For example, i = 1 gives 0x010203 + 0x400000 = 0x410203,
    // masked to 24 bits. Pixels are stored row by row, matching what the decoder returns.
    IndexedImage image;
    image.width = width;
    image.height = height;
    for (std::size_t i = 0; i < colours; ++i)
        image.palette.push_back(static_cast<uint32_t>(0x010203 * i + 0x400000 * (i % 3)) & 0xFFFFFF);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.pixels.push_back(static_cast<uint8_t>(pick(x, y) % colours));
    return image;
}

// A fixed integer hash of the coordinates: the same picture every run, but with little repetition
// for LZW to find. It keeps bits 15 to 22 of the mixed value.
uint8_t noise(int x, int y)
{
    uint32_t v = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u;
    v ^= v >> 13;
    v *= 0x5bd1e995u;
    return static_cast<uint8_t>(v >> 15);
}

TEST(GifWriter, EveryPictureReadsBackExactly)
{
    struct Case
    {
        const char* what;
        IndexedImage image;
        int minClears;    // clear codes the data must hold (a full table is cleared)
        int widestCode;   // 0: not checked
    };
    // "one pixel" expects 3-bit codes at most: clear, one pixel, end, with no entry ever added
    // past the initial width. The 256-colour noise must reach 12-bit codes and need at least 10
    // clears.
    const Case cases[] = {
        {"one pixel", picture(1, 1, 1, [](int, int) -> uint8_t { return 0; }), 1, 3},
        {"two-colour checker", picture(16, 16, 2, [](int x, int y) -> uint8_t { return (x + y) & 1; }), 1, 0},
        {"three colours, a 4-entry table", picture(40, 7, 3, [](int x, int) -> uint8_t { return x / 3; }), 1, 0},
        {"gradient of 256 colours", picture(512, 64, 256, [](int x, int y) -> uint8_t { return (x + y) & 0xFF; }), 1, 0},
        {"noise of 256 colours fills the table again and again", picture(301, 203, 256, noise), 10, 12},
        {"noise of 16 colours", picture(257, 129, 16, noise), 2, 12},
        {"one flat colour, long runs", picture(3000, 400, 2, [](int, int) -> uint8_t { return 1; }), 1, 0},
        {"one row", picture(1000, 1, 5, [](int x, int) -> uint8_t { return x / 7; }), 1, 0},
        {"one column", picture(1, 1000, 5, [](int, int y) -> uint8_t { return y / 7; }), 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string gif = msgserver::encodeGif(c.image);
        ASSERT_FALSE(gif.empty());
        EXPECT_EQ(gif.substr(0, 6), "GIF89a");
        std::string error;
        const std::optional<gifcheck::Picture> read = gifcheck::decode(gif, &error);
        ASSERT_TRUE(read) << error;
        EXPECT_EQ(read->width, c.image.width);
        EXPECT_EQ(read->height, c.image.height);
        EXPECT_TRUE(read->pixels == c.image.pixels) << "the pixels differ";
        // The global table is the palette padded with black to a power of two (2 entries at least).
        ASSERT_GE(read->palette.size(), std::max<std::size_t>(2, c.image.palette.size()));
        EXPECT_LT(read->palette.size(), std::max<std::size_t>(4, 2 * c.image.palette.size()));
        for (std::size_t i = 0; i < read->palette.size(); ++i)
            EXPECT_EQ(read->palette[i], i < c.image.palette.size() ? c.image.palette[i] : 0u) << i;
        EXPECT_GE(read->clearCodes, c.minClears);
        if (c.widestCode) {
            EXPECT_EQ(read->widestCode, c.widestCode);
        }
    }
}

TEST(GifWriter, PicturesThatCannotBeAGifGiveNothing)
{
    // A valid 4x3 two-colour picture, checked to encode, so each case below fails only because of
    // its one change.
    const IndexedImage good = picture(4, 3, 2, [](int x, int) -> uint8_t { return x & 1; });
    ASSERT_FALSE(msgserver::encodeGif(good).empty());
    struct Case
    {
        const char* what;
        void (*spoil)(IndexedImage&);
    };
    // pixels[5] = 2 is outside the 2-entry palette; 65536 does not fit the 16-bit width field.
    const Case cases[] = {
        {"no width", [](IndexedImage& i) { i.width = 0; i.pixels.clear(); }},
        {"negative height", [](IndexedImage& i) { i.height = -3; }},
        {"wider than 16 bits", [](IndexedImage& i) { i.width = 65536; i.height = 1; i.pixels.assign(65536, 0); }},
        {"no palette", [](IndexedImage& i) { i.palette.clear(); }},
        {"257 colours", [](IndexedImage& i) { i.palette.assign(257, 0); }},
        {"a pixel short", [](IndexedImage& i) { i.pixels.pop_back(); }},
        {"a pixel too many", [](IndexedImage& i) { i.pixels.push_back(0); }},
        {"an index outside the palette", [](IndexedImage& i) { i.pixels[5] = 2; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IndexedImage image = good;
        c.spoil(image);
        // encodeGif reports a picture it cannot write by returning an empty string.
        EXPECT_TRUE(msgserver::encodeGif(image).empty());
    }
}

TEST(SitePlans, PlansAreDrawnTheSameForTheSameSeedAndReadBack)
{
    for (const msgserver::PlanSize size : msgserver::PlanSizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        // Seed 5 must redraw the same pixels, and seed 6 must draw different ones.
        const IndexedImage plan = msgserver::drawSitePlan(size, 5);
        ASSERT_EQ(plan.width, size.width);
        ASSERT_EQ(plan.height, size.height);
        EXPECT_TRUE(plan.pixels == msgserver::drawSitePlan(size, 5).pixels);
        EXPECT_FALSE(plan.pixels == msgserver::drawSitePlan(size, 6).pixels);
        // Fence, roads, buildings, the legend's white box and black lettering all show.
        const std::set<uint8_t> used(plan.pixels.begin(), plan.pixels.end());
        EXPECT_GE(used.size(), 7u);
        const std::string gif = msgserver::encodeGif(plan);
        std::string error;
        const auto read = gifcheck::decode(gif, &error);
        ASSERT_TRUE(read) << error;
        EXPECT_TRUE(read->pixels == plan.pixels);
        // Flat areas compress: the file is far smaller than one byte per pixel.
        EXPECT_LT(gif.size(), plan.pixels.size() / 8);
    }
}

TEST(SitePlans, APictureTooSmallForAPlanIsAnEmptyField)
{
    // At 20x10 the plan has a single colour, and even that must still encode.
    const IndexedImage plan = msgserver::drawSitePlan({20, 10}, 1);
    ASSERT_EQ(plan.pixels.size(), 200u);
    EXPECT_EQ(std::set<uint8_t>(plan.pixels.begin(), plan.pixels.end()).size(), 1u);
    EXPECT_FALSE(msgserver::encodeGif(plan).empty());
}

} // namespace
