#pragma once
// Command codes of the server protocol. Session control uses 0x0200xxxx and 0x02FFFFxx,
// data exchange 0x0220xxxx. A code a program does not know is received, validated and ignored.

#include "records/table_ops.h"

#include <cstdint>
#include <string_view>

namespace serverlink {

using CommandCode = int32_t;

inline constexpr CommandCode Cmd_Updates = 0x02000000;
inline constexpr CommandCode Cmd_LoginAccepted = 0x02000003;
inline constexpr CommandCode Cmd_UserNotFound = 0x02000004;
inline constexpr CommandCode Cmd_AccessDenied = 0x02000005;
inline constexpr CommandCode Cmd_GetTextTable = 0x02000008;
inline constexpr CommandCode Cmd_TextTable = 0x02000009;
inline constexpr CommandCode Cmd_DisconnectAck = 0x02FFFFFC;
inline constexpr CommandCode Cmd_DisconnectRequest = 0x02FFFFFD;
inline constexpr CommandCode Cmd_Kick = 0x02FFFFFE;
inline constexpr CommandCode Cmd_Logout = 0x02FFFFFF;
inline constexpr CommandCode Cmd_GetTable = 0x02200002;
inline constexpr CommandCode Cmd_TableColumns = 0x02200003;
// The table engine writes these four itself: their codes are its own.
inline constexpr CommandCode Cmd_RecordAppend = records::TableOp_SaveNew;
inline constexpr CommandCode Cmd_RecordUpdate = records::TableOp_SaveExisting;
inline constexpr CommandCode Cmd_DeleteRecord = records::TableOp_Delete;
inline constexpr CommandCode Cmd_TableReceived = 0x0220000A;
inline constexpr CommandCode Cmd_TableComplete = 0x0220000B;
inline constexpr CommandCode Cmd_RecordPut = 0x0220000C;
inline constexpr CommandCode Cmd_WriteAck = 0x0220000D;
inline constexpr CommandCode Cmd_RecordDeleted = 0x0220000E;
inline constexpr CommandCode Cmd_ArchiveChunk = 0x0220000F;
inline constexpr CommandCode Cmd_GetDirectoryFile = 0x02200015;
inline constexpr CommandCode Cmd_DirectoryFile = 0x02200016;
inline constexpr CommandCode Cmd_TableImage = 0x0220001A;
inline constexpr CommandCode Cmd_TableImages = 0x02200026;
inline constexpr CommandCode Cmd_Login = 0x0220003A;
inline constexpr CommandCode Cmd_GetModuleSet = 0x0220003B;
inline constexpr CommandCode Cmd_ModuleSet = 0x0220003C;
inline constexpr CommandCode Cmd_GetAdminTextTable = 0x0220003D;
inline constexpr CommandCode Cmd_AdminTextTable = 0x0220003E;
inline constexpr CommandCode Cmd_StatusPoll = 0x0220003F;
inline constexpr CommandCode Cmd_GetTableList = 0x02200044;
inline constexpr CommandCode Cmd_TableList = 0x02200045;
inline constexpr CommandCode Cmd_LookupChange = records::TableOp_LookupList;
inline constexpr CommandCode Cmd_ProgramUpdate = 0x02200069;
inline constexpr CommandCode Cmd_DirectoryChanged = 0x0220007B;
inline constexpr CommandCode Cmd_IgnoredValue = 0x02200086;
inline constexpr CommandCode Cmd_GetProfile = 0x0220008A;
inline constexpr CommandCode Cmd_Profile = 0x0220008B;
inline constexpr CommandCode Cmd_GetOperators = 0x02200095;
inline constexpr CommandCode Cmd_Operators = 0x02200096;
inline constexpr CommandCode Cmd_Message = 0x02200099;

// A request that changes something on the server (a record, a lookup list, a directory, a
// structured message such as a fire confirmation). Sent twice it could be carried out twice.
bool isWriteRequest(CommandCode code);

// The name of a known code ("Cmd_Login"), or an empty view for an unknown one. For logs and dumps.
std::string_view commandName(CommandCode code);

} // namespace serverlink
