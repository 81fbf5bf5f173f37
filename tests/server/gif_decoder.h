/*
 * Reads a GIF file that the server wrote and turns it back into a Picture, so tests can compare it
 * with the image that was encoded. decode walks the file with Reader, a bounds-checked cursor that
 * records an overrun in a flag instead of stopping. decode checks each header field, joins the
 * length-prefixed data sub-blocks into one string and hands that to decodeLzw. decodeLzw pulls
 * codes of growing width through BitReader and rebuilds the code table itself. It also records how
 * many clear codes it met and the widest code it read, so tests can check how the encoder managed
 * its table.
 */
#pragma once
// A strict reader of the GIF files the server writes, for tests: it checks the layout byte by
// byte, decodes the LZW data with a coder of its own (no code from the server's encoder) and
// refuses anything the encoder should never produce: a code beyond the table, a full table that
// is not cleared, a missing end code, data or bytes left over after it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gifcheck {

// Result of decode; pixels holds one palette index per pixel, row after row, and decodeLzw appends
// to it.
struct Picture
{
    int width = 0;
    int height = 0;
    std::vector<uint32_t> palette; // the whole global table, 0xRRGGBB
    std::vector<uint8_t> pixels;
    int clearCodes = 0;            // clear codes met in the data (the first one included)
    int widestCode = 0;            // bits of the widest code read
};

// Once a read runs past the end, ok() stays false and later reads give 0 or an empty view, so
// callers can read a whole header and test ok() once.
class Reader
{
public:
    explicit Reader(std::string_view bytes) : m_bytes(bytes) {}
    bool ok() const { return m_ok; }
    bool atEnd() const { return m_at == m_bytes.size(); }
    uint8_t u8()
    {
        if (m_at >= m_bytes.size()) {
            m_ok = false;
            return 0;
        }
        return static_cast<uint8_t>(m_bytes[m_at++]);
    }
    uint16_t u16()
    {
        const uint16_t lo = u8();
        // GIF numbers are little-endian: the first byte is the low one.
        return static_cast<uint16_t>(lo | (u8() << 8));
    }
    std::string_view take(std::size_t n)
    {
        // Written as a subtraction so that a large n cannot overflow; m_at never passes the size,
        // so the difference cannot wrap.
        if (m_bytes.size() - m_at < n) {
            m_ok = false;
            return {};
        }
        const std::string_view out = m_bytes.substr(m_at, n);
        m_at += n;
        return out;
    }

private:
    std::string_view m_bytes;
    std::size_t m_at = 0;
    bool m_ok = true;
};

// Reads codes least significant bit first.
class BitReader
{
public:
    explicit BitReader(const std::string& data) : m_data(data) {}
    // Builds the code from successive bits, with bit i of the stream becoming bit i of the code.
    // For example, 3 bits from a first byte of 0b10110101 give 0b101 = 5. If the data runs out
    // partway, it returns nullopt, and the bits already read stay consumed.
    std::optional<uint32_t> read(int bits)
    {
        uint32_t code = 0;
        for (int i = 0; i < bits; ++i, ++m_bit) {
            if (m_bit / 8 >= m_data.size())
                return std::nullopt;
            code |= static_cast<uint32_t>((static_cast<uint8_t>(m_data[m_bit / 8]) >> (m_bit % 8)) & 1u) << i;
        }
        return code;
    }
    // Whole bytes not yet touched.
    std::size_t bytesLeft() const { return m_data.size() - (m_bit + 7) / 8; }

private:
    const std::string& m_data;
    std::size_t m_bit = 0;
};

