#pragma once
// mapview's side of the link, without widgets: the login answers, the start-up behind the splash
// (text table, table list, every listed table), the tables it mirrors, map tiles and unit
// positions from the server, and the objects of "mes" as markers.
//
// Everything runs on the user-interface thread (handlers inside UI steps, ticks from timers).

#include "client/load_plan.h"
#include "client/message_handlers.h"
#include "client/packet_handlers.h"
#include "client/session_port.h"
#include "client/startup_sequence.h"
#include "client/table_set.h"
#include "map/core/gps_messages.h"
#include "map/core/markers.h"
#include "map/core/tile_messages.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace mapview {

// What the client asks of the program around it. Every call has an empty default.
class ClientHost
{
public:
    virtual ~ClientHost() = default;
    virtual void showSplash() {}
    virtual void setSplashText(const std::string& /*text*/) {}
    virtual void loginRefused() {}
    virtual void startupComplete() {}
    virtual void stopProgram(const std::string& /*message*/) {}
    virtual void tileArrived(drawmap::TileAnswer /*tile*/) {}
    virtual void unitsArrived(std::vector<drawmap::UnitPosition> /*units*/) {}
};

// The status colour of an object's "status" (1 normal, 2 warning, 3 and 5 fire).
int32_t statusColour(int64_t status);

// The markers of the objects of "mes" that have a place ("lon", "lat"); the marker number is the
// record key ("n_abs"), which the selection table can hold.
std::vector<drawmap::MapObject> objectsOf(records::TGFBaseC& mes);

class MapviewClient
{
public:
    using Clock = std::function<double()>;   // local date-time, days since 1899-12-30

    MapviewClient(client::SessionPort& session, ClientHost& host, Clock now);

    const client::PacketHandlers& handlers() const { return m_handlers; }
    client::StartupSequence& startup() { return m_startup; }
    client::TableSet& tables() { return m_tables; }
    bool established() const { return m_established; }

    // The 10 ms start-up tick (while the splash shows).
    void startupTick() { m_startup.tick(m_now()); }
    // Once a second: the link's watchdog, and the units' positions asked for once logged in.
    void secondTick();
    // The link is gone: the tables go, the start-up starts again at the next login.
    void sessionLost();

    // The markers of "mes" when the table changed since the last call.
    std::optional<std::vector<drawmap::MapObject>> takeChangedObjects();

    // Queues a tile request when the session is established; false when it was not sent.
    bool sendTileRequest(const std::string& request);

private:
    struct StartupBridge final : client::StartupHost
    {
        explicit StartupBridge(MapviewClient& c) : m_c(c) {}
        void setSplashText(const std::string& text) override { m_c.m_host.setSplashText(text); }
        void requestFromServer(int32_t command, std::string payload) override;
        void stopProgram(const std::string& message) override { m_c.m_host.stopProgram(message); }
        void completeStartup() override;
        MapviewClient& m_c;
    };

    void registerHandlers();
    bool onStatusAnswer(std::string_view body);
    bool decodeEmbedded(serverlink::CommandCode command, std::string_view body);

    client::SessionPort& m_session;
    ClientHost& m_host;
    Clock m_now;
    client::LoadPlan m_plan;
    StartupBridge m_bridge{*this};
    client::StartupSequence m_startup{m_plan, m_bridge};
    client::TableSet m_tables;
    client::PacketHandlers m_handlers;
    client::MessageHandlers m_messages;
    bool m_established = false;
};

} // namespace mapview
