#pragma once
// The downloaded map: "temp.gif" in the program folder, holding the bytes of the last map the
// server sent, whatever they are (the map view decides whether it can read them).

#include <filesystem>
#include <string_view>

namespace alarmdesk {

inline constexpr const char* MapFileName = "temp.gif";

// Makes "temp.gif" in `folder` hold exactly `bytes` (an empty value gives an empty file). The
// bytes go to a file beside it, are flushed to disk and then renamed over it, so at every moment
// the map file is either the old map whole or the new one whole, whatever happens to the program.
// When the new map cannot be written (no space, no rights) the partial file is removed and so is
// the old map: it is not the map that was asked for, and the window must not show it as if it
// were. Returns whether the new map was written.
bool writeMapFile(const std::filesystem::path& folder, std::string_view bytes);

// Deletes "temp.gif" in `folder` if it exists.
void removeMapFile(const std::filesystem::path& folder);

} // namespace alarmdesk
