#pragma once
// The values of one field for all records: one contiguous array of fixed-width elements.
//
// Elements are kept as raw little-endian bytes with the field's stride, which is exactly how a
// table load sends them, so a whole column arrives with one copy. Typed access goes through
// get<T>/set<T>; the element type is fixed by the field's type code.

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

namespace records {

class ColumnStore
{
public:
    explicit ColumnStore(std::size_t stride = 0) : m_stride(stride) {}

    std::size_t stride() const { return m_stride; }
    std::size_t count() const { return m_count; }
    std::size_t byteSize() const { return m_count * m_stride; }

    // Changes the stride and drops every element.
    void reset(std::size_t stride)
    {
        m_stride = stride;
        m_count = 0;
        m_bytes.clear();
    }

    // Keeps the first elements; new ones are zero.
    void resize(std::size_t count)
    {
        m_bytes.resize(count * m_stride, '\0');
        m_count = count;
    }

    // Replaces the first bytes.size() / stride elements by the bytes (whole elements only) and
    // keeps `count` elements in all: those beyond the copied ones keep their values or are zero.
    void assignPrefix(std::string_view bytes, std::size_t count)
    {
        const std::size_t copied = m_stride ? bytes.size() / m_stride * m_stride : 0;
        if (copied == count * m_stride) {
            m_bytes.assign(bytes.data(), copied); // the whole column: one copy, no zero fill
        } else {
            m_bytes.resize(count * m_stride, '\0');
            std::memcpy(m_bytes.data(), bytes.data(), copied);
        }
        m_count = count;
    }

    const char* at(std::size_t index) const { return m_bytes.data() + index * m_stride; }
    char* at(std::size_t index) { return m_bytes.data() + index * m_stride; }
    std::string_view element(std::size_t index) const { return {at(index), m_stride}; }

    template <typename T>
    T get(std::size_t index) const
    {
        static_assert(std::is_trivially_copyable_v<T>);
        T value{};
        std::memcpy(&value, at(index), sizeof(T) < m_stride ? sizeof(T) : m_stride);
        return value;
    }

    template <typename T>
    void set(std::size_t index, T value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        std::memcpy(at(index), &value, sizeof(T) < m_stride ? sizeof(T) : m_stride);
    }

private:
    std::string m_bytes;
    std::size_t m_stride = 0;
    std::size_t m_count = 0;
};

} // namespace records
