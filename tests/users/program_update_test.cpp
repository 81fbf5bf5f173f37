// Replacing the program file: written beside, flushed, given the run bits, renamed over; a file
// that is not a whole program is refused and the old one keeps running.

#include "wire.h"

#include "users/core/program_update.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace {

using namespace users;
using namespace users::testing;
namespace fs = std::filesystem;

// Tests replacing the program file from a Cmd_ProgramUpdate packet, both through Administration's
// handler and through replaceProgramFile directly. A Folder holds a copy of /bin/true as the
// program, and /bin/false supplies the new bytes, so both are real executables. StarterLog records
// each start request instead of starting a process. A successful update leaves exactly the new
// file plus a backup named with a trailing d, starts the program with its original arguments and
// marks the tool closed. Each refusal leaves only the old file and starts nothing.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void writeFile(const fs::path& path, std::string_view bytes)
{
    // Writes the bytes as given; the temporary stream is flushed and closed at the end of the
    // statement.
    std::ofstream(path, std::ios::binary) << bytes;
}

struct StarterLog final : ProgramStarter
{
    std::vector<std::pair<fs::path, std::vector<std::string>>> started;
    bool succeed = true;
    // Records the request and returns succeed, without starting anything.
    bool start(const fs::path& program, const std::vector<std::string>& arguments) override
    {
        started.emplace_back(program, arguments);
        return succeed;
    }
};

struct Folder
{
    // Named by process id only, so the constructor removes any leftovers before creating the
    // folder.
    fs::path path = fs::temp_directory_path() / ("users-update-" + std::to_string(::getpid()));
    fs::path program = path / "users";
    std::string oldBytes = readFile("/bin/true");
    std::string newBytes = readFile("/bin/false");
    Folder()
    {
        fs::remove_all(path);
        fs::create_directories(path);
        writeFile(program, oldBytes);
        // Owner read, write and run, group read and run, so the old program is executable before
        // the update.
        fs::permissions(program, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    }
    ~Folder() { fs::remove_all(path); }
    // Counts the entries directly in the folder, used to show that no temporary file is left
    // behind.
    std::size_t files() const { return static_cast<std::size_t>(std::distance(fs::directory_iterator(path), fs::directory_iterator())); }
};

TEST(ProgramUpdate, AWholeProgramReplacesTheFileAndStartsWithTheSameArguments)
{
    Folder folder;
    // Makes sure /bin/false is a sizeable program distinct from /bin/true; otherwise the
    // comparisons below would prove nothing.
    ASSERT_GT(folder.newBytes.size(), 1000u);
    ASSERT_NE(folder.oldBytes, folder.newBytes);
    StarterLog starter;
    Wire wire(smallWorld());
    RecordingView view;
    // The option struct gives the program path, the arguments to restart with (one holding a space
    // and Cyrillic) and the starter.
    Administration admin(wire, view, [] { return Now; }, {folder.program, {"--flag", "два слова"}, &starter});
    wire.attach(admin);

    admin.handlers().dispatch(serverlink::Cmd_ProgramUpdate, folder.newBytes);
    ASSERT_EQ(view.updates.size(), 1u);
    EXPECT_TRUE(view.updates[0].replaced) << view.updates[0].error;
    EXPECT_EQ(readFile(folder.program), folder.newBytes);
    // access with X_OK confirms that the replacement got its run permission.
    EXPECT_EQ(::access(folder.program.c_str(), X_OK), 0);
    // The old file stays beside it with "d" appended; no temporary file is left.
    EXPECT_EQ(readFile(folder.program.string() + "d"), folder.oldBytes);
    EXPECT_EQ(folder.files(), 2u);
    ASSERT_EQ(starter.started.size(), 1u);
    EXPECT_EQ(starter.started[0].first, folder.program);
    EXPECT_EQ(starter.started[0].second, (std::vector<std::string>{"--flag", "два слова"}));
    EXPECT_TRUE(admin.closedForUpdate());

    // A second update replaces the backup of the first.
    admin.handlers().dispatch(serverlink::Cmd_ProgramUpdate, folder.oldBytes);
    EXPECT_EQ(readFile(folder.program), folder.oldBytes);
    EXPECT_EQ(readFile(folder.program.string() + "d"), folder.newBytes);
    EXPECT_EQ(folder.files(), 2u);
}

TEST(ProgramUpdate, APayloadThatIsNotAWholeProgramLeavesTheOldFileRunning)
{
    Folder folder;
    std::string badHeader = folder.newBytes;
    badHeader[0] = 'X';
    std::string headerOnly = folder.newBytes.substr(0, 64);
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    // Each case must fail the check for a whole executable: truncated at several points including
    // inside the first 64 bytes, a changed first byte, or a script.
    const Case cases[] = {
        {"empty", ""},
        {"cut in half", folder.newBytes.substr(0, folder.newBytes.size() / 2)},
        {"last byte missing", folder.newBytes.substr(0, folder.newBytes.size() - 1)},
        {"header only", headerOnly},
        {"cut inside the header", folder.newBytes.substr(0, 40)},
        {"not a program", badHeader},
        {"a text", "#!/bin/sh\necho hello\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StarterLog starter;
        Wire wire(smallWorld());
        RecordingView view;
        // Each case gets a fresh starter, wire and admin but shares one folder, which every
        // refused case must leave as it was.
        Administration admin(wire, view, [] { return Now; }, {folder.program, {}, &starter});
        admin.handlers().dispatch(serverlink::Cmd_ProgramUpdate, c.bytes);
        ASSERT_EQ(view.updates.size(), 1u);
        EXPECT_FALSE(view.updates[0].replaced);
        EXPECT_FALSE(view.updates[0].error.empty());
        EXPECT_EQ(readFile(folder.program), folder.oldBytes);
        EXPECT_EQ(folder.files(), 1u);
        EXPECT_TRUE(starter.started.empty());
        EXPECT_FALSE(admin.closedForUpdate());
    }
}

TEST(ProgramUpdate, ANewProgramThatCannotStartKeepsThisOneOpen)
{
    Folder folder;
    StarterLog starter;
    starter.succeed = false;
    Wire wire(smallWorld());
    RecordingView view;
    Administration admin(wire, view, [] { return Now; }, {folder.program, {}, &starter});
    admin.handlers().dispatch(serverlink::Cmd_ProgramUpdate, folder.newBytes);
    // When the starter fails, the result reports not replaced and the tool stays open.
    EXPECT_FALSE(view.updates.at(0).replaced);
    EXPECT_FALSE(admin.closedForUpdate());

    // Without a known program file nothing is written anywhere.
    Administration unknown(wire, view, [] { return Now; });
    unknown.handlers().dispatch(serverlink::Cmd_ProgramUpdate, folder.newBytes);
    EXPECT_FALSE(view.updates.at(1).replaced);
}

TEST(ProgramUpdate, AFolderThatCannotBeWrittenLeavesTheProgramAlone)
{
    // Root ignores folder permissions, so the write would succeed and the test would prove
    // nothing.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    Folder folder;
    // Folder keeps read and search rights but loses write, so nothing can be created beside the
    // program.
    fs::permissions(folder.path, fs::perms::owner_read | fs::perms::owner_exec);
    const ProgramUpdateResult result = replaceProgramFile(folder.program, folder.newBytes);
    // Restored before the expectations run, so the Folder destructor can still delete the folder.
    fs::permissions(folder.path, fs::perms::owner_all);
    EXPECT_FALSE(result.replaced);
    EXPECT_NE(result.error.find("cannot create"), std::string::npos);
    EXPECT_EQ(readFile(folder.program), folder.oldBytes);
}

} // namespace
