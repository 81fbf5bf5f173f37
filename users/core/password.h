#pragma once
// Passwords of the user base: what may be stored, and the cipher text the users table keeps.
//
// Both programs' login dialogs trim what is typed (and the session sends at most 255
// characters), so a password with blanks at either end, or a longer one, could be stored but
// never typed at a login. Such passwords are refused with a message instead.

#include <optional>
#include <string>
#include <string_view>

namespace users {

inline constexpr std::size_t MaxPasswordLength = 255;

// Why the typed password (Windows-1251) cannot be stored, as the message the administrator sees
// (Windows-1251); none when it can. An empty password can be stored: the user then has none.
std::optional<std::string> passwordProblem(std::string_view typed);

// The hexadecimal cipher text of a password, as the users table and the login carry it.
std::string encipherPassword(std::string_view password);
// The clear text of a stored cipher text; none when it is not a cipher text.
std::optional<std::string> decipherPassword(std::string_view cipherText);

} // namespace users
