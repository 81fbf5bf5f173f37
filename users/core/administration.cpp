// The administration tool's state and the handlers of every packet the server sends it.

#include "administration.h"

#include "rights.h"

#include "link/commands.h"
#include "records/byteio.h"
#include "records/cp1251.h"

namespace users {

using namespace serverlink;

Administration::Administration(client::SessionPort& session, AdministrationView& view, Clock now,
                               ProgramUpdateSetup update)
    : m_session(session), m_view(view), m_now(std::move(now)), m_update(std::move(update)),
      m_tableSet(m_session, m_plan, m_startup, m_now, records::RangeChecks::Raise)
{
    m_tableSet.setOneTablePerName(true);
    registerHandlers();
}

void Administration::StartupBridge::requestFromServer(int32_t command, std::string payload)
{
    m_a.m_session.queuePacket(command, payload);
    m_a.m_session.requestAnswer();
}

void Administration::StartupBridge::completeStartup()
{
    m_a.m_session.establish();
    m_a.m_view.startupComplete();
}

records::TGFBaseC* Administration::table(std::size_t position) const
{
    const auto& tables = m_tableSet.tables();
    return position < tables.size() ? tables[position].get() : nullptr;
}

void Administration::sessionLost()
{
    m_startup.reset();
    m_tableSet.clear();
    m_plan.clear();
}

void Administration::registerHandlers()
{
    client::TableSet& tables = m_tableSet;
    auto& h = m_handlers;
    // The next poll follows at once: the changed record comes with it.
    h.on(Cmd_WriteAck, [this, &tables](std::string_view p) {
        if (tables.onWriteAck(p))
            m_session.pollAfter(0);
    });
    h.on(Cmd_RecordPut, [&tables](std::string_view p) { tables.onRecordPut(p); });
    h.on(Cmd_TableComplete, [&tables](std::string_view p) { tables.onTableComplete(p); });
    h.on(Cmd_LoginAccepted, [this](std::string_view p) { onLoginAccepted(p); });
    h.on(Cmd_UserNotFound, [this](std::string_view) { onRefused("Пользователь не найден"); });
    h.on(Cmd_AccessDenied, [this](std::string_view) { onRefused("В доступе отказано"); });
    // Bundles carry deletions, record images and column updates; any other packet in one is
    // passed over by its length, so the packets after it still count.
    h.on(Cmd_Updates, [&tables](std::string_view p) {
        tables.onUpdates(p, [](CommandCode, std::string_view) { return true; });
    });
    h.on(Cmd_TableColumns, [&tables](std::string_view p) { tables.onTableColumns(p); });
    h.on(Cmd_ModuleSet, [this](std::string_view p) { onModuleSet(p); });
    h.on(Cmd_AdminTextTable, [this](std::string_view p) { onAdminTexts(p); });
    h.on(Cmd_TableList, [this](std::string_view p) { onTableList(p); });
    h.on(Cmd_ProgramUpdate, [this](std::string_view p) { onProgramUpdate(p); });
}

void Administration::onLoginAccepted(std::string_view body)
{
    records::ByteReader reader(body);
    m_userName = reader.fixedText(records::Name21);
    m_view.userNameChanged();
    m_view.showSplash();
    m_startup.start();
}

// The link closes but auto-connect stays: the session logs in again after its pause with
// whatever the (now emptied) password field holds.
void Administration::onRefused(const char* utf8Text)
{
    m_view.loginRefused(records::cp1251::fromUtf8(utf8Text));
    m_session.closeAfterRefusal();
}

void Administration::onModuleSet(std::string_view body)
{
    m_modules = decodeModuleSet(body);
    m_startup.setModuleSetArrived(true);
}

void Administration::onAdminTexts(std::string_view body)
{
    m_texts.load(body);
    m_startup.setTextsArrived(true);
}

// One table per name and one plan entry per line; the controls bind to the new tables.
void Administration::onTableList(std::string_view body)
{
    m_tableSet.onTableList(body);
    m_view.tablesCreated();
}

void Administration::onProgramUpdate(std::string_view body)
{
    ProgramUpdateResult result;
    if (!m_update.starter || m_update.program.empty()) {
        result.error = "this program cannot be replaced (its file is not known)";
    } else {
        result = replaceProgramFile(m_update.program, body);
        // Only a program that was written whole is started; otherwise this one goes on working.
        if (result.replaced && !m_update.starter->start(m_update.program, m_update.arguments)) {
            result.replaced = false;
            result.error = "the new program was written but could not be started";
        }
    }
    m_closedForUpdate = m_closedForUpdate || result.replaced;
    m_view.programUpdated(result);
}

} // namespace users
