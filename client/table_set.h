#pragma once
// The server tables of one program, by name, and the handlers of the packets that fill them:
// column updates, table images, record images, deletions, write acknowledgements, the table
// list and the update bundles that carry them. Both programs mirror their tables with it.
//
// Everything runs on the user-interface thread (inside UI steps).

#include "client/load_plan.h"
#include "records/clock.h"
#include "client/session_port.h"
#include "client/startup_sequence.h"

#include "link/commands.h"
#include "records/tgfbasec.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace client {

class TableSet
{
public:
    using Clock = records::LocalTime;
    // Decodes an embedded packet that is not a table's; false when it is not understood.
    using EmbeddedDecoder = std::function<bool(serverlink::CommandCode command, std::string_view body)>;

    TableSet(SessionPort& session, LoadPlan& plan, StartupSequence& startup, Clock now,
             records::RangeChecks checks = records::RangeChecks::KeepLowOrderBytes);

    const std::vector<std::unique_ptr<records::TGFBaseC>>& tables() const { return m_tables; }
    bool empty() const { return m_tables.empty(); }
    // The first table of that name, or nullptr.
    records::TGFBaseC* table(std::string_view name) const;

    // A table was filled anew (column update or image): the program looks at it again.
    std::function<void(records::TGFBaseC&)> tableLoaded;
    // Every table is about to be dropped: the program lets go of its pointers into them.
    std::function<void()> tablesDropping;

    // One table and one plan entry per line, replacing the tables there were. With
    // setOneTablePerName (the administration tool), a name listed twice gets one table and two
    // plan entries.
    void createTables(const std::vector<std::string>& names);
    void setOneTablePerName(bool once) { m_oneTablePerName = once; }
    // Drops every table (the session was lost).
    void clear();

    // The handlers; each returns false when its body was malformed (the packet is then dropped).
    bool onRecordPut(std::string_view body);
    bool onRecordDeleted(std::string_view body);
    bool onWriteAck(std::string_view body);
    bool onTableColumns(std::string_view body);
    bool onTableImage(std::string_view body);
    bool onTableImages(std::string_view body);
    bool onTableComplete(std::string_view body);
    bool onTableList(std::string_view body);
    // An update bundle: the table packets it carries in turn, others through `other`. A packet
    // that cannot be decoded ends the walk.
    bool onUpdates(std::string_view body, const EmbeddedDecoder& other);
    // A table packet embedded in a bundle or a status answer; false for any other command.
    bool decodeEmbedded(serverlink::CommandCode command, std::string_view body);

private:
    template <typename Action>
    void forEachTable(std::string_view name, Action action);
    void sendTableReceived(const std::string& name);
    void loaded(records::TGFBaseC& table);

    SessionPort& m_session;
    LoadPlan& m_plan;
    StartupSequence& m_startup;
    Clock m_now;
    records::RangeChecks m_checks;
    bool m_oneTablePerName = false;
    std::vector<std::unique_ptr<records::TGFBaseC>> m_tables;
};

// The lines of a text body (CR LF or LF), empty ones left out.
std::vector<std::string> splitLines(std::string_view text);

} // namespace client
