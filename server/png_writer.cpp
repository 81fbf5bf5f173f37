/*
 * Encodes an RGB image as a PNG file, using zlib both for the deflate stream and for each chunk's
 * CRC-32. encodePng checks the sizes, prefixes every row with a filter byte and compresses all
 * rows in one call. It then appends the chunks after the signature through putChunk. Any failure
 * yields an empty string rather than a partial file.
 */
#include "png_writer.h"

#include <zlib.h>

namespace msgserver {

namespace {

// Big-endian: 300 becomes the bytes 00 00 01 2C.
void putU32(std::string& out, uint32_t value)
{
    out.push_back(static_cast<char>(value >> 24));
    out.push_back(static_cast<char>(value >> 16));
    out.push_back(static_cast<char>(value >> 8));
    out.push_back(static_cast<char>(value));
}

// Length, type, data, then the CRC of type and data.
void putChunk(std::string& out, std::string_view type, std::string_view data)
{
    putU32(out, static_cast<uint32_t>(data.size()));
    // The CRC covers the type and data just appended, but not the length field.
    const std::size_t typeAt = out.size();
    out.append(type);
    out.append(data);
    const auto* crcStart = reinterpret_cast<const Bytef*>(out.data() + typeAt);
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), crcStart, static_cast<uInt>(type.size() + data.size()));
    putU32(out, static_cast<uint32_t>(crc));
}

} // namespace

// 0xFF8000 gives every pixel the bytes 255, 128, 0.
RgbImage::RgbImage(int w, int h, uint32_t rgb) : width(w), height(h)
{
    pixels.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
    for (std::size_t i = 0; i < pixels.size(); i += 3) {
        pixels[i] = static_cast<uint8_t>(rgb >> 16);
        pixels[i + 1] = static_cast<uint8_t>(rgb >> 8);
        pixels[i + 2] = static_cast<uint8_t>(rgb);
    }
}

std::string encodePng(const RgbImage& image)
{
    if (image.width <= 0 || image.height <= 0 || image.width > PngMaxSide || image.height > PngMaxSide)
        return {};
    const std::size_t rowBytes = static_cast<std::size_t>(image.width) * 3;
    if (image.pixels.size() != rowBytes * static_cast<std::size_t>(image.height))
        return {};

    std::string raw;
    // Each row needs one more byte for its filter: a 2 × 1 image has 6 pixel bytes, so 7 raw
    // bytes.
    raw.reserve((rowBytes + 1) * static_cast<std::size_t>(image.height));
    for (int row = 0; row < image.height; ++row) {
        raw.push_back('\0'); // filter: none
        const auto* start = image.pixels.data() + rowBytes * static_cast<std::size_t>(row);
        raw.append(reinterpret_cast<const char*>(start), rowBytes);
    }
    // compressBound sizes the buffer for any input of this length. compress2 lowers packedSize to
    // the bytes it actually wrote, and the string is then shrunk to that size.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
                  static_cast<uLong>(raw.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        return {};
    packed.resize(packedSize);

    std::string header;
    putU32(header, static_cast<uint32_t>(image.width));
    putU32(header, static_cast<uint32_t>(image.height));
    header.append({'\x08', '\x02', '\0', '\0', '\0'}); // depth 8, RGB, deflate, adaptive filters, no interlace

    std::string png(PngSignature);
    putChunk(png, "IHDR", header);
    putChunk(png, "IDAT", packed);
    putChunk(png, "IEND", {});
    return png;
}

} // namespace msgserver
