#pragma once
// The command table of maptool. Each command file registers itself with a static
// CommandRegistration, so adding a command never touches main.cpp. Every command prints JSON on
// standard output; bad data is exit 1 with {"error": "..."}, a usage error exit 2.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace maptool {

enum ExitCode : int { ExitOk = 0, ExitBadData = 1, ExitUsage = 2 };

struct Command
{
    std::string name;
    std::string synopsis;
    std::string summary;
    std::function<int(const std::vector<std::string>& args)> run;
};

std::vector<Command>& commandTable();

struct CommandRegistration
{
    explicit CommandRegistration(Command command) { commandTable().push_back(std::move(command)); }
};

// Thrown by the option helpers; main prints the message and the usage and exits with ExitUsage.
struct UsageError
{
    std::string message;
};

// Arguments split into "--name value" options, "--flag" flags and positional words.
class Arguments
{
public:
    Arguments(const std::vector<std::string>& args, std::vector<std::string> valued,
              std::vector<std::string> flags = {});

    std::optional<std::string> value(std::string_view name) const;
    bool flag(std::string_view name) const;
    // A number option; a value that does not parse is a usage error.
    std::optional<double> number(std::string_view name) const;
    const std::vector<std::string>& positional() const { return m_positional; }

private:
    std::vector<std::pair<std::string, std::string>> m_values;
    std::vector<std::string> m_flags;
    std::vector<std::string> m_positional;
};

// Prints {"error": message} on standard output and returns ExitBadData.
int badData(const std::string& message);

} // namespace maptool
