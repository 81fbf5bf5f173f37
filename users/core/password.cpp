/*
 * Refuses passwords a login could not reproduce, and converts between a password and its
 * hexadecimal cipher text.
 */
#include "password.h"

#include "records/cp1251.h"
#include "records/tcryptlib.h"

namespace users {
namespace {

bool blank(char c)
{
    // Every byte up to the space, control bytes included, counts as a blank.
    return static_cast<unsigned char>(c) <= ' ';
}

} // namespace

std::optional<std::string> passwordProblem(std::string_view typed)
{
    if (!typed.empty() && (blank(typed.front()) || blank(typed.back())))
        return records::cp1251::fromUtf8(
            "Пароль не может начинаться или заканчиваться пробелом: при входе пробелы по краям отбрасываются.");
    if (typed.size() > MaxPasswordLength)
        return records::cp1251::fromUtf8("Пароль не может быть длиннее 255 знаков.");
    return std::nullopt;
}

std::string encipherPassword(std::string_view password)
{
    // An empty password stays empty instead of becoming a cipher text.
    if (password.empty())
        return {};
    return records::TCryptLib().EncryptToHex(password);
}

std::optional<std::string> decipherPassword(std::string_view cipherText)
{
    try {
        return records::TCryptLib().DecryptFromHex(cipherText);
    } catch (const records::CryptError&) {
        return std::nullopt;
    }
}

} // namespace users
