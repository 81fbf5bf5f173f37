#pragma once
// Runs a built tool with the given arguments and stdin bytes, and collects its exit status,
// stdout and stderr.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace tooltest {

struct ToolResult
{
    int exitCode = -1;
    std::string out;
    std::string err;
};

inline std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs the program at `path` with `args` (shell words) and `input` on its standard input.
inline ToolResult runProgram(const std::string& path, const std::string& args, const std::string& input)
{
    const auto dir = std::filesystem::temp_directory_path() /
                     ("tool_test_" + std::to_string(::getpid()) + "_" +
                      testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
    {
        std::ofstream in(dir / "stdin", std::ios::binary);
        in.write(input.data(), static_cast<std::streamsize>(input.size()));
    }
    const std::string command = "'" + path + "' " + args + " <'" +
                                (dir / "stdin").string() + "' >'" + (dir / "stdout").string() + "' 2>'" +
                                (dir / "stderr").string() + "'";
    const int status = std::system(command.c_str());
    ToolResult result;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = readFile(dir / "stdout");
    result.err = readFile(dir / "stderr");
    std::filesystem::remove_all(dir);
    return result;
}

inline ToolResult runLinktool(const std::string& args, const std::string& input)
{
    return runProgram(LINKTOOL_PATH, args, input);
}

} // namespace tooltest
