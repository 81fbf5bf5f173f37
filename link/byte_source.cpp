#include "link/byte_source.h"

#include <cstring>

namespace serverlink {

ReadStatus MemoryByteSource::readExactly(char* dest, std::size_t n, int /*timeoutMs*/)
{
    if (n > m_data.size() - m_pos) {
        m_pos = m_data.size(); // a short tail can never complete
        return ReadStatus::Closed;
    }
    if (n > 0)
        std::memcpy(dest, m_data.data() + m_pos, n);
    m_pos += n;
    return ReadStatus::Data;
}

} // namespace serverlink
