#include "client/table_set.h"

#include "link/embedded.h"
#include "records/byteio.h"
#include "records/table_load.h"

namespace client {

using namespace serverlink;

std::vector<std::string> splitLines(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!line.empty())
            lines.emplace_back(line);
        start = end + 1;
    }
    return lines;
}

TableSet::TableSet(SessionPort& session, LoadPlan& plan, StartupSequence& startup, Clock now,
                   records::RangeChecks checks)
    : m_session(session), m_plan(plan), m_startup(startup), m_now(std::move(now)), m_checks(checks)
{
}

records::TGFBaseC* TableSet::table(std::string_view name) const
{
    for (const auto& t : m_tables) {
        if (t->NameTable() == name)
            return t.get();
    }
    return nullptr;
}

template <typename Action>
void TableSet::forEachTable(std::string_view name, Action action)
{
    for (const auto& t : m_tables) {
        if (t->NameTable() == name)
            action(*t);
    }
}

void TableSet::sendTableReceived(const std::string& name)
{
    if (!m_session.autoConnect() || !m_session.connected())
        return;
    std::string payload;
    records::ByteWriter(payload).fixedText(name, records::Name9);
    m_session.queuePacket(Cmd_TableReceived, payload);
}

void TableSet::loaded(records::TGFBaseC& table)
{
    if (tableLoaded)
        tableLoaded(table);
}

void TableSet::clear()
{
    if (tablesDropping)
        tablesDropping();
    m_tables.clear();
}

void TableSet::createTables(const std::vector<std::string>& names)
{
    clear();
    auto& entries = m_plan.entries();
    std::erase_if(entries, [](const PlanEntry& e) { return e.kind == PlanKind::ServerTable; });
    const double now = m_now();
    for (std::size_t i = 0; i < names.size(); ++i) {
        m_plan.addServerTable(names[i], now);
        // Every packet for a name reaches every table of that name: a second one would only
        // load the same data twice.
        if (m_oneTablePerName && table(names[i]))
            continue;
        auto t = std::make_unique<records::TGFBaseC>(m_checks);
        std::string componentName(1, 'b');
        componentName += std::to_string(i);
        t->SetName(std::move(componentName));
        t->SetNameTable(names[i]);
        t->OnNetDataSend = [this](records::TGFBaseC&, uint32_t command, std::string_view data) {
            m_session.queuePacket(static_cast<CommandCode>(command), data);
        };
        m_tables.push_back(std::move(t));
    }
}

// The bundle's packets in turn. Packets of other commands are skipped by their length, so one
// unknown packet does not make the rest of the bundle unreadable.
bool TableSet::onUpdates(std::string_view body, const EmbeddedDecoder& other)
{
    if (body.empty())
        return true;
    const auto count = static_cast<uint8_t>(body[0]);
    const auto walk = walkEmbedded(body, 1, count, [&](const EmbeddedPacket& packet) -> std::optional<std::size_t> {
        const std::string_view inner = body.substr(packet.bodyOffset, static_cast<std::size_t>(packet.header.length));
        const CommandCode command = packet.header.command;
        if (!decodeEmbedded(command, inner) && !(other && other(command, inner)))
            return std::nullopt;
        return packet.bodyOffset + inner.size();
    });
    return walk.complete;
}

bool TableSet::decodeEmbedded(CommandCode command, std::string_view body)
{
    switch (command) {
    case Cmd_RecordDeleted: onRecordDeleted(body); return true;
    case Cmd_RecordPut: onRecordPut(body); return true;
    case Cmd_TableColumns: onTableColumns(body); return true;
    case Cmd_TableImage: onTableImage(body); return true;
    case Cmd_IgnoredValue: return true;
    default: return false;
    }
}

// The record image is the whole body, its name slot included.
bool TableSet::onRecordPut(std::string_view body)
{
    records::ByteReader reader(body);
    const std::string name = reader.fixedText(records::Name9);
    const int32_t index = reader.i32();
    if (!reader.ok())
        return false;
    forEachTable(name, [&](records::TGFBaseC& t) {
        t.ApplyRecordImage(index, body);
        t.Refresh();
        t.SetFlagRefresh(true);
    });
    return true;
}

