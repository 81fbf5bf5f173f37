#pragma once
// A byte source for tests: serves bytes from memory, records every request size and answers
// chosen requests with a time-out first.

#include "link/byte_source.h"

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace linktest {

class ScriptedSource final : public serverlink::ByteSource
{
public:
    explicit ScriptedSource(std::string data) : m_data(std::move(data)) {}

    // Request number `index` (0-based, counting every call) reports a time-out.
    void timeOutRequest(std::size_t index) { m_timeouts.insert(index); }

    serverlink::ReadStatus readExactly(char* dest, std::size_t n, int /*timeoutMs*/) override
    {
        const std::size_t index = m_requests.size();
        m_requests.push_back(n);
        if (m_timeouts.count(index))
            return serverlink::ReadStatus::Timeout;
        if (n > m_data.size() - m_pos)
            return serverlink::ReadStatus::Closed;
        std::memcpy(dest, m_data.data() + m_pos, n);
        m_pos += n;
        return serverlink::ReadStatus::Data;
    }

    const std::vector<std::size_t>& requests() const { return m_requests; }
    std::size_t position() const { return m_pos; }

private:
    std::string m_data;
    std::size_t m_pos = 0;
    std::set<std::size_t> m_timeouts;
    std::vector<std::size_t> m_requests;
};

} // namespace linktest
