#pragma once
// TCryptLib: the symmetric cipher that turns a password into the hexadecimal text the server
// expects at login, and stored user passwords back into clear text.
//
// The server runs the same algorithm with the same keys, so every detail is part of the wire
// contract: the key words come from the Password text, a linear congruential generator draws a
// permutation and a keystream per block of 32 768 bytes, and a running state chains the bytes.
// The enciphered form carries no salt, length or checksum.

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace records {

// The keys that every form of both programs, the stand-in server and linktool share.
inline constexpr std::string_view CryptDefaultPassword = "473829";
inline constexpr std::int32_t CryptDefaultAddKey = 4127;
inline constexpr std::int32_t CryptDefaultMultKey = 7193;

// Raised by the property setters and by DecryptFromHex; what() is the component's fixed text.
class CryptError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class TCryptLib
{
public:
    static constexpr std::size_t MaxPasswordLength = 12;
    static constexpr std::size_t BlockSize = 32768;

    // Kept for the component's property set; the cipher uses none of them.
    const std::string& Infile() const { return m_infile; }
    void setInfile(std::string value) { m_infile = std::move(value); }
    const std::string& Outfile() const { return m_outfile; }
    void setOutfile(std::string value) { m_outfile = std::move(value); }
    bool Compression() const { return m_compression; }
    void setCompression(bool value) { m_compression = value; }
    // Declared for the property set; the cipher never raises it.
    std::function<void()> OnBadPassword;

    // Windows-1251 bytes, at most 12. A longer text empties the password and throws.
    const std::string& Password() const { return m_password; }
    void setPassword(std::string_view value);

    // 0 and 2 147 483 647 are refused: the key becomes 1 and the setter throws.
    std::int32_t AddKey() const { return m_addKey; }
    void setAddKey(std::int32_t value);
    std::int32_t MultKey() const { return m_multKey; }
    void setMultKey(std::int32_t value);

    // Each byte of the enciphered text as two upper-case hex digits.
    std::string EncryptToHex(std::string_view text) const;
    // Hex digits of either case; an odd last digit is ignored. A pair that is not two hex digits
    // throws CryptError and nothing is returned.
    std::string DecryptFromHex(std::string_view hex) const;

private:
    std::string m_infile;
    std::string m_outfile;
    std::string m_password{CryptDefaultPassword};
    bool m_compression = true;
    std::int32_t m_addKey = CryptDefaultAddKey;
    std::int32_t m_multKey = CryptDefaultMultKey;
};

} // namespace records
