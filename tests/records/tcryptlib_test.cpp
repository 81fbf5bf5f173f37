/*
 * Pins the TCryptLib cipher through its hex interface: the default properties, fixed known
 * answers, round trips at sizes around the block boundary, what the hex parser tolerates and
 * refuses, and the setters' limits. Each case builds its own TCryptLib, so property changes never
 * leak between cases. Errors are compared by their exact what() text.
 */
#include "records/tcryptlib.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

using records::CryptError;
using records::TCryptLib;

namespace {

std::string pattern(std::size_t n)
{
    std::string bytes(n, '\0');
    // Byte i is (i * 7 + 3) mod 256, so i = 0, 1, 2 give 3, 10, 17; because 7 is odd, the bytes
    // repeat only every 256.
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    return bytes;
}

std::string cryptErrorText(const std::function<void()>& action)
{
    // Only CryptError is caught; any other exception escapes and fails the calling test.
    try {
        action();
    } catch (const CryptError& e) {
        return e.what();
    }
    return "no error";
}

} // namespace

TEST(TCryptLib, DefaultsAreTheProgramsDesignTimeProperties)
{
    const TCryptLib crypt;
    EXPECT_EQ(crypt.Password(), "473829");
    EXPECT_TRUE(crypt.Compression());
    EXPECT_EQ(crypt.Infile(), "");
    EXPECT_EQ(crypt.Outfile(), "");
    EXPECT_EQ(crypt.AddKey(), records::CryptDefaultAddKey);
    EXPECT_EQ(crypt.MultKey(), records::CryptDefaultMultKey);
    // Both default keys have exactly four decimal digits.
    for (int key : {crypt.AddKey(), crypt.MultKey()}) {
        EXPECT_GE(key, 1000);
        EXPECT_LE(key, 9999);
    }
}

// Expected texts come from tests/records/cipher_reference.py, a separate model of the algorithm;
// they pin the generator, the key words, the keystream and the permutation.
TEST(TCryptLib, KnownAnswers)
{
    struct Case
    {
        const char* name;
        std::string password;
        int addKey;
        int multKey;
        std::string plain;
        std::string hex;
    };
    const Case cases[] = {
        {"default keys", "473829", records::CryptDefaultAddKey, records::CryptDefaultMultKey, "secret",
         "AE524C10CF54"},
        {"one byte", "473829", records::CryptDefaultAddKey, records::CryptDefaultMultKey, "A", "16"},
        {"twelve-character password", "abcdefghijkl", 1234, 5678, "Hello, world!",
         "EFF918C8F37314FEFA5EDE73C4"},
        {"negative keys", "k", -3, -7, "xxxxx", "AF4B9EA41A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TCryptLib crypt;
        crypt.setPassword(c.password);
        crypt.setAddKey(c.addKey);
        crypt.setMultKey(c.multKey);
        // Encryption yields upper-case hex, two digits per plain byte, and decryption with the
        // same properties must give the plain text back.
        EXPECT_EQ(crypt.EncryptToHex(c.plain), c.hex);
        EXPECT_EQ(crypt.DecryptFromHex(c.hex), c.plain);
    }
}

TEST(TCryptLib, SecondBlockRunsOnFromTheFirstBlocksState)
{
    const TCryptLib crypt;
    const std::string plain = pattern(40000);
    const std::string hex = crypt.EncryptToHex(plain);
    // Two hex digits per byte; hex offset 65520 is byte 32760, so the first check below covers
    // bytes 32760 to 32775, eight on each side of byte 32768.
    ASSERT_EQ(hex.size(), 80000u);
    // Digits around the block boundary (65 536) and at the end, from the reference model.
    EXPECT_EQ(hex.substr(65520, 32), "B7B495C0BC7378E119EC29D09E71A89F");
    // The last 32 digits are the last 16 bytes, which checks the second block up to its end.
    EXPECT_EQ(hex.substr(80000 - 32), "A47DA3B165368BE3B25526E0D2840B07");
    EXPECT_EQ(crypt.DecryptFromHex(hex), plain);
}

TEST(TCryptLib, RoundTripsAcrossBlockSizes)
{
    const TCryptLib crypt;
    // 32767, 32768 and 32769 straddle the block length, and 0 checks that empty input gives empty
    // hex.
    for (std::size_t size : {0u, 1u, 2u, 32767u, 32768u, 32769u, 40000u, 65536u}) {
        SCOPED_TRACE(size);
        const std::string plain = pattern(size);
        const std::string hex = crypt.EncryptToHex(plain);
        EXPECT_EQ(hex.size(), 2 * size);
        EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos);
        EXPECT_EQ(crypt.DecryptFromHex(hex), plain);
    }
}

