#pragma once
// Little-endian reading and writing of wire and file data.
//
// ByteReader never reads past its end: a read that does not fit marks the reader failed, returns a
// zero value and leaves the position where it was. Decoders read a whole structure and check ok()
// once, or ask has(n) before trusting a count from the data.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

namespace records {

class ByteReader
{
public:
    ByteReader() = default;
    explicit ByteReader(std::string_view data, std::size_t pos = 0)
        : m_data(data), m_pos(pos <= data.size() ? pos : data.size()), m_ok(pos <= data.size())
    {
    }

    bool ok() const { return m_ok; }
    std::size_t pos() const { return m_pos; }
    std::size_t size() const { return m_data.size(); }
    std::size_t remaining() const { return m_data.size() - m_pos; }
    bool has(std::size_t n) const { return n <= remaining(); }
    bool atEnd() const { return m_pos == m_data.size(); }
    std::string_view data() const { return m_data; }

    uint8_t u8() { return read<uint8_t>(); }
    int16_t i16() { return read<int16_t>(); }
    uint16_t u16() { return read<uint16_t>(); }
    int32_t i32() { return read<int32_t>(); }
    uint32_t u32() { return read<uint32_t>(); }
    int64_t i64() { return read<int64_t>(); }
    float f32() { return read<float>(); }
    double f64() { return read<double>(); }

    // The next n bytes as a view into the reader's data; empty and failed when they are not there.
    std::string_view bytes(std::size_t n)
    {
        if (!has(n)) {
            m_ok = false;
            return {};
        }
        std::string_view out = m_data.substr(m_pos, n);
        m_pos += n;
        return out;
    }

    bool skip(std::size_t n)
    {
        if (!has(n)) {
            m_ok = false;
            return false;
        }
        m_pos += n;
        return true;
    }

    // A fixed text field of `width` bytes: a length byte, then the characters; the rest is padding.
    // A length byte larger than the field allows is cut to the field.
    std::string fixedText(std::size_t width)
    {
        std::string_view field = bytes(width);
        if (field.empty())
            return {};
        std::size_t len = static_cast<uint8_t>(field[0]);
        if (len > width - 1)
            len = width - 1;
        return std::string(field.substr(1, len));
    }

    // A length byte followed by exactly that many characters.
    std::string countedText()
    {
        if (!has(1)) {
            m_ok = false;
            return {};
        }
        const std::size_t len = static_cast<uint8_t>(m_data[m_pos]);
        if (!has(1 + len)) {
            m_ok = false;
            return {};
        }
        ++m_pos;
        return std::string(bytes(len));
    }

    void fail() { m_ok = false; }

private:
    template <typename T>
    T read()
    {
        static_assert(std::is_trivially_copyable_v<T>);
        if (!has(sizeof(T))) {
            m_ok = false;
            return T{};
        }
        T value;
        std::memcpy(&value, m_data.data() + m_pos, sizeof(T)); // hosts are little-endian
        m_pos += sizeof(T);
        return value;
    }

    std::string_view m_data;
    std::size_t m_pos = 0;
    bool m_ok = true;
};

// Appends little-endian values to a byte string.
class ByteWriter
{
public:
    explicit ByteWriter(std::string& out) : m_out(out) {}

    void u8(uint8_t v) { m_out.push_back(static_cast<char>(v)); }
    void i16(int16_t v) { write(v); }
    void u16(uint16_t v) { write(v); }
    void i32(int32_t v) { write(v); }
    void u32(uint32_t v) { write(v); }
    void i64(int64_t v) { write(v); }
    void f32(float v) { write(v); }
    void f64(double v) { write(v); }
    void bytes(std::string_view b) { m_out.append(b); }
    void zeros(std::size_t n) { m_out.append(n, '\0'); }

    // A fixed text field of `width` bytes; a longer text is cut to width - 1 characters.
    void fixedText(std::string_view text, std::size_t width)
    {
        const std::size_t len = text.size() < width - 1 ? text.size() : width - 1;
        u8(static_cast<uint8_t>(len));
        m_out.append(text.substr(0, len));
        zeros(width - 1 - len);
    }

    // A length byte and the characters; a text longer than 255 characters is cut.
    void countedText(std::string_view text)
    {
        const std::size_t len = text.size() < 255 ? text.size() : 255;
        u8(static_cast<uint8_t>(len));
        m_out.append(text.substr(0, len));
    }

    // Overwrites an int32 already written at `offset` (a length known only later).
    void patchI32(std::size_t offset, int32_t v) { std::memcpy(m_out.data() + offset, &v, sizeof v); }

    std::size_t size() const { return m_out.size(); }
    std::string& buffer() { return m_out; }

private:
    template <typename T>
    void write(T v)
    {
        char raw[sizeof(T)];
        std::memcpy(raw, &v, sizeof(T));
        m_out.append(raw, sizeof(T));
    }

    std::string& m_out;
};

// Fixed text field widths used on the wire.
inline constexpr std::size_t Name9 = 9;
inline constexpr std::size_t Name21 = 21;
inline constexpr std::size_t Name31 = 31;
inline constexpr std::size_t Name41 = 41;

} // namespace records
