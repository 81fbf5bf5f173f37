// Replacing a file whole: the new bytes or the old file, never half of one, and no trace of the
// partial file.

#include "records/atomic_file.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <fstream>
#include <iterator>

namespace {

// Per-test scratch folder named by process id and test name, removed with everything in it when
// the test ends.
struct Folder
{
    std::filesystem::path path;
    Folder()
    {
        path = std::filesystem::temp_directory_path()
            / ("atomic-" + std::to_string(::getpid()) + "-" + testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(path);
    }
    ~Folder() { std::filesystem::remove_all(path); }
};

// Reads the whole file as bytes; a missing file reads as an empty string.
std::string contents(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace

TEST(AtomicFile, ReplacesTheFileAndLeavesNoPartialFile)
{
    Folder folder;
    const auto file = folder.path / "temp.gif";
    ASSERT_TRUE(records::replaceFile(file, "first"));
    // No error string is wanted here, and 0755 is the mode the file must end up with.
    ASSERT_TRUE(records::replaceFile(file, std::string(100000, 'x'), nullptr, 0755));
    EXPECT_EQ(contents(file), std::string(100000, 'x'));
    EXPECT_FALSE(std::filesystem::exists(records::partialFileOf(file)));
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0755u);
    ASSERT_TRUE(records::replaceFile(file, ""));
    EXPECT_EQ(contents(file), "");
}

TEST(AtomicFile, NeverWritesThroughALinkAtThePartialName)
{
    Folder folder;
    const auto file = folder.path / "plan.tch";
    const auto victim = folder.path / "victim";
    std::ofstream(victim) << "keep";
    // A link already sits at the partial name and points at victim; replaceFile must not follow
    // it.
    std::filesystem::create_symlink(victim, records::partialFileOf(file));
    ASSERT_TRUE(records::replaceFile(file, "new"));
    EXPECT_EQ(contents(victim), "keep");
    EXPECT_EQ(contents(file), "new");
}

TEST(AtomicFile, AShortWriteKeepsTheOldFile)
{
    Folder folder;
    const auto file = folder.path / "program";
    ASSERT_TRUE(records::replaceFile(file, "old program"));
    // The file-size limit stops the write half way, as a full disk would.
    struct rlimit before {};
    ::getrlimit(RLIMIT_FSIZE, &before);
    struct rlimit small = before;
    small.rlim_cur = 4096;
    // SIGXFSZ is ignored so that crossing the 4096-byte limit fails the write instead of ending
    // the process; the limit and the handler are both restored before any assertion runs.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ::setrlimit(RLIMIT_FSIZE, &small);
    std::string error;
    const bool ok = records::replaceFile(file, std::string(100000, 'n'), &error);
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(ok);
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
    EXPECT_EQ(contents(file), "old program");
    EXPECT_FALSE(std::filesystem::exists(records::partialFileOf(file)));

    // A missing parent folder fails at creation, with a different message.
    EXPECT_FALSE(records::replaceFile(folder.path / "no-such-folder" / "f", "x", &error));
    EXPECT_NE(error.find("cannot create"), std::string::npos);
}