TEST(TCryptLib, OneByteBlockIsNotMovedByThePermutation)
{
    // A lone byte is only enciphered: flipping one plain bit flips the same cipher bit.
    const TCryptLib crypt;
    const std::string a = crypt.DecryptFromHex("00");
    const std::string b = crypt.DecryptFromHex("01");
    ASSERT_EQ(a.size(), 1u);
    // Decrypting the chosen cipher bytes 00 and 01 tests the same property from the cipher side: a
    // difference of exactly 1 means no other bit changed.
    EXPECT_EQ(static_cast<unsigned char>(a[0] ^ b[0]), 1);
}

TEST(TCryptLib, SameInputAndPropertiesGiveTheSameOutput)
{
    TCryptLib crypt;
    const std::string first = crypt.EncryptToHex("password");
    EXPECT_EQ(crypt.EncryptToHex("password"), first);
    crypt.setPassword("other");
    EXPECT_NE(crypt.EncryptToHex("password"), first);
    // An empty password is accepted and still round-trips.
    crypt.setPassword("");
    const std::string emptyKey = crypt.EncryptToHex("password");
    EXPECT_EQ(crypt.DecryptFromHex(emptyKey), "password");
}

TEST(TCryptLib, DecryptAcceptsEitherCaseAndIgnoresAnOddLastDigit)
{
    const TCryptLib crypt;
    const std::string hex = crypt.EncryptToHex("Hello");
    std::string lower = hex;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(crypt.DecryptFromHex(lower), "Hello");
    // A trailing odd digit is dropped before any check, so even a non-hex "Z" passes there, and
    // "A" alone decrypts to nothing.
    EXPECT_EQ(crypt.DecryptFromHex(hex + "7"), "Hello");
    EXPECT_EQ(crypt.DecryptFromHex(hex + "Z"), "Hello");
    EXPECT_EQ(crypt.DecryptFromHex("A"), "");
    EXPECT_EQ(crypt.DecryptFromHex(""), "");
}

TEST(TCryptLib, DecryptRejectsAPairThatIsNotTwoHexDigits)
{
    const TCryptLib crypt;
    const std::string good = crypt.EncryptToHex(pattern(40000));
    std::string lateBad = good;
    // Digit 79990 lies in pair 39995, past byte 32768, so the check also runs in the second block.
    lateBad[79990] = 'g'; // in the second block
    // Each input holds a pair that is not two hex digits: "12 4" has " 4", "-1" is one pair with a
    // minus sign, and "0x12" splits into "0x" and "12".
    for (const std::string& bad : {std::string("0G"), std::string("G0"), std::string("12 4"),
                                   std::string("-1"), std::string("0x12"), lateBad}) {
        SCOPED_TRACE(bad.substr(0, 8));
        EXPECT_EQ(cryptErrorText([&] { crypt.DecryptFromHex(bad); }),
                  "TCryptLib: decrypting error - not hexlook string");
    }
}

TEST(TCryptLib, PropertySettersRefuseBadValues)
{
    TCryptLib crypt;
    crypt.setPassword("123456789012"); // twelve characters are allowed
    EXPECT_EQ(crypt.Password(), "123456789012");
    EXPECT_EQ(cryptErrorText([&] { crypt.setPassword("1234567890123"); }), "TCryptLib.Password is too long");
    // After the refused setter, Password reads empty rather than keeping the earlier twelve
    // characters.
    EXPECT_EQ(crypt.Password(), "");

    struct Case
    {
        int value;
        bool refused;
    };
    // Only 0 and INT_MAX are refused, and the error says "too big" even for 0; a refused key then
    // reads back as 1.
    const Case cases[] = {{0, true},   {INT_MAX, true},  {1, false},
                          {-1, false}, {INT_MIN, false}, {INT_MAX - 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        TCryptLib keys;
        const std::string addError = cryptErrorText([&] { keys.setAddKey(c.value); });
        const std::string multError = cryptErrorText([&] { keys.setMultKey(c.value); });
        EXPECT_EQ(addError, c.refused ? "TCryptLib.AddKey is too big" : "no error");
        EXPECT_EQ(multError, c.refused ? "TCryptLib.MultKey is too big" : "no error");
        EXPECT_EQ(keys.AddKey(), c.refused ? 1 : c.value);
        EXPECT_EQ(keys.MultKey(), c.refused ? 1 : c.value);
    }
}
