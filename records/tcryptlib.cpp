#include "tcryptlib.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <vector>

namespace records {
namespace {

constexpr const char* PasswordTooLong = "TCryptLib.Password is too long";
constexpr const char* AddKeyTooBig = "TCryptLib.AddKey is too big";
constexpr const char* MultKeyTooBig = "TCryptLib.MultKey is too big";
constexpr const char* NotHexLook = "TCryptLib: decrypting error - not hexlook string";

constexpr std::uint32_t GeneratorMultiplier = 0x08088405u; // 134 775 813
constexpr std::uint32_t KeystreamRange = 255;
constexpr unsigned char NotHexDigit = 0xFF;

// The linear congruential generator the server draws from too: a draw advances the seed, then
// scales it into 0..range-1 by the upper half of the 64-bit product.
class Generator
{
public:
    explicit Generator(std::uint32_t seed) : m_seed(seed) {}

    std::uint32_t draw(std::uint32_t range)
    {
        m_seed = m_seed * GeneratorMultiplier + 1u;
        return static_cast<std::uint32_t>((std::uint64_t{m_seed} * range) >> 32);
    }

private:
    std::uint32_t m_seed;
};

// The working state of one EncryptToHex or DecryptFromHex call. It runs on from block to block.
class CipherState
{
public:
    CipherState(std::string_view password, std::int32_t addKey, std::int32_t multKey)
        : m_generator(0), m_addKey(static_cast<std::uint32_t>(addKey)),
          m_multKey(static_cast<std::uint32_t>(multKey))
    {
        // The password padded with zero bytes to 12 bytes gives three little-endian words.
        std::array<unsigned char, TCryptLib::MaxPasswordLength> key{};
        std::memcpy(key.data(), password.data(), std::min(password.size(), key.size()));
        const auto word = [&key](std::size_t at) {
            return std::uint32_t{key[at]} | std::uint32_t{key[at + 1]} << 8 |
                   std::uint32_t{key[at + 2]} << 16 | std::uint32_t{key[at + 3]} << 24;
        };
        m_generator = Generator(word(0));
        m_state = word(4);
        m_k3 = word(8);
    }

    // Positions 1..n of the block's exchanges; the same draws for both directions.
    void drawPermutation(std::uint32_t* positions, std::size_t n)
    {
        const auto range = static_cast<std::uint32_t>(n - 1);
        for (std::size_t i = 0; i < n; ++i)
            positions[i] = m_generator.draw(range) + 1u;
    }

    void encipherBlock(unsigned char* block, std::uint32_t* positions, std::size_t n)
    {
        drawPermutation(positions, n);
        for (std::size_t i = 0; i < n; ++i) {
            const auto cipher = static_cast<unsigned char>(block[i] ^ keystreamByte());
            block[i] = cipher;
            advance(cipher);
        }
        for (std::size_t i = 0; i < n; ++i)
            std::swap(block[i], block[positions[i] - 1]);
    }

    void decipherBlock(unsigned char* block, std::uint32_t* positions, std::size_t n)
    {
        drawPermutation(positions, n);
        for (std::size_t i = n; i-- > 0;)
            std::swap(block[i], block[positions[i] - 1]);
        for (std::size_t i = 0; i < n; ++i) {
            const unsigned char cipher = block[i];
            block[i] = static_cast<unsigned char>(cipher ^ keystreamByte());
            advance(cipher);
        }
    }

private:
    // The exclusive or of the state's four bytes and one draw of the generator.
    unsigned char keystreamByte()
    {
        const std::uint32_t s = m_state;
        const auto folded = static_cast<unsigned char>(s ^ (s >> 8) ^ (s >> 16) ^ (s >> 24));
        return static_cast<unsigned char>(folded ^ m_generator.draw(KeystreamRange));
    }

    // Chains the next byte to every enciphered byte before it.
    void advance(unsigned char cipher)
    {
        m_state = (std::uint32_t{cipher} + m_state + m_k3) * m_multKey + m_addKey;
    }

