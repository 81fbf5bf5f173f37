/*
 * Builds each tool's main from a shared command table that commands join by registering
 * themselves, plus an option parser for their arguments. runCommandLine answers --help and
 * --version, finds the command named by the first word and passes it the remaining words. Each
 * command parses these with Arguments, whose helpers throw UsageError on bad input. runCommandLine
 * catches that and prints the message with the command's synopsis.
 */
#include "tools/common/command_line.h"

#include <program_version.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iostream>

namespace cli {

// A function-local static, built on first call, so registrations made by static objects in other
// files find it ready whatever their initialisation order.
std::vector<Command>& commandTable()
{
    static std::vector<Command> table;
    return table;
}

// Each word is matched against the flags, then the valued options, and only then taken as
// positional. A valued option takes the next word even if it starts with "-": with valued
// {"--out"}, the words {"--out","-x","a"} give --out=-x and positional "a". A lone "-" or a number
// such as "-5" may be positional; any other dash word not listed is an error.
Arguments::Arguments(const std::vector<std::string>& args, std::vector<std::string> valued,
                     std::vector<std::string> flags, Positional positional)
{
    auto known = [](const std::vector<std::string>& list, const std::string& name) {
        return std::find(list.begin(), list.end(), name) != list.end();
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (known(flags, arg)) {
            m_flags.push_back(arg);
        } else if (known(valued, arg)) {
            if (i + 1 >= args.size())
                throw UsageError{"option " + arg + " needs a value"};
            m_values.emplace_back(arg, args[++i]);
        } else if (positional == Positional::Allowed
                   && !(arg.size() > 1 && arg[0] == '-' && !std::isdigit(static_cast<unsigned char>(arg[1])))) {
            m_positional.push_back(arg);
        } else {
            throw UsageError{"unexpected argument '" + arg + "'"};
        }
    }
}

std::optional<std::string> Arguments::value(std::string_view name) const
{
    std::optional<std::string> found;
    for (const auto& [key, value] : m_values) {
        if (key == name)
            found = value; // the last one given wins
    }
    return found;
}

bool Arguments::flag(std::string_view name) const
{
    return std::find(m_flags.begin(), m_flags.end(), name) != m_flags.end();
}

std::optional<long long> Arguments::integer(std::string_view name) const
{
    auto text = value(name);
    if (!text)
        return std::nullopt;
    auto number = parseInteger(*text);
    if (!number)
        throw UsageError{"option " + std::string(name) + " needs a number, not '" + *text + "'"};
    return number;
}

std::optional<double> Arguments::number(std::string_view name) const
{
    auto text = value(name);
    if (!text)
        return std::nullopt;
    double number = 0;
    // The whole text must parse; infinities and NaN are refused as well.
    auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), number);
    if (ec != std::errc() || end != text->data() + text->size() || !std::isfinite(number))
        throw UsageError{"option " + std::string(name) + " needs a number, not '" + *text + "'"};
    return number;
}

// An optional "-", then an optional 0x prefix, then digits in that base: "-0x1F" gives -31. A bare
// "0x" stays decimal and fails on the "x"; "+5", "--5" and "-" give nullopt.
std::optional<long long> parseInteger(std::string_view text)
{
    bool negative = false;
    if (!text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty())
        return std::nullopt;
    unsigned long long magnitude = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    // Magnitudes above INT64_MAX are refused before the sign is applied, so INT64_MIN itself is
    // refused too.
    if (magnitude > static_cast<unsigned long long>(INT64_MAX))
        return std::nullopt;
    const auto value = static_cast<long long>(magnitude);
    return negative ? -value : value;
}

namespace {

// Lists commands in registration order, then the built-in --help and --version line.
void printUsage(std::ostream& out, std::string_view program, std::string_view intro, std::string_view exitNote)
{
    out << intro << "\n\ncommands:\n";
    for (const auto& command : commandTable())
        out << "  " << program << " " << command.synopsis << "\n      " << command.summary << "\n";
    out << "  " << program << " --help | --version\n      this text, or the program's version\n";
    out << "\n" << exitNote << "\n";
}

} // namespace

// Only the first word is checked for help or version. The first command whose name matches runs;
// its UsageError becomes exit code 2 with its synopsis, and any other exception passes on to the
// caller.
int runCommandLine(std::string_view program, std::string_view intro, std::string_view exitNote, int argc, char** argv)
{
    // argv[0] is dropped; with no words left, the usage goes to standard error as a usage error.
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        printUsage(std::cerr, program, intro, exitNote);
        return ExitUsage;
    }
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        printUsage(std::cout, program, intro, exitNote);
        return ExitOk;
    }
    if (args[0] == "--version") {
        std::cout << program << " " << PROGRAM_VERSION << "\n";
        return ExitOk;
    }
    for (const auto& command : commandTable()) {
        if (command.name != args[0])
            continue;
        try {
            return command.run(std::vector<std::string>(args.begin() + 1, args.end()));
        } catch (const UsageError& e) {
            std::cerr << program << " " << command.name << ": " << e.message << "\nusage: " << program << " "
                      << command.synopsis << "\n";
            return ExitUsage;
        }
    }
    std::cerr << program << ": unknown command '" << args[0] << "'\n";
    printUsage(std::cerr, program, intro, exitNote);
    return ExitUsage;
}

} // namespace cli
