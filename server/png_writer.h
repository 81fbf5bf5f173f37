#pragma once
// A small PNG encoder for 8-bit RGB pictures: the server draws its map tiles into an RGB buffer
// and sends them as PNG files.
//
// Layout written: the 8-byte signature, IHDR (width, height, bit depth 8, colour type 2, no
// interlace), one IDAT with the zlib stream of all rows (each row led by filter byte 0), IEND.
// Every chunk carries its CRC-32 over type and data.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace msgserver {

// A picture of RGB pixels, row by row from the top-left corner.
struct RgbImage
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;   // width * height * 3 bytes

    RgbImage() = default;
    RgbImage(int w, int h, uint32_t rgb);
};

inline constexpr std::string_view PngSignature{"\x89PNG\r\n\x1a\n", 8};
inline constexpr int PngMaxSide = 16384;   // far beyond any tile; keeps the buffers bounded

// The PNG file of the picture; empty when it cannot be one (a side of 0 or above PngMaxSide, or
// a pixel buffer whose size is not width * height * 3).
std::string encodePng(const RgbImage& image);

} // namespace msgserver
