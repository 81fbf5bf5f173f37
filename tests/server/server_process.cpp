/*
 * Runs msgserver as a child process for the tests and reads its state from outside. The
 * constructor forks and execs the binary with port 0 plus the given arguments. It sends the
 * child's standard output through a pipe and its standard error into a log file of its own, then
 * reads the pipe until the listening line gives the chosen port. The destructor stops the process
 * and removes that log. The other methods read /proc entries or the log file, so they are
 * meaningful only while m_pid names a started child.
 */
#include "server_process.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <chrono>
#include <thread>
#include <unistd.h>

namespace msgserver::testing {
namespace {

// The port of "msgserver: listening on 127.0.0.1:PORT" in the text; 0 when not there yet.
uint16_t listeningPort(const std::string& text)
{
    const std::string mark = "listening on ";
    const auto at = text.find(mark);
    if (at == std::string::npos)
        return 0;
    const auto colon = text.find(':', at + mark.size());
    const auto end = text.find('\n', at);
    if (colon == std::string::npos || end == std::string::npos)
        return 0;
    return static_cast<uint16_t>(std::stoi(text.substr(colon + 1, end - colon - 1)));
}

} // namespace

ServerProcess::ServerProcess(const std::vector<std::string>& args, int maxDescriptors)
{
    // The process id and the object's address together keep log paths apart across test processes
    // and across servers within one process.
    m_logPath = "/tmp/msgserver_test_" + std::to_string(::getpid()) + "_" + std::to_string(reinterpret_cast<uintptr_t>(this)) + ".log";
    std::vector<std::string> argv = {MSGSERVER_PATH, "--port", "0"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargs;
    // execv takes char*, so these pointers point into argv, which stays alive up to the exec.
    for (std::string& a : argv)
        cargs.push_back(a.data());
    cargs.push_back(nullptr);

    int out[2];
    // If the pipe cannot be made, m_pid stays -1 and m_port stays 0: started() is false and the
    // destructor does nothing.
    if (::pipe2(out, O_CLOEXEC) != 0)
        return;
    m_pid = ::fork();
    if (m_pid == 0) {
        // Only calls that are safe between fork and exec.
        if (maxDescriptors > 0) {
            // Setting both the soft and the hard limit keeps the server from raising its own
            // descriptor limit again.
            rlimit limit{static_cast<rlim_t>(maxDescriptors), static_cast<rlim_t>(maxDescriptors)};
            ::setrlimit(RLIMIT_NOFILE, &limit);
        }
        ::dup2(out[1], STDOUT_FILENO);
        // If the log cannot be opened, standard error stays the one inherited from the test.
        const int err = ::open(m_logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err >= 0)
            ::dup2(err, STDERR_FILENO);
        ::execv(cargs[0], cargs.data());
        ::_exit(127);
    }
    ::close(out[1]);
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Polls in 200 ms slices until the port appears or 60 seconds pass. A read of zero or an error
    // means the child closed its output, for example after a failed exec.
    while (m_port == 0 && std::chrono::steady_clock::now() < deadline) {
        pollfd p{out[0], POLLIN, 0};
        if (::poll(&p, 1, 200) <= 0)
            continue;
        char buffer[512];
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
        m_port = listeningPort(text);
    }
    // The rest of its standard output is a few lines: the pipe holds them until the end.
    ::close(out[0]);
}

ServerProcess::~ServerProcess()
{
    // A failed fork or pipe leaves m_pid at -1, so no signal is sent.
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGTERM);
    // Gives the server up to about 10 seconds (100 × 100 ms) to exit after SIGTERM before SIGKILL.
    // The waitpid also reaps the child.
    for (int i = 0; i < 100; ++i) {
        if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
            m_pid = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    std::remove(m_logPath.c_str());
}

bool ServerProcess::alive() const
{
    // waitpid with WNOHANG returns 0 only while the child is still running.
    return m_pid > 0 && ::waitpid(m_pid, nullptr, WNOHANG) == 0;
}

std::size_t ServerProcess::peakResidentBytes() const
{
    std::ifstream status("/proc/" + std::to_string(m_pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return static_cast<std::size_t>(std::stoull(line.substr(6))) * 1024;
    }
    return 0;
}

double ServerProcess::cpuSeconds() const
{
    std::ifstream stat("/proc/" + std::to_string(m_pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Fields after the command name (which may hold blanks) start behind its closing parenthesis.
    const auto close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    // The text starts at field 3 (the state), so i is the field number in /proc/<pid>/stat: 14 is
    // utime and 15 is stime, both counted in clock ticks.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            utime = std::stoull(field);
        if (i == 15)
            stime = std::stoull(field);
    }
    // Example: 250 ticks at 100 ticks per second give 2.5 seconds.
    return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

std::string ServerProcess::log() const
{
    std::ifstream in(m_logPath);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace msgserver::testing
