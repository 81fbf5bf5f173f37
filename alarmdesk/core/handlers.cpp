// The handlers of every packet the server sends the workstation.

#include "workstation.h"

#include "records/byteio.h"
#include "records/cp1251.h"
#include "records/table_load.h"

#include "link/embedded.h"

#include <fstream>

namespace alarmdesk {

using namespace serverlink;

namespace {

constexpr std::size_t ProfileSize = 512;
constexpr std::size_t StatusTimeSize = 8;
constexpr std::size_t DirectoryHeadSize = 47;    // name41, 4 bytes, code width, text size
constexpr const char* MapFileName = "temp.gif";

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

// The command name of a structured message: "command" of the first record of its first table.
std::string messageCommand(records::TGFDataS& message)
{
    if (message.TableCount() == 0)
        return {};
    return message.GetText(0, message.FieldIndex(0, "command"), 0);
}

// The block value of `field` in the first record of the container's second table.
bool secondTableBlock(records::TGFDataS& message, std::string_view field, std::string& out)
{
    if (message.TableCount() < 2)
        return false;
    return message.GetBlock(1, message.FieldIndex(1, field), 0, out);
}

} // namespace

const std::vector<CommandCode>& Workstation::dispatchOrder()
{
    static const std::vector<CommandCode> order = {
        Cmd_WriteAck,     Cmd_Operators,  Cmd_RecordPut,  Cmd_TableComplete,     Cmd_TableImages,
        Cmd_TextTable,    Cmd_DirectoryFile, Cmd_LoginAccepted, Cmd_UserNotFound, Cmd_Updates,
        Cmd_StatusPoll,   Cmd_TableColumns, Cmd_TableImage, Cmd_TableList,         Cmd_Kick,
        Cmd_DisconnectRequest, Cmd_Message, Cmd_DirectoryChanged, Cmd_Profile,
    };
    return order;
}

void Workstation::handlePacket(const InnerHeader& header, std::string_view payload)
{
    try {
        switch (header.command) {
        case Cmd_WriteAck: onWriteAck(payload); break;
        case Cmd_Operators: m_ring.push(RingKind::Operators, payload); break;
        case Cmd_RecordPut: onRecordPut(payload); break;
        case Cmd_TableComplete: onTableComplete(payload); break;
        case Cmd_TableImages: onTableImages(payload); break;
        case Cmd_TextTable: onTextTable(payload); break;
        case Cmd_DirectoryFile: onDirectoryFile(payload, false); break;
        case Cmd_LoginAccepted: onLoginAccepted(payload); break;
        case Cmd_UserNotFound: onUserNotFound(); break;
        case Cmd_Updates: onUpdates(payload); break;
        case Cmd_StatusPoll: onStatusAnswer(payload); break;
        case Cmd_TableColumns: onTableColumns(payload); break;
        case Cmd_TableImage: onTableImage(payload); break;
        case Cmd_TableList: onTableList(payload); break;
        case Cmd_Message: onMessage(payload); break;
        case Cmd_Profile: onProfile(payload); break;
        default: break; // Kick and DisconnectRequest are the session's own; others are ignored
        }
    } catch (const std::exception&) {
        // A handler never takes the session down: the rest of this packet is dropped.
    }
}

template <typename Action>
void Workstation::forEachTable(std::string_view name, Action action)
{
    for (const auto& t : m_tables) {
        if (t->NameTable() == name)
            action(*t);
    }
}

void Workstation::sendTableReceived(const std::string& name)
{
    if (!m_session.autoConnect() || !m_session.connected())
        return;
    std::string payload;
    records::ByteWriter(payload).fixedText(name, records::Name9);
    m_session.queuePacket(Cmd_TableReceived, payload);
}

// A1: the bundle's packets in turn. Packets of other commands are skipped by their length, so
// one unknown packet does not make the rest of the bundle unreadable.
bool Workstation::onUpdates(std::string_view body)
{
    if (body.empty())
        return true;
    const auto count = static_cast<uint8_t>(body[0]);
    const auto walk = walkEmbedded(body, 1, count, [&](const EmbeddedPacket& packet) -> std::optional<std::size_t> {
        const std::string_view inner = body.substr(packet.bodyOffset, static_cast<std::size_t>(packet.header.length));
        if (!decodeEmbedded(packet.header.command, inner, false))
            return std::nullopt;
        return packet.bodyOffset + inner.size();
    });
    return walk.complete;
}

// A2: server time, then the embedded packets.
bool Workstation::onStatusAnswer(std::string_view body)
{
    if (body.empty())
        return true;
    records::ByteReader reader(body);
    const double serverTime = reader.f64();
    if (!reader.ok())
        return false;
    m_clockOffset = m_now() - serverTime;
    if (body.size() <= StatusTimeSize)
        return true;
    const auto count = static_cast<uint8_t>(body[StatusTimeSize]);
    const auto walk = walkEmbedded(body, StatusTimeSize + 1, count, [&](const EmbeddedPacket& packet)
                                       -> std::optional<std::size_t> {
        const std::size_t length = static_cast<std::size_t>(packet.header.length);
        if (packet.header.command == Cmd_ArchiveChunk) {
            if (!m_archiveChunk)
                return std::nullopt;
            return m_archiveChunk(body, packet.bodyOffset, length);
        }
        if (!decodeEmbedded(packet.header.command, body.substr(packet.bodyOffset, length), true))
            return std::nullopt;
        return packet.bodyOffset + length;
    });
    return walk.complete;
}

bool Workstation::decodeEmbedded(CommandCode command, std::string_view body, bool statusAnswer)
{
    switch (command) {
    case Cmd_RecordDeleted: onRecordDeleted(body); return true;
    case Cmd_RecordPut: onRecordPut(body); return true;
    case Cmd_TableColumns: onTableColumns(body); return true;
    case Cmd_TableImage: onTableImage(body); return true;
    case Cmd_Profile: onProfile(body); return true;
    case Cmd_IgnoredValue: return true;
    case Cmd_DirectoryFile:
        if (!statusAnswer)
            return false;
        onDirectoryFile(body, true);
        return true;
    case Cmd_Message:
        if (!statusAnswer)
            return false;
        onMessage(body);
        return true;
    default: return false;
    }
}

// A3: the record image is the whole body, its name slot included.
bool Workstation::onRecordPut(std::string_view body)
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

// A3': the record whose "n_abs" is the key gets its deleted bit.
bool Workstation::onRecordDeleted(std::string_view body)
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

// A4: the write is acknowledged; the next poll comes after a fifth of its interval.
bool Workstation::onWriteAck(std::string_view body)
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

// A5: every table of that name is refilled column by column.
bool Workstation::onTableColumns(std::string_view body)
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
        if (t.NameTable() == "mes")
            m_objects.attach(&t);
        t.Refresh();
        m_plan.markArrived(client::PlanKind::ServerTable, t.NameTable(), m_now(), true);
        t.SetFlagRefresh(true);
    });
    return matched;
}