    Generator m_generator;
    std::uint32_t m_state = 0;
    std::uint32_t m_k3 = 0;
    std::uint32_t m_addKey;
    std::uint32_t m_multKey;
};

constexpr std::array<unsigned char, 256> makeHexValues()
{
    std::array<unsigned char, 256> values{};
    values.fill(NotHexDigit);
    for (int c = '0'; c <= '9'; ++c)
        values[c] = static_cast<unsigned char>(c - '0');
    for (int c = 'A'; c <= 'F'; ++c) {
        values[c] = static_cast<unsigned char>(c - 'A' + 10);
        values[c + 32] = static_cast<unsigned char>(c - 'A' + 10);
    }
    return values;
}

constexpr std::array<unsigned char, 256> HexValues = makeHexValues();
constexpr char UpperHexDigits[] = "0123456789ABCDEF";

// Blocks of BlockSize bytes followed by one shorter (possibly empty) block: (size div 32 768) + 1
// blocks in all. Calls step(offset, length) for each; an empty last block draws nothing from the
// generator, so it is skipped.
template <typename Step> void forEachBlock(std::size_t size, Step step)
{
    const std::size_t fullBlocks = size / TCryptLib::BlockSize;
    for (std::size_t k = 0; k < fullBlocks; ++k)
        step(k * TCryptLib::BlockSize, TCryptLib::BlockSize);
    if (const std::size_t rest = size % TCryptLib::BlockSize; rest > 0)
        step(fullBlocks * TCryptLib::BlockSize, rest);
}

} // namespace

void TCryptLib::setPassword(std::string_view value)
{
    if (value.size() > MaxPasswordLength) {
        m_password.clear();
        throw CryptError(PasswordTooLong);
    }
    m_password.assign(value);
}

void TCryptLib::setAddKey(std::int32_t value)
{
    if (value == 0 || value == std::numeric_limits<std::int32_t>::max()) {
        m_addKey = 1;
        throw CryptError(AddKeyTooBig);
    }
    m_addKey = value;
}

void TCryptLib::setMultKey(std::int32_t value)
{
    if (value == 0 || value == std::numeric_limits<std::int32_t>::max()) {
        m_multKey = 1;
        throw CryptError(MultKeyTooBig);
    }
    m_multKey = value;
}

std::string TCryptLib::EncryptToHex(std::string_view text) const
{
    CipherState state(m_password, m_addKey, m_multKey);
    const std::size_t blockCapacity = std::min(text.size(), BlockSize);
    std::vector<unsigned char> block(blockCapacity);
    std::vector<std::uint32_t> positions(blockCapacity);
    std::string hex(text.size() * 2, '\0');

    forEachBlock(text.size(), [&](std::size_t offset, std::size_t n) {
        std::memcpy(block.data(), text.data() + offset, n);
        state.encipherBlock(block.data(), positions.data(), n);
        char* out = hex.data() + offset * 2;
        for (std::size_t i = 0; i < n; ++i) {
            out[2 * i] = UpperHexDigits[block[i] >> 4];
            out[2 * i + 1] = UpperHexDigits[block[i] & 0x0F];
        }
    });
    return hex;
}

std::string TCryptLib::DecryptFromHex(std::string_view hex) const
{
    // Chunks of 65 536 digits hold blocks of 32 768 bytes, so the byte blocks line up with the
    // enciphering side; only the text's very last digit can be an unpaired one, and it is ignored.
    std::string bytes(hex.size() / 2, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char high = HexValues[static_cast<unsigned char>(hex[2 * i])];
        const unsigned char low = HexValues[static_cast<unsigned char>(hex[2 * i + 1])];
        if (high == NotHexDigit || low == NotHexDigit)
            throw CryptError(NotHexLook);
        bytes[i] = static_cast<char>(high << 4 | low);
    }

    CipherState state(m_password, m_addKey, m_multKey);
    std::vector<std::uint32_t> positions(std::min(bytes.size(), BlockSize));
    auto* data = reinterpret_cast<unsigned char*>(bytes.data());
    forEachBlock(bytes.size(), [&](std::size_t offset, std::size_t n) {
        state.decipherBlock(data + offset, positions.data(), n);
    });
    return bytes;
}

} // namespace records
