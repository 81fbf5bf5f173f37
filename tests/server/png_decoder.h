/*
 * pngChunks splits a file into chunks whose CRCs it has checked. decodePng builds on that: it
 * checks the chunk order and the header, joins the IDAT data, inflates it with zlib and strips
 * each row's filter byte into a packed RgbImage. pixelAt then reads one pixel of that image. Every
 * step returns nothing at the first mismatch, so a test can tell a good file from a bad one by the
 * optional alone.
 */
#pragma once
// A strict reader of the PNG files the server writes (8-bit RGB, no interlace, filter 0 rows),
// written for the tests: every chunk's CRC is checked, IHDR must come first and IEND last, and
// the inflated data must hold exactly one filter byte and width * 3 bytes per row.

#include "server/png_writer.h"

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace msgserver::testing {

struct PngChunk
{
    std::string type;
    std::string data;
};

// Reads four bytes starting at at as an unsigned big-endian number, the byte order PNG uses for
// lengths, sizes and CRCs. The caller must keep at + 3 inside bytes. Example: 00 00 01 02 gives
// 258.
inline uint32_t readBigEndian(std::string_view bytes, std::size_t at)
{
    return (uint32_t{static_cast<uint8_t>(bytes[at])} << 24) | (uint32_t{static_cast<uint8_t>(bytes[at + 1])} << 16)
         | (uint32_t{static_cast<uint8_t>(bytes[at + 2])} << 8) | uint32_t{static_cast<uint8_t>(bytes[at + 3])};
}

// The chunks in file order; nothing when the signature, a length or a CRC is wrong.
inline std::optional<std::vector<PngChunk>> pngChunks(std::string_view png)
{
    if (png.substr(0, PngSignature.size()) != PngSignature)
        return std::nullopt;
    std::vector<PngChunk> chunks;
    std::size_t at = PngSignature.size();
    while (at < png.size()) {
        // A chunk needs at least 12 bytes even with no data: 4 of length, 4 of type and 4 of CRC.
        if (png.size() - at < 12)
            return std::nullopt;
        const uint32_t length = readBigEndian(png, at);
        // Subtracting from the remaining size instead of adding to at means a corrupt length near
        // the 32-bit maximum cannot overflow the check.
        if (png.size() - at - 12 < length)
            return std::nullopt;
        const std::string_view typeAndData = png.substr(at + 4, 4 + length);
        // The CRC covers the type and the data but not the length field, and starts from zlib's
        // initial value.
        const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(typeAndData.data()),
                                static_cast<uInt>(typeAndData.size()));
        if (readBigEndian(png, at + 8 + length) != static_cast<uint32_t>(crc))
            return std::nullopt;
        chunks.push_back({std::string(typeAndData.substr(0, 4)), std::string(typeAndData.substr(4))});
        at += 12 + length;
    }
    return chunks;
}

inline std::optional<RgbImage> decodePng(std::string_view png)
{
    const auto chunks = pngChunks(png);
    // At least three chunks are needed: the header, one IDAT and the end chunk.
    if (!chunks || chunks->size() < 3 || chunks->front().type != "IHDR" || chunks->back().type != "IEND")
        return std::nullopt;
    const std::string& header = chunks->front().data;
    // IHDR holds 13 bytes: the width and height, then five bytes that must match the only format
    // this reader accepts.
    if (header.size() != 13 || header.substr(8) != std::string("\x08\x02\0\0\0", 5))
        return std::nullopt;
    RgbImage image;
    image.width = static_cast<int>(readBigEndian(header, 0));
    image.height = static_cast<int>(readBigEndian(header, 4));
    if (image.width <= 0 || image.height <= 0 || image.width > PngMaxSide || image.height > PngMaxSide)
        return std::nullopt;
    std::string packed;
    for (std::size_t i = 1; i + 1 < chunks->size(); ++i) {
        if ((*chunks)[i].type != "IDAT")
            return std::nullopt;
        packed += (*chunks)[i].data;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(image.width) * 3;
    // The buffer holds one filter byte plus the pixels for each row, and one spare byte. If the
    // data inflates to more than expected, it fills the spare byte, so rawSize must come out
    // exactly one less than the buffer. Example: width 2 and height 3 give rows of 7 bytes, 21
    // expected, and a buffer of 22.
    std::string raw((rowBytes + 1) * static_cast<std::size_t>(image.height) + 1, '\0');
    uLongf rawSize = static_cast<uLongf>(raw.size());
    if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &rawSize, reinterpret_cast<const Bytef*>(packed.data()),
                   static_cast<uLong>(packed.size())) != Z_OK
        || rawSize != raw.size() - 1)
        return std::nullopt;
    for (int row = 0; row < image.height; ++row) {
        const std::size_t start = static_cast<std::size_t>(row) * (rowBytes + 1);
        if (raw[start] != '\0')
            return std::nullopt;
        image.pixels.insert(image.pixels.end(), raw.begin() + static_cast<std::ptrdiff_t>(start + 1),
                            raw.begin() + static_cast<std::ptrdiff_t>(start + 1 + rowBytes));
    }
    return image;
}

inline uint32_t pixelAt(const RgbImage& image, int x, int y)
{
    const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)) * 3;
    // Returns the pixel as 0xRRGGBB. There is no bounds check, so x and y must lie inside the
    // image.
    return (uint32_t{image.pixels[at]} << 16) | (uint32_t{image.pixels[at + 1]} << 8) | image.pixels[at + 2];
}

} // namespace msgserver::testing