// A6: the first table of that name is cleared and refilled. Unlike the original design the next
// plan entry is activated too, so a server that answers with images does not stall the start-up.
bool Workstation::onTableImage(std::string_view body)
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
    if (kind == 2) { // an extension the workstation reads past
        reader.countedText();
        reader.countedText();
        for (int i = 0; i < 16; ++i) {
            reader.u8();
            reader.fixedText(5);
            reader.fixedText(5);
            reader.countedText();
        }
    }
    if (t->NameTable() == "mes")
        m_objects.attach(t);
    t->Refresh();
    m_plan.markArrived(client::PlanKind::ServerTable, t->NameTable(), m_now(), true);
    if (lastPiece) {
        t->SetComplete(true);
        t->SetFlagRefresh(true);
    } else {
        sendTableReceived(t->NameTable());
        m_session.requestAnswer();
    }
    return reader.ok();
}

bool Workstation::onTableImages(std::string_view body)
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

// A7: the table is complete; the start-up sequence takes its next step at once.
bool Workstation::onTableComplete(std::string_view body)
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

// A8 / A8': a directory file. The fire-unit file also feeds the chooser (not from status answers).
bool Workstation::onDirectoryFile(std::string_view body, bool embedded)
{
    records::ByteReader reader(body);
    const std::string name = reader.fixedText(records::Name41);
    if (!reader.ok())
        return false;
    if (embedded)
        return true; // only the directory editors take it; this program has none open
    m_plan.markArrived(client::PlanKind::DirectoryFile, name, m_now(), true);
    if (name == FireUnitsFile && body.size() >= DirectoryHeadSize) {
        m_registry.fireUnits().rebuildFromDirectoryBody(body);
        if (records::TGFBaseC* mes = table("mes"))
            mes->SetFlagRefresh(true); // the list shows the units' texts
    }
    return true;
}

