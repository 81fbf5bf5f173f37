/*
 * Maps command codes back to their constant names for logs and picks out the codes that change
 * server state.
 */
#include "commands.h"

namespace serverlink {

std::string_view commandName(CommandCode code)
{
#define NAMED(c) {c, #c}
    struct Entry { CommandCode code; std::string_view name; };
    // The macro stringizes each constant, so every entry holds a code beside its exact spelling;
    // the macro is undefined right after the table.
    static constexpr Entry Names[] = {
        NAMED(Cmd_Updates), NAMED(Cmd_LoginAccepted), NAMED(Cmd_UserNotFound), NAMED(Cmd_AccessDenied),
        NAMED(Cmd_GetTextTable), NAMED(Cmd_TextTable), NAMED(Cmd_DisconnectAck),
        NAMED(Cmd_DisconnectRequest), NAMED(Cmd_Kick), NAMED(Cmd_Logout), NAMED(Cmd_GetTable),
        NAMED(Cmd_TableColumns), NAMED(Cmd_RecordAppend), NAMED(Cmd_RecordUpdate), NAMED(Cmd_DeleteRecord),
        NAMED(Cmd_TableReceived), NAMED(Cmd_TableComplete), NAMED(Cmd_RecordPut), NAMED(Cmd_WriteAck),
        NAMED(Cmd_RecordDeleted), NAMED(Cmd_ArchiveChunk), NAMED(Cmd_GetDirectoryFile),
        NAMED(Cmd_DirectoryFile), NAMED(Cmd_TableImage), NAMED(Cmd_TableImages), NAMED(Cmd_Login),
        NAMED(Cmd_GetModuleSet), NAMED(Cmd_ModuleSet), NAMED(Cmd_GetAdminTextTable),
        NAMED(Cmd_AdminTextTable), NAMED(Cmd_StatusPoll), NAMED(Cmd_GetTableList), NAMED(Cmd_TableList),
        NAMED(Cmd_LookupChange), NAMED(Cmd_ProgramUpdate), NAMED(Cmd_DirectoryChanged),
        NAMED(Cmd_IgnoredValue), NAMED(Cmd_GetProfile), NAMED(Cmd_Profile), NAMED(Cmd_GetOperators),
        NAMED(Cmd_Operators), NAMED(Cmd_Message),
    };
#undef NAMED
    // A linear scan of the static table; should two constants share a value, the one listed first
    // names it.
    for (const auto& entry : Names) {
        if (entry.code == code)
            return entry.name;
    }
    return {};
}

bool isWriteRequest(CommandCode code)
{
    // Exactly seven codes count as writes; request codes such as Cmd_GetDirectoryFile and
    // Cmd_GetTable, like every other code, report false.
    switch (code) {
    case Cmd_RecordAppend:
    case Cmd_RecordUpdate:
    case Cmd_DeleteRecord:
    case Cmd_LookupChange:
    case Cmd_DirectoryFile:
    case Cmd_Message:
    case Cmd_Logout:
        return true;
    default:
        return false;
    }
}

} // namespace serverlink