// Fills out.pixels and out's counters, or returns false with a reason in error. With minCodeSize
// 2, for example, the clear code is 4, the end code is 5, the first new entry is 6 and codes start
// 3 bits wide.
inline bool decodeLzw(const std::string& data, int minCodeSize, std::size_t pixelCount, Picture& out, std::string& error)
{
    const uint32_t clear = 1u << minCodeSize, end = clear + 1;
    std::vector<std::vector<uint8_t>> table;
    int width = 0;
    auto reset = [&] {
        table.assign(clear + 2, {});
        for (uint32_t i = 0; i < clear; ++i)
            table[i] = {static_cast<uint8_t>(i)};
        width = minCodeSize + 1;
    };
    reset();
    BitReader bits(data);
    std::optional<uint32_t> previous;
    bool first = true;
    for (;;) {
        const std::optional<uint32_t> code = bits.read(width);
        if (!code) {
            error = "the data ends before the end code";
            return false;
        }
        // Recorded before the code is checked, so a failing code still counts toward the widest
        // width.
        out.widestCode = std::max(out.widestCode, width);
        if (first && *code != clear) {
            error = "the data does not start with a clear code";
            return false;
        }
        first = false;
        if (*code == clear) {
            ++out.clearCodes;
            reset();
            previous.reset();
            continue;
        }
        if (*code == end)
            break;
        std::vector<uint8_t> entry;
        if (*code < table.size() && *code != clear && *code != end) {
            entry = table[*code];
        } else if (previous && *code == table.size()) {
            entry = table[*previous];
            entry.push_back(table[*previous].front());
        } else {
            error = "code " + std::to_string(*code) + " is beyond the table";
            return false;
        }
        // The first code after a clear adds no entry, because there is no previous string to
        // extend.
        if (previous) {
            // GIF codes are at most 12 bits wide, so 4096 entries is the limit; an encoder must
            // send a clear code before going past it.
            if (table.size() >= 4096) {
                error = "the table is full and was not cleared";
                return false;
            }
            std::vector<uint8_t> added = table[*previous];
            added.push_back(entry.front());
            table.push_back(std::move(added));
            // The width grows when the table fills every code of the current width. For
            // minCodeSize 2, the width goes from 3 to 4 bits once the table holds 8 entries.
            if (table.size() == (std::size_t{1} << width) && width < 12)
                ++width;
        }
        out.pixels.insert(out.pixels.end(), entry.begin(), entry.end());
        // Checked after each code, so overlong data is refused before it can grow without bound.
        if (out.pixels.size() > pixelCount) {
            error = "more pixels than the picture holds";
            return false;
        }
        previous = *code;
    }
    // The end code must sit in the last byte; anything after it other than padding bits in that
    // byte is refused.
    if (bits.bytesLeft() != 0) {
        error = "bytes left after the end code";
        return false;
    }
    if (out.pixels.size() != pixelCount) {
        error = "fewer pixels than the picture holds";
        return false;
    }
    return true;
}

// The picture, or nullopt with the reason in `error`.
inline std::optional<Picture> decode(std::string_view gif, std::string* errorOut = nullptr)
{
    std::string error;
    auto fail = [&](std::string why) -> std::optional<Picture> {
        if (errorOut)
            *errorOut = std::move(why);
        return std::nullopt;
    };
    Reader in(gif);
    if (in.take(6) != "GIF89a")
        return fail("no GIF89a signature");
    Picture picture;
    picture.width = in.u16();
    picture.height = in.u16();
    const uint8_t screen = in.u8();
    in.u8(); // background
    in.u8(); // aspect
    if (!(screen & 0x80))
        return fail("no global colour table");
    // The low three bits n give 2^(n+1) entries; for example, n = 1 gives a 4-colour table.
    const std::size_t colours = std::size_t{1} << ((screen & 7) + 1);
    for (std::size_t i = 0; i < colours; ++i) {
        const uint32_t r = in.u8(), g = in.u8(), b = in.u8();
        picture.palette.push_back((r << 16) | (g << 8) | b);
    }
    if (in.u8() != 0x2C)
        return fail("no image descriptor after the colour table");
    const uint16_t left = in.u16(), top = in.u16(), w = in.u16(), h = in.u16();
    const uint8_t flags = in.u8();
    // Flags 0 means no local colour table and no interlacing, so pixels come row by row with the
    // global palette.
    if (left != 0 || top != 0 || w != picture.width || h != picture.height || flags != 0)
        return fail("the image does not cover the screen plainly");
    const int minCodeSize = in.u8();
    // GIF allows minimum code sizes from 2 to 8, so even a one-colour picture uses 3-bit codes.
    if (minCodeSize < 2 || minCodeSize > 8)
        return fail("minimum code size " + std::to_string(minCodeSize));
    std::string data;
    for (;;) {
        // Each sub-block starts with its length byte, and a zero length ends the data. Checking
        // ok() here stops the loop at the end of the file, where u8 would keep returning 0.
        const uint8_t n = in.u8();
        if (!in.ok())
            return fail("the data sub-blocks run past the file");
        if (n == 0)
            break;
        data.append(in.take(n));
    }
    // The trailer byte must be the last byte of the file.
    if (in.u8() != 0x3B || !in.ok() || !in.atEnd())
        return fail("no trailer at the very end");
    // The width is widened to size_t before the multiplication, so the product of two 16-bit sizes
    // cannot overflow int.
    if (!decodeLzw(data, minCodeSize, static_cast<std::size_t>(w) * h, picture, error))
        return fail(error);
    return picture;
}

} // namespace gifcheck