// A10: one table and one plan entry per line. A second list in the same session replaces the
// tables of the first instead of doubling them.
bool Workstation::onTableList(std::string_view body)
{
    createTables(splitLines(body));
    m_startup.setTableListArrived(true);
    return true;
}

void Workstation::createTables(const std::vector<std::string>& names)
{
    m_objects.attach(nullptr);
    m_tables.clear();
    auto& entries = m_plan.entries();
    std::erase_if(entries, [](const client::PlanEntry& e) { return e.kind == client::PlanKind::ServerTable; });
    const double now = m_now();
    for (std::size_t i = 0; i < names.size(); ++i) {
        auto t = std::make_unique<records::TGFBaseC>(records::RangeChecks::KeepLowOrderBytes);
        std::string componentName(1, 'b');
        componentName += std::to_string(i);
        t->SetName(std::move(componentName));
        t->SetNameTable(names[i]);
        t->OnNetDataSend = [this](records::TGFBaseC&, uint32_t command, std::string_view data) {
            m_session.queuePacket(static_cast<CommandCode>(command), data);
        };
        m_tables.push_back(std::move(t));
        m_plan.addServerTable(names[i], now);
    }
}

// The texts; an empty body keeps the defaults but still lets the start-up go on (otherwise a
// server without texts would hold the splash forever).
bool Workstation::onTextTable(std::string_view body)
{
    m_texts.reload(body);
    m_registry.settings().allCaption = m_texts.text(client::TextTable::TextAll);
    m_startup.setTextsArrived(true);
    return true;
}

bool Workstation::onProfile(std::string_view body)
{
    m_profile.fill(0);
    const std::size_t n = std::min(body.size(), ProfileSize);
    std::copy_n(body.begin(), n, m_profile.begin());
    m_profileArrived = true;
    return body.size() >= ProfileSize;
}

// A11: structured messages by their command name.
bool Workstation::onMessage(std::string_view body)
{
    records::TGFDataS message;
    message.Parse(body);
    const std::string command = messageCommand(message);
    if (command == "Mes_PutGlobalClients") {
        m_enterpriseBuffer.assign(body);
        m_enterpriseArrived = true;
    } else if (command == "Mes_PutCity") {
        m_cityBuffer.assign(body);
        m_cityArrived = true;
        m_session.queuePacket(Cmd_GetProfile, {});
    } else if (command == "Mes_PutMapNotFind") {
        removeMapFile();
        m_mapArrived = true;
    } else if (command == "Mes_PutMap") {
        std::string map;
        secondTableBlock(message, "map", map);
        writeMapFile(map);
        m_mapArrived = true;
    } else if (command == "Mes_PutDataPred") {
        std::string card;
        if (secondTableBlock(message, "pred", card)) {
            m_card.Parse(card);
            m_cardArrived = true;
        }
    } else if (command == "Mes_PutListMaps") {
        m_ring.push(RingKind::MapCatalogue, body);
    }
    return true;
}

void Workstation::removeMapFile()
{
    std::error_code ignored;
    std::filesystem::remove(m_programFolder / MapFileName, ignored);
}

// The map is written beside the old one and renamed over it, so a crash never leaves half a file.
void Workstation::writeMapFile(std::string_view bytes)
{
    const auto target = m_programFolder / MapFileName;
    const auto partial = m_programFolder / (std::string(MapFileName) + ".part");
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out)
            return;
    }
    std::error_code error;
    std::filesystem::rename(partial, target, error);
}

// A12: the login answers.
bool Workstation::onLoginAccepted(std::string_view body)
{
    records::ByteReader reader(body);
    m_userName = reader.fixedText(records::Name21);
    if (body.size() > records::Name21)
        m_registry.setOperatorLevel(static_cast<uint8_t>(body[records::Name21]));
    m_view.showSplash();
    m_startup.start();
    return true;
}

bool Workstation::onUserNotFound()
{
    m_session.clearAutoConnect();
    m_session.queuePacket(Cmd_Logout, {});
    m_view.loginRefused();
    return true;
}

} // namespace alarmdesk