// The record whose "n_abs" is the key gets its deleted bit.
bool TableSet::onRecordDeleted(std::string_view body)
{
    records::ByteReader reader(body);
    const std::string name = reader.fixedText(records::Name9);
    const int32_t key = reader.i32();
    if (!reader.ok())
        return false;
    forEachTable(name, [&](records::TGFBaseC& t) {
        t.MarkDeleted(key);
        t.Refresh();
        t.SetFlagRefresh(true);
    });
    return true;
}

// The write is acknowledged; the next poll comes after a fifth of its interval.
bool TableSet::onWriteAck(std::string_view body)
{
    records::ByteReader reader(body);
    const std::string name = reader.fixedText(records::Name9);
    reader.i32();
    if (!reader.ok())
        return false;
    forEachTable(name, [](records::TGFBaseC& t) { t.ReleaseAfterWrite(); });
    m_session.pollAfter(200);
    return true;
}

// Every table of that name is refilled column by column.
bool TableSet::onTableColumns(std::string_view body)
{
    records::ByteReader head(body);
    const auto columns = records::readTableColumnsHead(head);
    if (!columns)
        return false;
    const std::size_t blocksStart = head.pos();
    bool matched = false;
    forEachTable(columns->name, [&](records::TGFBaseC& t) {
        matched = true;
        records::ByteReader reader(body, blocksStart);
        records::loadTableColumns(t, *columns, reader);
        sendTableReceived(t.NameTable());
        loaded(t);
        t.Refresh();
        m_plan.markArrived(PlanKind::ServerTable, t.NameTable(), m_now(), true);
        t.SetFlagRefresh(true);
    });
    return matched;
}

// The first table of that name is cleared and refilled. Unlike the original design the next
// plan entry is activated too, so a server that answers with images does not stall the start-up.
bool TableSet::onTableImage(std::string_view body)
{
    records::ByteReader reader(body);
    records::TableColumnsHead head;
    head.name = reader.fixedText(records::Name9);
    head.recordCount = reader.i32();
    head.columnCount = reader.i32();
    const int32_t kind = reader.i32();
    reader.i32();
    const bool lastPiece = reader.u8() != 0;
    // The counts size the table: they are believed only as far as the bytes present can hold.
    if (!reader.ok() || !records::plausibleTableHead(head, reader.remaining()))
        return false;
    records::TGFBaseC* t = table(head.name);
    if (!t)
        return false;
    t->ClearData();
    records::loadTableColumns(*t, head, reader);
    if (kind == 2) { // an extension the programs read past
        reader.countedText();
        reader.countedText();
        for (int i = 0; i < 16; ++i) {
            reader.u8();
            reader.fixedText(5);
            reader.fixedText(5);
            reader.countedText();
        }
    }
    loaded(*t);
    t->Refresh();
    m_plan.markArrived(PlanKind::ServerTable, t->NameTable(), m_now(), true);
    if (lastPiece) {
        t->SetComplete(true);
        t->SetFlagRefresh(true);
    } else {
        sendTableReceived(t->NameTable());
        m_session.requestAnswer();
    }
    return reader.ok();
}

bool TableSet::onTableImages(std::string_view body)
{
    records::ByteReader reader(body);
    const int32_t count = reader.i32();
    if (!reader.ok() || count < 0)
        return false;
    const auto walk = walkEmbedded(body, sizeof(int32_t), static_cast<uint32_t>(count),
                                   [&](const EmbeddedPacket& packet) -> std::optional<std::size_t> {
                                       const std::size_t length = static_cast<std::size_t>(packet.header.length);
                                       onTableImage(body.substr(packet.bodyOffset, length));
                                       return packet.bodyOffset + length;
                                   });
    return walk.complete;
}

// The table is complete; the start-up sequence takes its next step at once.
bool TableSet::onTableComplete(std::string_view body)
{
    records::ByteReader reader(body);
    const std::string name = reader.fixedText(records::Name9);
    if (!reader.ok())
        return false;
    if (records::TGFBaseC* t = table(name))
        t->SetComplete(true);
    m_startup.tickNow(m_now());
    return true;
}

// One table and one plan entry per line. A second list in the same session replaces the tables
// of the first instead of doubling them.
bool TableSet::onTableList(std::string_view body)
{
    createTables(splitLines(body));
    m_startup.setTableListArrived(true);
    return true;
}

} // namespace client
