#include "responder.h"

#include "answers.h"
#include "clock.h"
#include "demoworld.h"
#include "writes.h"

#include "link/packet.h"
#include "records/byteio.h"
#include "records/tcryptlib.h"


namespace msgserver {
namespace {

using namespace serverlink;
using records::ByteReader;
using records::ByteWriter;

std::string name9Body(std::string_view name)
{
    std::string out;
    ByteWriter(out).fixedText(name, records::Name9);
    return out;
}

std::string writeAckBody(std::string_view table, int32_t key)
{
    std::string out;
    ByteWriter w(out);
    w.fixedText(table, records::Name9);
    w.i32(key);
    return out;
}

// Whether the user's access level may run the module: bit (module - 1) of the level's "prog".
bool levelMayRun(const World& world, int32_t level, int16_t module)
{
    const ServerTable* ud = world.table(Table_Levels);
    if (!ud || module < 1)
        return false;
    const Column* levels = ud->find("level");
    const Column* prog = ud->find("prog");
    if (!levels || !prog)
        return false;
    for (std::size_t row = 0; row < ud->rowCount(); ++row) {
        if (ud->isDeleted(row) || levels->integer(row) != level)
            continue;
        const std::string_view bits = prog->block(row);
        const std::size_t byte = static_cast<std::size_t>(module - 1) / 8;
        return byte < bits.size() && (static_cast<uint8_t>(bits[byte]) >> ((module - 1) % 8) & 1) != 0;
    }
    return false;
}

} // namespace

Responder::Responder(World& world) : m_world(world) {}

Answer Responder::answer(ClientState& client, CommandCode command, std::string_view payload)
{
    ++client.packets;
    // A kick or disconnect ordered through the control channel replaces the next answer.
    if (client.pending != ClientState::Pending::None) {
        const bool kick = client.pending == ClientState::Pending::Kick;
        client.pending = ClientState::Pending::None;
        return {kick ? Cmd_Kick : Cmd_DisconnectRequest, {}};
    }
    if (command == Cmd_Login)
        return login(client, payload);
    if (!client.loggedIn)
        return neutral();

    switch (command) {
    case Cmd_GetTextTable:
        return {Cmd_TextTable, textTableBody()};
    case Cmd_GetAdminTextTable:
        return {Cmd_AdminTextTable, adminTextTableBody()};
    case Cmd_GetModuleSet:
        return {Cmd_ModuleSet, moduleSetBody()};
    case Cmd_GetTableList:
        client.tables = tablesForModule(client.module);
        return {Cmd_TableList, tableListBody(client.tables)};
    case Cmd_TableReceived: {
        ByteReader in(payload);
        const std::string name = in.fixedText(records::Name9);
        return in.ok() ? Answer{Cmd_TableComplete, name9Body(name)} : neutral();
    }
    case Cmd_GetDirectoryFile:
        return directory(payload);
    case Cmd_GetOperators:
        return {Cmd_Operators, operatorsBody(m_world, oleNow())};
    case Cmd_GetProfile:
        return {Cmd_Profile, profileBody(client.userName, client.workplaceLevel)};
    case Cmd_StatusPoll:
        return statusPoll(client);
    case Cmd_Updates:
        return updates(client);
    case Cmd_RecordAppend:
    case Cmd_RecordUpdate:
    case Cmd_DeleteRecord:
    case Cmd_LookupChange:
        return write(command, payload);
    case Cmd_DirectoryChanged:
        return directoryChange(payload);
    default:
        return neutral();
    }
}

Answer Responder::login(ClientState& client, std::string_view payload)
{
    if (client.loggedIn) {
        setUserOnline(client.userName, false);
        client.loggedIn = false;
    }
    ByteReader in(payload);
    const int16_t module = in.i16();
    in.skip(8); // the program's file version
    std::string cipherText;
    if (in.ok() && !in.atEnd())
        cipherText = in.countedText();
    // The workstation does not know Cmd_AccessDenied: it is told that the user was not found.
    const Answer notFound{Cmd_UserNotFound, {}};
    const Answer refused = module == Module_Users ? Answer{Cmd_AccessDenied, {}} : notFound;
    if (!in.ok() || cipherText.empty())
        return notFound;

    const records::TCryptLib cipher;
    std::string password;
    try {
        password = cipher.DecryptFromHex(cipherText);
    } catch (const records::CryptError&) {
        return notFound;
    }
    const ServerTable* users = m_world.table(Table_Users);
    if (!users)
        return notFound;
    const Column& stored = *users->find("password");
    for (std::size_t row = 0; row < users->rowCount(); ++row) {
        if (users->isDeleted(row))
            continue;
        std::string known;
        try {
            known = cipher.DecryptFromHex(stored.text(row));
        } catch (const records::CryptError&) {
            continue; // a damaged stored password matches nobody
        }
        if (known != password)
            continue;
        const int32_t level = static_cast<int32_t>(users->find("level")->integer(row));
        if (!levelMayRun(m_world, level, module))
            return refused;
        client.loggedIn = true;
        client.module = module;
        client.userName = users->find("name")->text(row);
        client.level = level;
        client.workplaceLevel = static_cast<int32_t>(users->find("wplace")->integer(row));
        client.cityText = users->find("city")->text(row);
        client.tables = tablesForModule(module);
        client.greeted = false;
        setUserOnline(client.userName, true);
        // Changes made before now are in the tables the client is about to load.
        client.seen = m_world.lastSequence();
        return {Cmd_LoginAccepted, loginAcceptedBody(client.userName, level)};
    }
    return notFound;
}

Answer Responder::directory(std::string_view payload)
{
    ByteReader in(payload);
    const std::string name = in.fixedText(records::Name41);
    if (!in.ok())
        return neutral();
    const auto index = m_world.directoryIndex(name);
    if (!index)
        return {Cmd_DirectoryFile, emptyDirectoryFileBody(name)};
    return {Cmd_DirectoryFile, directoryFileBody(m_world.directories()[*index])};
}

Answer Responder::statusPoll(ClientState& client)
{
    (void)client;
    std::string out;
    ByteWriter(out).f64(oleNow());
    return {Cmd_StatusPoll, std::move(out)};
}

Answer Responder::updates(ClientState& client)
{
    (void)client;
    std::string out;
    ByteWriter(out).u8(0);
    return {Cmd_Updates, std::move(out)};
}

Answer Responder::write(CommandCode command, std::string_view payload)
{
    WriteResult result;
    if (command == Cmd_RecordAppend || command == Cmd_RecordUpdate)
        result = applyRecordSave(m_world, payload, command == Cmd_RecordUpdate);
    else if (command == Cmd_DeleteRecord)
        result = applyRecordDelete(m_world, payload);
    else
        result = applyLookupChange(m_world, payload);
    // The acknowledgement releases the client's edit even when nothing was applied: its data then
    // simply stays as it was, since no record image follows.
    return {Cmd_WriteAck, writeAckBody(result.table, result.key)};
}

Answer Responder::directoryChange(std::string_view payload)
{
    const WriteResult result = applyDirectoryChange(m_world, payload);
    // The directory editor leaves its edit mode on this notice; the new directory itself reaches
    // every workstation in the following status answers.
    std::string body;
    ByteWriter(body).fixedText(result.table, records::Name41);
    return {Cmd_DirectoryChanged, std::move(body)};
}

void Responder::clientGone(ClientState& client)
{
    if (client.loggedIn)
        setUserOnline(client.userName, false);
    client.loggedIn = false;
}

void Responder::setUserOnline(std::string_view userName, bool online)
{
    int& sessions = m_sessionsOfUser[std::string(userName)];
    sessions += online ? 1 : -1;
    if (sessions < 0)
        sessions = 0;
    const bool active = sessions > 0;
    const auto index = m_world.tableIndex(Table_ControlledUsers);
    if (!index)
        return;
    ServerTable& cuser = m_world.tables()[*index];
    Column* name = cuser.find("nameuser");
    Column* flag = cuser.find("active");
    Column* last = cuser.find("lastconn");
    if (!name || !flag)
        return;
    for (std::size_t row = 0; row < cuser.rowCount(); ++row) {
        if (cuser.isDeleted(row) || name->text(row) != userName || (flag->integer(row) != 0) == active)
            continue;
        flag->setInteger(row, active ? 1 : 0);
        if (last)
            last->setReal(row, oleNow());
        cuser.touch();
        m_world.recordChanged(*index, row);
    }
}

} // namespace msgserver
