#pragma once
// Module and action rights of an access level, and what the tool knows of each module.
//
// Module rights ("prog" of a level): module m (1 to 1024) is bit (m-1) mod 8 of byte (m-1) div 8,
// least significant bit first. Action rights ("progd"): module m owns the 8 bytes from byte
// (m-1)*8; its action n (1 to 64) is bit (n-1) mod 8 of byte (m-1)*8 + (n-1) div 8. A bit beyond
// the bytes a level holds is not set and cannot be toggled.

#include "admin_texts.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace users {

inline constexpr int MaxModule = 1024;
inline constexpr int MaxAction = 64;
inline constexpr std::size_t ModuleSetBytes = 128;

// The module numbers of a Cmd_ModuleSet body, ascending. Bytes missing at the end count as zero.
std::vector<uint16_t> decodeModuleSet(std::string_view body);

bool moduleAllowed(std::string_view prog, int module);
// Inverts the module's bit; false (nothing changed) when the bit lies beyond `prog`.
bool toggleModule(std::string& prog, int module);
bool actionAllowed(std::string_view progd, int module, int action);
bool toggleAction(std::string& progd, int module, int action);

// The number of actions of a module; none for a module without actions of its own (the actions
// grid then keeps the row count it had).
std::optional<int> actionCount(int module);
// The caption of action n of module m (Windows-1251); empty outside the module's actions.
std::string actionCaption(int module, int action, const AdminTexts& texts);
// The display name of a module (Windows-1251); empty for a number the tool does not know.
std::string moduleName(int module);

} // namespace users
