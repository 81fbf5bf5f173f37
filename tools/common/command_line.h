#pragma once
// What the command-line tools share: a command table that each command file joins with a static
// CommandRegistration (adding a command never touches main), option parsing, and the dispatch of
// main. Exit status: 0 success, 1 bad data, 2 usage error.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

enum ExitCode : int { ExitOk = 0, ExitBadData = 1, ExitUsage = 2 };

struct Command
{
    std::string name;
    std::string synopsis; // one line for --help: "encrypt [--password P] ..."
    std::string summary;  // what it does, one line
    std::function<int(const std::vector<std::string>& args)> run;
};

// The program's commands (each tool is its own program, so each has its own table).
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

enum class Positional { Refused, Allowed };

// Options of the form "--name value" and flags "--name"; other words are positional arguments when
// the command takes any. Unknown options are usage errors.
class Arguments
{
public:
    Arguments(const std::vector<std::string>& args, std::vector<std::string> valued,
              std::vector<std::string> flags = {}, Positional positional = Positional::Refused);

    std::optional<std::string> value(std::string_view name) const;
    bool flag(std::string_view name) const;
    // Decimal or 0x-hex integer option; a value that does not parse is a usage error.
    std::optional<long long> integer(std::string_view name) const;
    // A finite decimal number option; a value that does not parse is a usage error.
    std::optional<double> number(std::string_view name) const;
    const std::vector<std::string>& positional() const { return m_positional; }

private:
    std::vector<std::pair<std::string, std::string>> m_values;
    std::vector<std::string> m_flags;
    std::vector<std::string> m_positional;
};

// Parses decimal or 0x-prefixed hexadecimal; nullopt when the whole text is not a number.
std::optional<long long> parseInteger(std::string_view text);

// main of a tool: --help, --version, the command by its name, usage errors. `intro` is the first usage line.
int runCommandLine(std::string_view program, std::string_view intro, std::string_view exitNote, int argc, char** argv);

} // namespace cli
