#pragma once
// The workstation's shared state and the handlers of every packet the server sends it.
//
// Everything here lives on the user-interface thread: the session thread validates and frames a
// packet, then runs handlePacket() as a UI step. The display timer (tick every 10 ms) consumes
// what the handlers left (arrived flags, refreshed tables, the message ring) and tells the
// windows what changed.

#include "client/load_plan.h"
#include "records/clock.h"
#include "client/message_handlers.h"
#include "client/packet_handlers.h"
#include "client/table_set.h"
#include "controlled_users.h"
#include "enterprise_card.h"
#include "mes_objects.h"
#include "message_ring.h"
#include "object_registry.h"
#include "client/session_port.h"
#include "client/startup_sequence.h"
#include "client/texttable.h"

#include "link/packet.h"
#include "records/tgfbasec.h"
#include "records/tgfdatas.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace alarmdesk {

// What the workstation asks of its windows. UI steps: all run on the user-interface thread.
class WorkstationView
{
public:
    virtual ~WorkstationView() = default;
    virtual void showSplash() = 0;                       // login accepted
    virtual void setSplashText(const std::string& text) = 0;
    virtual void loginRefused() = 0;                     // "Пользователь не найден", OK enabled
    virtual void startupComplete() = 0;                  // main window up, login dialog hidden
    virtual void stopProgram(const std::string& message) = 0;
};

// What a display tick changed, for the main window to show.
struct DisplayChanges
{
    std::string clockText;   // Windows-1251, "H:mm:ss"
    bool objectList = false; // rows, counters, captions
    bool look = false;       // caption, toolbars, panels
    bool tree = false;
    bool agencies = false;
    bool controlledUsers = false; // "cuser" changed: the connected-users button and window
    std::optional<CardTexts> enterpriseCard; // an enterprise card arrived: its texts
    std::vector<std::string> directories;    // names of the directory files that arrived
    std::vector<std::string> mapCatalogues;  // "Mes_PutListMaps" bodies, in arrival order
    bool mapArrived = false;                 // a map or a not-found answer came: see mapFilePath()
};

class Workstation
{
public:
    using Clock = records::LocalTime;

    Workstation(client::SessionPort& session, WorkstationView& view, Clock now, std::filesystem::path programFolder);

    // The handler of every packet the server sends the workstation (each runs as a UI step).
    const client::PacketHandlers& handlers() const { return m_handlers; }

    // The display timer's tick (every 10 ms once the start-up is complete).
    DisplayChanges displayTick();
    // The one-second timer's link watchdog and operator poll.
    void secondTick();
    // The start-up timer's tick (every 10 ms while it is on).
    void startupTick() { m_startup.tick(m_now()); }
    // The link was lost while the session was established: tables, plan and flags are dropped.
    void sessionLost();

    // An archive chunk embedded in a status answer: decodes it at `offset` of `payload` and
    // returns the offset after it (set by the archive).
    using ArchiveChunkHandler = std::function<std::size_t(std::string_view payload, std::size_t offset, std::size_t length)>;
    void setArchiveChunkHandler(ArchiveChunkHandler handler) { m_archiveChunk = std::move(handler); }

    client::TextTable& texts() { return m_texts; }
    client::LoadPlan& plan() { return m_plan; }
    client::StartupSequence& startup() { return m_startup; }
    MessageRing& ring() { return m_ring; }
    ObjectRegistry& registry() { return m_registry; }
    const MesObjects& objects() const { return m_objects; }
    ControlledUsers controlledUsers() const { return ControlledUsers(table("cuser")); }
    // The last copy of a directory file the server sent (empty when none came yet).
    std::string_view directoryFile(const std::string& name) const;
    const std::vector<std::unique_ptr<records::TGFBaseC>>& tables() const { return m_tableSet.tables(); }
    records::TGFBaseC* table(std::string_view name) const { return m_tableSet.table(name); }
    const std::array<uint8_t, 512>& profile() const { return m_profile; }
    double clockOffset() const { return m_clockOffset; }
    int operatorLevel() const { return m_registry.operatorLevel(); }
    const std::string& userName() const { return m_userName; }
    bool mapArrived() const { return m_mapArrived; }
    // The downloaded map, "temp.gif" in the program folder.
    std::filesystem::path mapFilePath() const;
    const records::TGFDataS& enterpriseCard() const { return m_card; }
    bool cardArrived() const { return m_cardArrived; }

    static constexpr int WorkplaceLevelByte = 408;
    static constexpr const char* FireUnitsFile = "mespch.sp8";

private:
    class StartupBridge : public client::StartupHost
    {
    public:
        explicit StartupBridge(Workstation& w) : m_w(w) {}
        void setSplashText(const std::string& text) override { m_w.m_view.setSplashText(text); }
        void requestFromServer(int32_t command, std::string payload) override;
        void stopProgram(const std::string& message) override { m_w.m_view.stopProgram(message); }
        void completeStartup() override;

    private:
        Workstation& m_w;
    };

    void registerHandlers();
    void registerMessageHandlers();

    // Handlers of the workstation's own packets (the tables' are the table set's); each returns
    // false when its body was malformed (the packet is then dropped).
    bool onStatusAnswer(std::string_view body);
    bool onDirectoryFile(std::string_view body, bool embedded);
    bool onTextTable(std::string_view body);
    bool onProfile(std::string_view body);
    bool onLoginAccepted(std::string_view body);
    bool onUserNotFound();
    // An embedded packet of a status answer that is not a table's.
    bool decodeEmbeddedInStatus(serverlink::CommandCode command, std::string_view body);

    void applyOwnFireUnitFromUd();

    client::SessionPort& m_session;
    WorkstationView& m_view;
    Clock m_now;
    std::filesystem::path m_programFolder;
    StartupBridge m_bridge{*this};

    client::TextTable m_texts;
    client::LoadPlan m_plan;
    client::StartupSequence m_startup{m_plan, m_bridge};
    MessageRing m_ring;
    client::TableSet m_tableSet;
    client::PacketHandlers m_handlers;
    client::MessageHandlers m_messages;
    ObjectRegistry m_registry;
    MesObjects m_objects;
    std::array<uint8_t, 512> m_profile{};
    double m_clockOffset = 0;
    std::string m_userName;

    std::string m_enterpriseBuffer;
    bool m_enterpriseArrived = false;
    std::string m_cityBuffer;
    bool m_cityArrived = false;
    bool m_profileArrived = false;
    bool m_mapArrived = false;
    std::map<std::string, std::string> m_directoryFiles;
    std::vector<std::string> m_arrivedDirectories;
    records::TGFDataS m_card;
    bool m_cardArrived = false;

    ArchiveChunkHandler m_archiveChunk;
};

} // namespace alarmdesk
