#pragma once
// The administration tool's shared state and the handlers of every packet the server sends it:
// the server tables (users, access levels, controlled users, by their position in the server's
// list), the load plan and the start-up sequence, the module numbers, the texts, the name of the
// logged-in administrator, and the program update.
//
// Everything here lives on the user-interface thread: the session thread validates and frames a
// packet, then runs its handler as a UI step.

#include "admin_texts.h"
#include "program_update.h"

#include "client/load_plan.h"
#include "client/packet_handlers.h"
#include "client/session_port.h"
#include "client/startup_sequence.h"
#include "client/table_set.h"
#include "records/clock.h"
#include "records/tgfbasec.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace users {

// The positions of the tables in the server's list.
enum TablePosition : std::size_t { Table_Users = 0, Table_Levels = 1, Table_ControlledUsers = 2 };

// What the administration logic asks of its windows (UI steps, on the user-interface thread).
class AdministrationView
{
public:
    virtual ~AdministrationView() = default;
    virtual void showSplash() {}                        // the login was accepted
    virtual void setSplashText(const std::string& /*text*/) {}
    // "Пользователь не найден" or "В доступе отказано" (Windows-1251): the dialog shows it,
    // empties the password and enables OK.
    virtual void loginRefused(const std::string& /*text*/) {}
    virtual void userNameChanged() {}                   // the status bar shows userName()
    virtual void tablesCreated() {}                     // the data-bound controls bind again
    virtual void startupComplete() {}                   // main window up, login dialog hidden
    virtual void stopProgram(const std::string& /*message*/) {}
    // A program update arrived: replaced or refused (with the reason, for the log).
    virtual void programUpdated(const ProgramUpdateResult& /*result*/) {}
};

// Where the running program lies and how a new one is started.
struct ProgramUpdateSetup
{
    std::filesystem::path program;        // the running program's file
    std::vector<std::string> arguments;   // given again to the new program
    ProgramStarter* starter = nullptr;    // none: updates are refused
};

class Administration
{
public:
    using Clock = records::LocalTime;

    Administration(client::SessionPort& session, AdministrationView& view, Clock now, ProgramUpdateSetup update = {});

    const client::PacketHandlers& handlers() const { return m_handlers; }

    // The start-up timer's tick (every 10 ms while it is on).
    void startupTick() { m_startup.tick(m_now()); }
    // The link of a logged-in session was lost: tables, plan and start-up flags are dropped.
    void sessionLost();
    // The one-second timer's watchdog: drops a link silent for too long.
    void watchdog() { m_session.watchdog(); }

    client::SessionPort& session() { return m_session; }
    client::StartupSequence& startup() { return m_startup; }
    client::LoadPlan& plan() { return m_plan; }
    const AdminTexts& texts() const { return m_texts; }
    const std::vector<uint16_t>& modules() const { return m_modules; }
    const std::string& userName() const { return m_userName; }
    double now() const { return m_now(); }

    // Tables by their position in the server's list; nullptr beyond it.
    records::TGFBaseC* table(std::size_t position) const;
    std::size_t tableCount() const { return m_tableSet.tables().size(); }
    records::TGFBaseC* tableNamed(std::string_view name) const { return m_tableSet.table(name); }

    // Set when the program file was replaced: the main window closes at its next second tick.
    bool closedForUpdate() const { return m_closedForUpdate; }

private:
    class StartupBridge : public client::StartupHost
    {
    public:
        explicit StartupBridge(Administration& a) : m_a(a) {}
        void setSplashText(const std::string& text) override { m_a.m_view.setSplashText(text); }
        void requestFromServer(int32_t command, std::string payload) override;
        void stopProgram(const std::string& message) override { m_a.m_view.stopProgram(message); }
        void completeStartup() override;

    private:
        Administration& m_a;
    };

    void registerHandlers();
    void onLoginAccepted(std::string_view body);
    void onRefused(const char* utf8Text);
    void onModuleSet(std::string_view body);
    void onAdminTexts(std::string_view body);
    void onTableList(std::string_view body);
    void onProgramUpdate(std::string_view body);

    client::SessionPort& m_session;
    AdministrationView& m_view;
    Clock m_now;
    ProgramUpdateSetup m_update;
    StartupBridge m_bridge{*this};

    AdminTexts m_texts;
    client::LoadPlan m_plan;
    client::StartupSequence m_startup{m_plan, m_bridge, client::StartupKind::Administration};
    client::TableSet m_tableSet;
    client::PacketHandlers m_handlers;
    std::vector<uint16_t> m_modules;
    std::string m_userName;
    bool m_closedForUpdate = false;
};

} // namespace users
