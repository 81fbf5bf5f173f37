/*
 * Decides whether a logged-in client's write may be applied. mayWrite first checks, on every call,
 * that the access level's "prog" bits in the levels table allow the module. It then hands the
 * command and target name to a per-module rule, and every other module is refused. writeTarget
 * pulls out the name that those rules compare against. A verdict carries a reason when it refuses,
 * and for workstation record updates it also carries the fields the save may change.
 */
#include "write_rights.h"

#include "demoworld.h"

#include "records/byteio.h"

#include <initializer_list>

namespace msgserver {
namespace {

using namespace serverlink;

// This is passed as onlyFields, so that a workstation's record update may change these three
// fields and no others.
constexpr std::string_view FireUnitFields[] = {"mesto", "mesto_2", "mesto_3"};

bool oneOf(std::string_view name, std::initializer_list<std::string_view> names)
{
    for (std::string_view n : names) {
        if (n == name)
            return true;
    }
    return false;
}

WriteVerdict refused(std::string reason)
{
    WriteVerdict verdict;
    verdict.reason = std::move(reason);
    return verdict;
}

WriteVerdict allowed(std::vector<std::string_view> onlyFields = {})
{
    WriteVerdict verdict;
    verdict.allowed = true;
    verdict.onlyFields = std::move(onlyFields);
    return verdict;
}

WriteVerdict workstationMayWrite(CommandCode command, std::string_view target)
{
    if (command == Cmd_DirectoryChanged && target == Directory_FireUnits)
        return allowed();
    if (target == Table_Objects) {
        if (command == Cmd_RecordUpdate)
            return allowed({std::begin(FireUnitFields), std::end(FireUnitFields)});
        if (command == Cmd_DeleteRecord)
            return allowed();
    }
    return refused("the workstation may not do this to \"" + std::string(target) + "\"");
}

WriteVerdict administrationMayWrite(CommandCode command, std::string_view target)
{
    // Any command except a directory change is allowed on the three user-base tables, with no
    // field limit.
    if (command != Cmd_DirectoryChanged && oneOf(target, {Table_Users, Table_Levels, Table_ControlledUsers}))
        return allowed();
    return refused("the administration tool may not do this to \"" + std::string(target) + "\"");
}

} // namespace

bool levelMayRun(const World& world, int32_t level, int16_t module)
{
    const ServerTable* ud = world.table(Table_Levels);
    // Module numbers start at 1, so 0 or a negative module is refused, as is a world without the
    // levels table or its "level" and "prog" columns.
    if (!ud || module < 1)
        return false;
    const Column* levels = ud->find("level");
    const Column* prog = ud->find("prog");
    if (!levels || !prog)
        return false;
    // The first row that is not deleted and has this level decides the answer; later rows with the
    // same level are never read. If no row has the level, the answer is false.
    for (std::size_t row = 0; row < ud->rowCount(); ++row) {
        if (ud->isDeleted(row) || levels->integer(row) != level)
            continue;
        const std::string_view bits = prog->block(row);
        const std::size_t byte = static_cast<std::size_t>(module - 1) / 8;
        // Example: module 10 reads byte (10 − 1) / 8 = 1, bit (10 − 1) % 8 = 1. A prog block too
        // short to hold that byte refuses.
        return byte < bits.size() && (static_cast<uint8_t>(bits[byte]) >> ((module - 1) % 8) & 1) != 0;
    }
    return false;
}

std::string writeTarget(CommandCode command, std::string_view payload)
{
    records::ByteReader in(payload);
    // Directory names take a 41-byte slot and table names a 9-byte one. A payload too short for
    // the slot yields an empty name, which matches no allowed target.
    std::string name = in.fixedText(command == Cmd_DirectoryChanged ? records::Name41 : records::Name9);
    return in.ok() ? name : std::string();
}

WriteVerdict mayWrite(const World& world, int16_t module, int32_t level, CommandCode command, std::string_view target)
{
    // Rights are looked up at every write: a level changed since the login counts at once.
    if (!levelMayRun(world, level, module))
        return refused("level " + std::to_string(level) + " may not run module " + std::to_string(module));
    // A level that may run some other module still cannot write through it.
    if (module == Module_Alarmdesk)
        return workstationMayWrite(command, target);
    if (module == Module_Users)
        return administrationMayWrite(command, target);
    return refused("module " + std::to_string(module) + " may not write");
}

} // namespace msgserver
