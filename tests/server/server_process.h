#pragma once
// The msgserver program in a process of its own, for what only a process shows: its peak
// resident memory, its processor time and its behaviour under a descriptor limit.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace msgserver::testing {

class ServerProcess
{
public:
    // Starts msgserver with the arguments (a free port is chosen unless they name one) and waits
    // until it listens. maxDescriptors > 0 limits the process's open files.
    explicit ServerProcess(const std::vector<std::string>& args, int maxDescriptors = 0);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    bool started() const { return m_port != 0; }
    uint16_t port() const { return m_port; }
    bool alive() const;
    // VmHWM: the most resident memory the process ever had, in bytes.
    std::size_t peakResidentBytes() const;
    // User and system time the process has used so far.
    double cpuSeconds() const;
    // Its standard error so far (the log).
    std::string log() const;

private:
    pid_t m_pid = -1;
    uint16_t m_port = 0;
    std::string m_logPath;
};

} // namespace msgserver::testing
