#include "link/settings.h"

#include <INIReader.h>

#include <cstdlib>

namespace serverlink {

namespace {

constexpr const char* Section = "ServerHost";

// The parser joins repeated keys with line breaks; a profile file reader takes the first.
std::string firstValue(std::string value)
{
    const auto end = value.find('\n');
    if (end != std::string::npos)
        value.resize(end);
    return value;
}

// An integer as the profile reader takes it: the whole (first) value, decimal or 0x-hex.
long integerValue(const INIReader& ini, const char* key, long fallback)
{
    const std::string text = firstValue(ini.Get(Section, key, ""));
    if (text.empty())
        return fallback;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 0);
    return end && *end == '\0' ? value : fallback;
}

} // namespace

ServerSettings readServerSettings(const std::string& path, const std::string& defaultAddress)
{
    const INIReader ini(path);
    ServerSettings settings;
    settings.address = firstValue(ini.Get(Section, "Address", defaultAddress));
    settings.port = static_cast<int>(integerValue(ini, "Port", DefaultServerPort));
    settings.packetSize = static_cast<int>(integerValue(ini, "PacketSize", DefaultPacketSize));
    // A boolean key is an integer that is not zero.
    settings.compression = integerValue(ini, "Compression", 0) != 0;
    return settings;
}

} // namespace serverlink
