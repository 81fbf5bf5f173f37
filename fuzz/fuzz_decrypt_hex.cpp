// DecryptFromHex on arbitrary text. Whatever it accepts must encipher back to the same digits
// (upper case, an odd last digit dropped); what it refuses must be refused with CryptError.

#include "records/tcryptlib.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view hex(reinterpret_cast<const char*>(data), size);
    const records::TCryptLib crypt;
    std::string plain;
    try {
        plain = crypt.DecryptFromHex(hex);
    } catch (const records::CryptError&) {
        return 0;
    }
    if (plain.size() != size / 2)
        std::abort();
    std::string expected(hex.substr(0, plain.size() * 2));
    for (char& c : expected)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (crypt.EncryptToHex(plain) != expected)
        std::abort();
    return 0;
}
