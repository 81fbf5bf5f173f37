#pragma once
// Replacing the running program with the file the server sends (Cmd_ProgramUpdate).
//
// The new bytes are checked to be a whole program first: an empty payload, or one cut short
// (its ELF header, program headers, segments or section table reaching past its end), is refused
// and the running program and its file stay as they are. A good file is written to a temporary
// file beside the program, flushed to the disk, given the run bits and only then renamed over
// the program, so the program file is at every moment either the old or the new one. The old
// file stays beside it with a "d" appended to its name.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace users {

// Why these bytes are not a whole program for this machine; none when they are.
std::optional<std::string> programImageProblem(std::string_view bytes);

struct ProgramUpdateResult
{
    bool replaced = false;
    std::string error; // why not (English, for the log)
};

ProgramUpdateResult replaceProgramFile(const std::filesystem::path& program, std::string_view bytes);

// Starts the new program; the program supplies the platform's way.
class ProgramStarter
{
public:
    virtual ~ProgramStarter() = default;
    virtual bool start(const std::filesystem::path& program, const std::vector<std::string>& arguments) = 0;
};

} // namespace users
