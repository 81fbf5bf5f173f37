// linktool encrypt, decrypt and texts, run as a separate process.

#include "linktool_runner.h"

#include "client/texttable.h"
#include "records/cp1251.h"
#include "records/tcryptlib.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using tooltest::runLinktool;

namespace {

// Returns 512 bytes holding every value from 0 to 255 twice, so a round trip covers NUL, control
// and high bytes.
std::string everyByteTwice()
{
    std::string bytes;
    for (int round = 0; round < 2; ++round) {
        for (int b = 0; b < 256; ++b)
            bytes.push_back(static_cast<char>(b));
    }
    return bytes;
}

} // namespace

// The default run and the run with password 473829, add key 4127 and mult key 7193 print the same
// text, so those are the default keys. Keys may be given in decimal or hex (0x4D2 is 1234, 0x162E
// is 5678) or as negative numbers. Each input byte becomes two hex digits: "secret" has 6 bytes
// and gives 12 digits. Empty input prints only the newline.
TEST(LinktoolCrypt, EncryptPrintsUpperCaseHexWithTheProgramsKeys)
{
    // The expected texts come from the separate reference model (tests/records).
    struct Case
    {
        const char* args;
        std::string input;
        std::string output;
    };
    const Case cases[] = {
        {"encrypt", "secret", "AE524C10CF54\n"},
        {"encrypt --password 473829 --add-key 4127 --mult-key 7193", "secret", "AE524C10CF54\n"},
        {"encrypt --password abcdefghijkl --add-key 1234 --mult-key 5678", "Hello, world!",
         "EFF918C8F37314FEFA5EDE73C4\n"},
        {"encrypt --password abcdefghijkl --add-key 0x4D2 --mult-key 0x162E", "Hello, world!",
         "EFF918C8F37314FEFA5EDE73C4\n"},
        {"encrypt --password k --add-key -3 --mult-key -7", "xxxxx", "AF4B9EA41A\n"},
        {"encrypt", "", "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const auto result = runLinktool(c.args, c.input);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.out, c.output);
        EXPECT_EQ(result.err, "");
    }
}

TEST(LinktoolCrypt, DecryptGivesTheBytesBack)
{
    const std::string plain = everyByteTwice();
    const auto encrypted = runLinktool("encrypt --password key", plain);
    ASSERT_EQ(encrypted.exitCode, 0);

    // Blanks, a tab and CR LF after the hex are ignored on decryption.
    const auto decrypted = runLinktool("decrypt --password key", encrypted.out + " \t\r\n");
    EXPECT_EQ(decrypted.exitCode, 0);
    EXPECT_EQ(decrypted.out, plain);
    EXPECT_EQ(decrypted.err, "");

    // Lower-case hex is accepted: the default keys turn the default output for "secret" above back
    // into the text.
    const auto lowerCase = runLinktool("decrypt", "ae524c10cf54");
    EXPECT_EQ(lowerCase.exitCode, 0);
    EXPECT_EQ(lowerCase.out, "secret");
}

// The option reaches the cipher as Windows-1251 bytes, so its output matches an in-process cipher
// given the fromUtf8 form of the same password.
TEST(LinktoolCrypt, PasswordOptionIsTakenAsUtf8Text)
{
    records::TCryptLib crypt;
    crypt.setPassword(records::cp1251::fromUtf8("пароль"));
    const auto result = runLinktool("encrypt --password пароль", "text");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, crypt.EncryptToHex("text") + "\n");
}

TEST(LinktoolCrypt, DecryptRefusesHexThatIsNotHex)
{
    // A non-hex digit, a space inside the hex, or a leading tab all fail. Whitespace is only
    // tolerated after the hex, and the trailing newline does not save the third input.
    for (const std::string input : {"0G", "AE52 4C10", "AE524C10CF5X\n", "\tAE"}) {
        SCOPED_TRACE(input);
        const auto result = runLinktool("decrypt", input);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "TCryptLib: decrypting error - not hexlook string\n");
    }
}

TEST(LinktoolCrypt, BadOptionsAreUsageErrors)
{
    struct Case
    {
        const char* args;
        const char* message;
    };
    // A 13-character password is refused while the 12-character one above is accepted. 4294967296
    // does not fit in 32 bits, and each character that Windows-1251 cannot hold is refused. Every
    // case exits with 2 and prints nothing on stdout.
    const Case cases[] = {
        {"encrypt --password 1234567890123", "TCryptLib.Password is too long"},
        {"decrypt --add-key 0", "TCryptLib.AddKey is too big"},
        {"encrypt --mult-key 2147483647", "TCryptLib.MultKey is too big"},
        {"encrypt --add-key 4294967296", "--add-key"},
        {"encrypt --mult-key seven", "--mult-key"},
        {"encrypt --password", "--password"},
        {"encrypt --password 日本", "Windows-1251 cannot hold"},
        {"decrypt --password ключ€✓", "Windows-1251 cannot hold"},
        {"decrypt --key 1", "--key"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const auto result = runLinktool(c.args, "00");
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
}

// Each resN=value line in CR LF Windows-1251 text replaces entry N, and the array still has 801
// entries (0 to 800), so res900 is dropped. Entry 108 is not named and keeps its default.
TEST(LinktoolTexts, PrintsTheReloadedTableAsUtf8Json)
{
    const std::string body = "res107=Sunday\r\nres0=" + records::cp1251::fromUtf8("Всё") + "\r\nres900=x\r\n";
    const auto result = runLinktool("texts", body);
    ASSERT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    ASSERT_FALSE(result.out.empty());
    EXPECT_EQ(result.out.back(), '\n');

    const auto texts = nlohmann::json::parse(result.out);
    ASSERT_TRUE(texts.is_array());
    ASSERT_EQ(texts.size(), 801u);
    EXPECT_EQ(texts[0], "Всё");
    EXPECT_EQ(texts[107], "Sunday");
    EXPECT_EQ(texts[108], "Понедельник");
    EXPECT_EQ(texts[15], "Наименование");
    EXPECT_EQ(texts[800], "");
}

TEST(LinktoolTexts, EmptyBodyLeavesTheDefaults)
{
    // With an empty body every entry is the default, and the loop compares each one after
    // converting it to UTF-8.
    const auto result = runLinktool("texts", "");
    ASSERT_EQ(result.exitCode, 0);
    const auto texts = nlohmann::json::parse(result.out);
    ASSERT_EQ(texts.size(), 801u);
    const client::TextTable defaults;
    for (int n = 0; n < client::TextTable::Count; ++n)
        EXPECT_EQ(texts[n], records::cp1251::toUtf8(defaults.text(n))) << n;
}

TEST(LinktoolTexts, TakesNoOptions)
{
    // Any option after texts is a usage error.
    const auto result = runLinktool("texts --compress", "");
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
}
