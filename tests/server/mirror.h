#pragma once
// A client that mirrors server tables in the records engine (TGFBaseC), as the programs do: it
// loads tables from column updates and applies the record images, deletions and reloads that
// arrive embedded in status answers and update bundles.

#include "harness.h"

#include "records/tgfbasec.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace msgserver::testing {

class Mirror
{
public:
    Mirror(uint16_t port, int16_t module, std::string_view password);

    TestClient& client() { return m_client; }
    bool loggedIn() const { return m_loggedIn; }

    // Asks for the table and loads its column update; false when that failed.
    bool load(std::string_view table);
    records::TGFBaseC& table(std::string_view name) { return *m_tables.at(std::string(name)); }

    // One poll (status poll for the workstation, update bundle for users); applies what it
    // carries and returns the embedded commands in order.
    std::vector<serverlink::CommandCode> poll();
    // Messages and directory files that polls carried.
    const std::vector<std::string>& messages() const { return m_messages; }
    const std::vector<std::string>& directoryFiles() const { return m_directoryFiles; }

    // The text of a field of the record with that "n_abs" ("(no record)" when none has it).
    std::string value(std::string_view table, int32_t key, std::string_view field);
    bool deleted(std::string_view table, int32_t key);
    int storedRecords(std::string_view table) { return this->table(table).TotalCount(); }

    // Sends a block the table engine produced (command and bytes) and returns the answer.
    std::optional<Reply> send(uint32_t command, std::string_view bytes);

private:
    int storageOf(records::TGFBaseC& table, int32_t key);
    std::size_t applyEmbedded(serverlink::CommandCode command, std::string_view payload, std::size_t body,
                              std::size_t length);

    TestClient m_client;
    int16_t m_module;
    bool m_loggedIn = false;
    std::map<std::string, std::unique_ptr<records::TGFBaseC>> m_tables;
    std::vector<std::string> m_messages;
    std::vector<std::string> m_directoryFiles;
};

} // namespace msgserver::testing
