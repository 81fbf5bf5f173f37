#include "command.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iostream>
#include <iterator>

namespace linktool {

Options::Options(const std::vector<std::string>& args, std::vector<std::string> valued,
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
        } else {
            throw UsageError{"unexpected argument '" + arg + "'"};
        }
    }
}

std::optional<std::string> Options::value(std::string_view name) const
{
    std::optional<std::string> found;
    for (const auto& [key, value] : m_values) {
        if (key == name)
            found = value; // the last one given wins
    }
    return found;
}

bool Options::flag(std::string_view name) const
{
    return std::find(m_flags.begin(), m_flags.end(), name) != m_flags.end();
}

std::optional<long long> Options::integer(std::string_view name) const
{
    auto text = value(name);
    if (!text)
        return std::nullopt;
    auto number = parseInteger(*text);
    if (!number)
        throw UsageError{"option " + std::string(name) + " needs a number, not '" + *text + "'"};
    return number;
}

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
    if (magnitude > static_cast<unsigned long long>(INT64_MAX))
        return std::nullopt;
    const auto value = static_cast<long long>(magnitude);
    return negative ? -value : value;
}

std::string readAllStdin()
{
    std::string data;
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0)
        data.append(buffer, n);
    return data;
}

void writeStdout(std::string_view bytes)
{
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
}

std::string toHex(std::string_view bytes)
{
    static constexpr char Digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out.push_back(Digits[c >> 4]);
        out.push_back(Digits[c & 15]);
    }
    return out;
}

} // namespace linktool
