#pragma once
// The command table of linktool. Each command file registers itself with a static
// CommandRegistration, so adding a command never touches main.cpp.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace linktool {

enum ExitCode : int { ExitOk = 0, ExitBadData = 1, ExitUsage = 2 };

struct Command
{
    std::string name;
    std::string synopsis; // one line for --help: "encrypt [--password P] ..."
    std::string summary;  // what it does, one line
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

// Options of the form "--name value" and flags "--name". Unknown options are usage errors.
class Options
{
public:
    Options(const std::vector<std::string>& args, std::vector<std::string> valued,
            std::vector<std::string> flags = {});

    std::optional<std::string> value(std::string_view name) const;
    bool flag(std::string_view name) const;
    // Decimal or 0x-hex integer option; a value that does not parse is a usage error.
    std::optional<long long> integer(std::string_view name) const;

private:
    std::vector<std::pair<std::string, std::string>> m_values;
    std::vector<std::string> m_flags;
};

// Parses decimal or 0x-prefixed hexadecimal; nullopt when the whole text is not a number.
std::optional<long long> parseInteger(std::string_view text);

std::string readAllStdin();
void writeStdout(std::string_view bytes);

// Lower-case hex of bytes.
std::string toHex(std::string_view bytes);

} // namespace linktool
