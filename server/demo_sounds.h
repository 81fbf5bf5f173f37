#pragma once
// The demo folder's sounds: "att.wav" (the fire alarm), "pr.wav" (the warning) and, in the folder
// "sound", a sound of its own for a few objects of the demo world, named after the object with
// every "/" replaced by "!" (the name in UTF-8, as the workstation's file system sees it).

#include "world.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace msgserver {

// The rows of the objects that get a sound of their own: the first `count` live objects of the
// first monitoring station (among them the one whose name holds "/").
std::vector<std::size_t> soundObjectRows(const World& world, std::size_t count = 5);

// The file name of an object's own sound: its name (Windows-1251) in UTF-8, "/" as "!", ".wav".
std::string soundFileName(std::string_view objectName);

// The WAV files themselves: a two-tone siren, a double beep, and a short motif per object.
std::string alarmSound();
std::string warningSound();
std::string objectSound(std::size_t ordinal);

// Writes folder/att.wav, folder/pr.wav and folder/sound/<name>.wav for soundObjectRows(). Returns
// the paths written; throws std::runtime_error when a folder or file cannot be written.
std::vector<std::filesystem::path> writeDemoSounds(const World& world, const std::filesystem::path& folder);

} // namespace msgserver
