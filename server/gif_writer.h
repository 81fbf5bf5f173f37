#pragma once
// A small GIF89a encoder for 8-bit indexed pictures: the server's site plans are drawn into a
// palette buffer and sent to the workstations as GIF files.
//
// Layout written: "GIF89a", the logical screen descriptor with a global colour table (the palette
// padded with black to a power of two, at least 2 entries), one image descriptor covering the whole
// screen without a local table, the LZW data in sub-blocks of at most 255 bytes, the trailer 0x3B.
// The LZW coder starts with a clear code, grows its codes up to 12 bits and sends a clear code
// whenever its table is full, so any decoder can follow it.

#include <cstdint>
#include <string>
#include <vector>

namespace msgserver {

inline constexpr int GifMaxSide = 65535;    // the descriptor's 16-bit width and height
inline constexpr std::size_t GifMaxColours = 256;
inline constexpr int GifMaxCodeBits = 12;

// A picture of palette indices, row by row from the top-left corner.
struct IndexedImage
{
    int width = 0;
    int height = 0;
    std::vector<uint32_t> palette;  // 0xRRGGBB per entry
    std::vector<uint8_t> pixels;    // width * height indices into the palette
};

// The GIF file of the picture; empty when the picture cannot be one (a side of 0 or above
// GifMaxSide, no palette or more than 256 colours, a pixel count that differs from width * height,
// or an index outside the palette).
std::string encodeGif(const IndexedImage& image);

} // namespace msgserver
