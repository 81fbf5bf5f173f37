#pragma once
// Where frames are read from: anything that can deliver exactly N bytes within a time-out. The
// socket transport implements it for the session; tests, fuzzers and linktool read from memory.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace serverlink {

enum class ReadStatus : uint8_t {
    Data,    // all n bytes were delivered
    Timeout, // not all of them arrived in time; nothing was consumed, the same read may be retried
    Closed,  // the connection is gone (closed by the peer or failed); no more data will come
};

class ByteSource
{
public:
    virtual ~ByteSource() = default;
    // Fills dest[0..n) or reports why not.
    virtual ReadStatus readExactly(char* dest, std::size_t n, int timeoutMs) = 0;
    // True when a read would find bytes (or the end of the connection) at once, without waiting.
    // Sources that cannot tell say false: their reader then reads only what it asked for.
    virtual bool bytesWaiting() { return false; }
};

// Bytes held in memory, read front to back. Running out of bytes reports Closed: nothing more will
// ever arrive.
class MemoryByteSource final : public ByteSource
{
public:
    explicit MemoryByteSource(std::string_view data) : m_data(data) {}
    // The source only views its bytes; a temporary would be gone before the first read.
    explicit MemoryByteSource(std::string&&) = delete;

    ReadStatus readExactly(char* dest, std::size_t n, int timeoutMs) override;
    std::size_t position() const { return m_pos; }
    bool atEnd() const { return m_pos == m_data.size(); }

private:
    std::string_view m_data;
    std::size_t m_pos = 0;
};

} // namespace serverlink
