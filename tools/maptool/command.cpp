#include "command.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iostream>

namespace maptool {

std::vector<Command>& commandTable()
{
    static std::vector<Command> table;
    return table;
}

Arguments::Arguments(const std::vector<std::string>& args, std::vector<std::string> valued,
                     std::vector<std::string> flags)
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
        } else if (arg.size() > 1 && arg[0] == '-' && !std::isdigit(static_cast<unsigned char>(arg[1]))) {
            throw UsageError{"unknown option '" + arg + "'"};
        } else {
            m_positional.push_back(arg);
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

std::optional<double> Arguments::number(std::string_view name) const
{
    auto text = value(name);
    if (!text)
        return std::nullopt;
    double number = 0;
    auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), number);
    if (ec != std::errc() || end != text->data() + text->size() || !std::isfinite(number))
        throw UsageError{"option " + std::string(name) + " needs a number, not '" + *text + "'"};
    return number;
}

int badData(const std::string& message)
{
    std::cout << nlohmann::json{{"error", message}}.dump() << "\n";
    return ExitBadData;
}

} // namespace maptool
