// An update bundle (Cmd_Updates) as the workstation receives it: a count, then table packets and
// the operator's profile, walked by the client table set after a start-up's tables were loaded.
// Whatever the bundle holds, the tables stay the three the list made and every value reads; the
// same bytes given to a bare table set of the administration tool's kind must not fault either.

#include "fuzz/workstation_rig.h"

#include "client/load_plan.h"
#include "client/startup_sequence.h"
#include "client/table_set.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

struct NoHost : client::StartupHost
{
    void setSplashText(const std::string&) override {}
    void requestFromServer(int32_t, std::string) override {}
    void stopProgram(const std::string&) override {}
    void completeStartup() override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    {
        fuzzrig::Rig rig;
        rig.receive(serverlink::Cmd_Updates, body);
        rig.settle();
    }

    // One table per name, listed twice, as the administration tool keeps them.
    static const std::string mes = fuzzrig::mesColumns();
    fuzzrig::RecordingSession session;
    client::LoadPlan plan;
    NoHost host;
    client::StartupSequence startup(plan, host);
    client::TableSet tables(session, plan, startup, [] { return fuzzrig::Now; });
    tables.setOneTablePerName(true);
    tables.createTables({"mes", "mes", "users"});
    tables.onTableColumns(mes);
    tables.onUpdates(body, [](serverlink::CommandCode, std::string_view) { return true; });
    if (tables.tables().size() != 2)
        std::abort();
    for (const auto& table : tables.tables()) {
        table->Refresh();
        for (int32_t record : table->View()) {
            for (std::size_t f = 0; f < table->FieldCount(); ++f)
                (void)table->FieldAtRecord(static_cast<int>(f) + 1, record)->AsString();
        }
    }
    return 0;
}
