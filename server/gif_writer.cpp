#include "gif_writer.h"

#include "records/byteio.h"

#include <algorithm>
#include <array>
#include <memory>

namespace msgserver {
namespace {

constexpr std::string_view Signature = "GIF89a";
constexpr uint8_t ImageSeparator = 0x2C;
constexpr uint8_t Trailer = 0x3B;
constexpr std::size_t SubBlockMax = 255;
constexpr uint8_t GlobalTableFlag = 0x80;
constexpr uint8_t EightBitColourResolution = 0x70; // (8 - 1) << 4
constexpr uint32_t CodeLimit = 1u << GifMaxCodeBits; // 4096 codes at most

// Bits of the colour table: the smallest power of two that holds the palette, at least 2 entries.
int tableBitsFor(std::size_t colours)
{
    int bits = 1;
    while ((std::size_t{1} << bits) < colours)
        ++bits;
    return bits;
}

// The LZW string table: (prefix code, next index) -> code, open addressing over twice the codes.
class StringTable
{
public:
    static constexpr int NotFound = -1;

    void clear() { m_keys.fill(Empty); }

    int find(uint32_t prefix, uint8_t index) const
    {
        const uint32_t key = keyOf(prefix, index);
        for (std::size_t slot = slotOf(key);; slot = (slot + 1) & SlotMask) {
            if (m_keys[slot] == Empty)
                return NotFound;
            if (m_keys[slot] == key)
                return m_codes[slot];
        }
    }

    void insert(uint32_t prefix, uint8_t index, uint16_t code)
    {
        const uint32_t key = keyOf(prefix, index);
        std::size_t slot = slotOf(key);
        while (m_keys[slot] != Empty)
            slot = (slot + 1) & SlotMask;
        m_keys[slot] = key;
        m_codes[slot] = code;
    }

private:
    static constexpr std::size_t Slots = 2 * CodeLimit;
    static constexpr std::size_t SlotMask = Slots - 1;
    static constexpr uint32_t Empty = 0xFFFFFFFFu; // no (12-bit prefix, byte) pair comes near it

    static uint32_t keyOf(uint32_t prefix, uint8_t index) { return (prefix << 8) | index; }
    static std::size_t slotOf(uint32_t key) { return (key * 2654435761u) >> (32 - 13); }

    std::array<uint32_t, Slots> m_keys{};
    std::array<uint16_t, Slots> m_codes{};
};
static_assert(2 * CodeLimit == 1u << 13, "the hash takes 13 bits");

// Packs codes of varying width, least significant bit first, as GIF wants them.
class CodePacker
{
public:
    void put(uint32_t code, int bits)
    {
        m_pending |= code << m_pendingBits;
        m_pendingBits += bits;
        while (m_pendingBits >= 8) {
            m_bytes.push_back(static_cast<char>(m_pending & 0xFF));
            m_pending >>= 8;
            m_pendingBits -= 8;
        }
    }

    std::string finish()
    {
        if (m_pendingBits > 0)
            m_bytes.push_back(static_cast<char>(m_pending & 0xFF));
        m_pending = 0;
        m_pendingBits = 0;
        return std::move(m_bytes);
    }

private:
    std::string m_bytes;
    uint32_t m_pending = 0; // fewer than 8 bits wait here between codes
    int m_pendingBits = 0;
};

// The LZW code stream of the pixels (without sub-block framing).
std::string lzwCodes(const std::vector<uint8_t>& pixels, int minCodeSize)
{
    const uint32_t clearCode = 1u << minCodeSize;
    const uint32_t endCode = clearCode + 1;
    auto table = std::make_unique<StringTable>();
    CodePacker packer;

    int width = minCodeSize + 1;
    uint32_t next = clearCode + 2;
    auto restart = [&] {
        table->clear();
        width = minCodeSize + 1;
        next = clearCode + 2;
    };
    restart();
    packer.put(clearCode, width);

    uint32_t prefix = pixels.front();
    for (std::size_t i = 1; i < pixels.size(); ++i) {
        const uint8_t index = pixels[i];
        const int known = table->find(prefix, index);
        if (known != StringTable::NotFound) {
            prefix = static_cast<uint32_t>(known);
            continue;
        }
        packer.put(prefix, width);
        if (next == CodeLimit) {
            // The table is full: a decoder reading this clear code still reads 12 bits.
            packer.put(clearCode, width);
            restart();
        } else {
            table->insert(prefix, index, static_cast<uint16_t>(next));
            // The decoder adds this entry one code later, so the code that follows may already
            // name it: widen as soon as the new code no longer fits.
            if (next == (1u << width) && width < GifMaxCodeBits)
                ++width;
            ++next;
        }
        prefix = index;
    }
    packer.put(prefix, width);
    // The decoder adds one more entry while it reads that last code; the end code is read at the
    // width that entry leaves.
    if (next == (1u << width) && width < GifMaxCodeBits)
        ++width;
    packer.put(endCode, width);
    return packer.finish();
}

bool drawable(const IndexedImage& image)
{
    if (image.width < 1 || image.width > GifMaxSide || image.height < 1 || image.height > GifMaxSide)
        return false;
    if (image.palette.empty() || image.palette.size() > GifMaxColours)
        return false;
    if (image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height))
        return false;
    const uint8_t highest = *std::max_element(image.pixels.begin(), image.pixels.end());
    return highest < image.palette.size();
}

} // namespace

std::string encodeGif(const IndexedImage& image)
{
    if (!drawable(image))
        return {};
    const int tableBits = tableBitsFor(image.palette.size());
    const int minCodeSize = std::max(2, tableBits);
    const std::string codes = lzwCodes(image.pixels, minCodeSize);

    std::string out;
    out.reserve(Signature.size() + 13 + 3 * (std::size_t{1} << tableBits) + codes.size() + codes.size() / SubBlockMax + 4);
    records::ByteWriter w(out);
    w.bytes(Signature);
    // Logical screen descriptor: the picture's size, a global table, background 0, square pixels.
    w.u16(static_cast<uint16_t>(image.width));
    w.u16(static_cast<uint16_t>(image.height));
    w.u8(static_cast<uint8_t>(GlobalTableFlag | EightBitColourResolution | (tableBits - 1)));
    w.u8(0);
    w.u8(0);
    for (std::size_t i = 0; i < (std::size_t{1} << tableBits); ++i) {
        const uint32_t rgb = i < image.palette.size() ? image.palette[i] : 0;
        w.u8(static_cast<uint8_t>(rgb >> 16));
        w.u8(static_cast<uint8_t>(rgb >> 8));
        w.u8(static_cast<uint8_t>(rgb));
    }
    // Image descriptor: the whole screen, no local table, not interlaced.
    w.u8(ImageSeparator);
    w.u16(0);
    w.u16(0);
    w.u16(static_cast<uint16_t>(image.width));
    w.u16(static_cast<uint16_t>(image.height));
    w.u8(0);
    w.u8(static_cast<uint8_t>(minCodeSize));
    for (std::size_t at = 0; at < codes.size(); at += SubBlockMax) {
        const std::size_t n = std::min(SubBlockMax, codes.size() - at);
        w.u8(static_cast<uint8_t>(n));
        w.bytes(std::string_view(codes).substr(at, n));
    }
    w.u8(0); // the empty sub-block ends the data
    w.u8(Trailer);
    return out;
}

} // namespace msgserver
