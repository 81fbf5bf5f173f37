#pragma once
// Replacing a file so that a crash, a full disk or a short write never leaves a damaged file under
// its name: the bytes go to a partial file beside it (made fresh, never written through a link
// someone left there), are flushed, get their permission bits, and only then are renamed over the
// old file; the folder is flushed so the rename itself lasts.

#include <filesystem>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace records {

// True when `path` now holds exactly `bytes`. On failure the old file (if any) is untouched, no
// partial file stays behind, and `error` (when given) says what failed.
bool replaceFile(const std::filesystem::path& path, std::string_view bytes, std::string* error = nullptr,
                 mode_t mode = 0644);

// The name of the partial file of `path` (for tests and clean-up).
std::filesystem::path partialFileOf(const std::filesystem::path& path);

} // namespace records
