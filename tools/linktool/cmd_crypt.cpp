// linktool encrypt / decrypt: the login cipher on standard input and output, with the programs'
// own keys unless options replace them.

#include "command.h"

#include "records/cp1251.h"
#include "records/tcryptlib.h"

#include <cstdint>
#include <iostream>
#include <limits>

namespace linktool {
namespace {

const std::vector<std::string> CryptOptions = {"--password", "--add-key", "--mult-key"};

std::int32_t keyOption(const Options& options, std::string_view name, std::int32_t fallback)
{
    const auto value = options.integer(name);
    if (!value)
        return fallback;
    if (*value < std::numeric_limits<std::int32_t>::min() ||
        *value > std::numeric_limits<std::int32_t>::max())
        throw UsageError{"option " + std::string(name) + " must fit in 32 bits"};
    return static_cast<std::int32_t>(*value);
}

// The cipher set up from the options. Values the component refuses are usage errors: the bad
// value came from the command line, not from the data.
records::TCryptLib cipherFromOptions(const std::vector<std::string>& args)
{
    const Options options(args, CryptOptions);
    records::TCryptLib crypt;
    try {
        // The terminal gives UTF-8; the key is Windows-1251 like every other text of the link.
        if (auto password = options.value("--password")) {
            const std::string key = records::cp1251::fromUtf8(*password);
            // A character the encoding lacks would become '?': another key than the one typed.
            if (records::cp1251::toUtf8(key) != *password)
                throw UsageError{"--password holds characters that Windows-1251 cannot hold"};
            crypt.setPassword(key);
        }
        crypt.setAddKey(keyOption(options, "--add-key", records::CryptDefaultAddKey));
        crypt.setMultKey(keyOption(options, "--mult-key", records::CryptDefaultMultKey));
    } catch (const records::CryptError& e) {
        throw UsageError{e.what()};
    }
    return crypt;
}

int runEncrypt(const std::vector<std::string>& args)
{
    const records::TCryptLib crypt = cipherFromOptions(args);
    writeStdout(crypt.EncryptToHex(readAllStdin()) + "\n");
    return ExitOk;
}

int runDecrypt(const std::vector<std::string>& args)
{
    const records::TCryptLib crypt = cipherFromOptions(args);
    std::string hex = readAllStdin();
    hex.erase(hex.find_last_not_of(" \t\r\n\v\f") + 1);
    try {
        writeStdout(crypt.DecryptFromHex(hex));
    } catch (const records::CryptError& e) {
        std::cerr << e.what() << "\n";
        return ExitBadData;
    }
    return ExitOk;
}

const CommandRegistration encryptCommand{{
    "encrypt",
    "encrypt [--password P] [--add-key N] [--mult-key N]",
    "encipher the bytes on stdin; prints upper-case hex and a newline",
    runEncrypt,
}};

const CommandRegistration decryptCommand{{
    "decrypt",
    "decrypt [--password P] [--add-key N] [--mult-key N]",
    "decipher the hex on stdin (trailing white space ignored); prints the bytes",
    runDecrypt,
}};

} // namespace
} // namespace linktool
