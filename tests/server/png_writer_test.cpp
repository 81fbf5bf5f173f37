// The PNG encoder: what it writes decodes to the same pixels, chunk by chunk with valid CRCs, and
// pictures that cannot be PNG files give nothing.

#include "png_decoder.h"

#include "server/png_writer.h"

#include <gtest/gtest.h>

namespace {

using msgserver::RgbImage;
using msgserver::encodePng;
using msgserver::testing::decodePng;
using msgserver::testing::pngChunks;

// Each byte mixes its own index with its pixel index, so neighbouring bytes differ and a shifted
// or swapped byte shows up in the comparison.
RgbImage pattern(int width, int height)
{
    RgbImage image(width, height, 0);
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = static_cast<uint8_t>((i * 7 + i / 3) & 0xFF);
    return image;
}

TEST(PngWriter, PicturesComeBackPixelForPixel)
{
    // The sizes cover a single pixel, pictures that are not square, and a row of 300 pixels.
    const struct { int width; int height; } sizes[] = {{1, 1}, {3, 2}, {2, 5}, {256, 256}, {300, 7}};
    for (const auto& size : sizes) {
        const RgbImage image = pattern(size.width, size.height);
        const std::string png = encodePng(image);
        const auto decoded = decodePng(png);
        ASSERT_TRUE(decoded) << size.width << "x" << size.height;
        EXPECT_EQ(decoded->width, size.width);
        EXPECT_EQ(decoded->height, size.height);
        EXPECT_EQ(decoded->pixels, image.pixels) << size.width << "x" << size.height;
    }
}

TEST(PngWriter, WritesHeaderDataAndEndChunks)
{
    const auto chunks = pngChunks(encodePng(RgbImage(256, 256, 0xF2EFE9)));
    ASSERT_TRUE(chunks);
    ASSERT_EQ(chunks->size(), 3u);
    EXPECT_EQ((*chunks)[0].type, "IHDR");
    EXPECT_EQ((*chunks)[1].type, "IDAT");
    EXPECT_EQ((*chunks)[2].type, "IEND");
    EXPECT_TRUE((*chunks)[2].data.empty());
    // A plain tile packs into very little.
    EXPECT_LT((*chunks)[1].data.size(), 2000u);
}

TEST(PngWriter, AChangedByteFailsItsChunkCheck)
{
    std::string png = encodePng(pattern(4, 4));
    ASSERT_TRUE(decodePng(png));
    // The last 16 bytes are the IDAT CRC (4) and the empty IEND chunk (12), so size - 20 is the
    // fourth-last byte of the IDAT data. After the flip that chunk's CRC no longer matches, and
    // pngChunks rejects the file.
    png[png.size() - 20] = static_cast<char>(png[png.size() - 20] ^ 0x40); // inside IDAT
    EXPECT_FALSE(decodePng(png));
}

TEST(PngWriter, PicturesThatCannotBePngGiveNothing)
{
    // Three defects, one per image: a pixel buffer one byte short, an image with only a height
    // set, and a width one over PngMaxSide with a buffer that fits it, so only the width is wrong.
    RgbImage shortBuffer(4, 4, 0);
    shortBuffer.pixels.pop_back();
    RgbImage noWidth;
    noWidth.height = 3;
    RgbImage tooWide;
    tooWide.width = msgserver::PngMaxSide + 1;
    tooWide.height = 1;
    tooWide.pixels.resize(static_cast<std::size_t>(tooWide.width) * 3);
    for (const RgbImage* image : {&shortBuffer, &noWidth, &tooWide})
        EXPECT_TRUE(encodePng(*image).empty());
}

} // namespace
