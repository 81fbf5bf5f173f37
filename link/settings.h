#pragma once
// The "ServerHost" settings of setup.ini. Section and key names compare case-insensitively, as
// Windows profile files do; a missing file or key gives the default.

#include <string>

namespace serverlink {

inline constexpr int DefaultServerPort = 12543;
inline constexpr int DefaultPacketSize = 64000;

struct ServerSettings
{
    std::string address;
    int port = DefaultServerPort;
    int packetSize = DefaultPacketSize; // read and kept; the protocol does not use it
    bool compression = false;
};

// Reads all four keys; `defaultAddress` stands in when "Address" is missing.
ServerSettings readServerSettings(const std::string& path, const std::string& defaultAddress);

} // namespace serverlink
