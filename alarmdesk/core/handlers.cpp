// The handlers of every packet the server sends the workstation.

#include "workstation.h"

#include "map_file.h"

#include "records/byteio.h"
#include "records/cp1251.h"
#include "records/table_load.h"

#include "link/embedded.h"

namespace alarmdesk {

using namespace serverlink;

namespace {

constexpr std::size_t ProfileSize = 512;
constexpr std::size_t StatusTimeSize = 8;
constexpr std::size_t DirectoryHeadSize = 47;    // name41, 4 bytes, code width, text size

// The block value of `field` in the first record of the container's second table.
bool secondTableBlock(records::TGFDataS& message, std::string_view field, std::string& out)
{
    if (message.TableCount() < 2)
        return false;
    return message.GetBlock(1, message.FieldIndex(1, field), 0, out);
}

} // namespace

void Workstation::registerHandlers()
{
    client::TableSet& tables = m_tableSet;
    tables.tableLoaded = [this](records::TGFBaseC& t) {
        if (t.NameTable() == "mes")
            m_objects.attach(&t);
    };
    tables.tablesDropping = [this] { m_objects.attach(nullptr); };

    auto& h = m_handlers;
    h.on(Cmd_WriteAck, [&tables](std::string_view p) { tables.onWriteAck(p); });
    h.on(Cmd_Operators, [this](std::string_view p) { m_ring.push(RingKind::Operators, p); });
    h.on(Cmd_RecordPut, [&tables](std::string_view p) { tables.onRecordPut(p); });
    h.on(Cmd_TableComplete, [&tables](std::string_view p) { tables.onTableComplete(p); });
    h.on(Cmd_TableImages, [&tables](std::string_view p) { tables.onTableImages(p); });
    h.on(Cmd_TextTable, [this](std::string_view p) { onTextTable(p); });
    h.on(Cmd_DirectoryFile, [this](std::string_view p) { onDirectoryFile(p, false); });
    h.on(Cmd_LoginAccepted, [this](std::string_view p) { onLoginAccepted(p); });
    h.on(Cmd_UserNotFound, [this](std::string_view) { onUserNotFound(); });
    // A bundle carries table packets and, beside them, the operator's profile.
    h.on(Cmd_Updates, [this, &tables](std::string_view p) {
        tables.onUpdates(p, [this](CommandCode command, std::string_view body) {
            if (command != Cmd_Profile)
                return false;
            onProfile(body);
            return true;
        });
    });
    h.on(Cmd_StatusPoll, [this](std::string_view p) { onStatusAnswer(p); });
    h.on(Cmd_TableColumns, [&tables](std::string_view p) { tables.onTableColumns(p); });
    h.on(Cmd_TableImage, [&tables](std::string_view p) { tables.onTableImage(p); });
    h.on(Cmd_TableList, [&tables](std::string_view p) { tables.onTableList(p); });
    h.on(Cmd_Message, [this](std::string_view p) { m_messages.dispatch(p); });
    h.on(Cmd_Profile, [this](std::string_view p) { onProfile(p); });
    registerMessageHandlers();
}

// Structured messages by their command name.
void Workstation::registerMessageHandlers()
{
    m_messages.on("Mes_PutGlobalClients", [this](records::TGFDataS&, std::string_view body) {
        m_enterpriseBuffer.assign(body);
        m_enterpriseArrived = true;
    });
    m_messages.on("Mes_PutCity", [this](records::TGFDataS&, std::string_view body) {
        m_cityBuffer.assign(body);
        m_cityArrived = true;
        m_session.queuePacket(Cmd_GetProfile, {});
    });
    m_messages.on("Mes_PutMapNotFind", [this](records::TGFDataS&, std::string_view) {
        removeMapFile(m_programFolder);
        m_mapArrived = true;
    });
    // A map that cannot be written leaves no map file: the window then says the map was not
    // found rather than show the previous one as if it were the new one.
    m_messages.on("Mes_PutMap", [this](records::TGFDataS& message, std::string_view) {
        std::string map;
        secondTableBlock(message, "map", map);
        writeMapFile(m_programFolder, map);
        m_mapArrived = true;
    });
    m_messages.on("Mes_PutDataPred", [this](records::TGFDataS& message, std::string_view) {
        std::string card;
        if (secondTableBlock(message, "pred", card)) {
            m_card.Parse(card);
            m_cardArrived = true;
        }
    });
    m_messages.on("Mes_PutListMaps", [this](records::TGFDataS&, std::string_view body) {
        m_ring.push(RingKind::MapCatalogue, body);
    });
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
        if (!decodeEmbeddedInStatus(packet.header.command, body.substr(packet.bodyOffset, length)))
            return std::nullopt;
        return packet.bodyOffset + length;
    });
    return walk.complete;
}

bool Workstation::decodeEmbeddedInStatus(CommandCode command, std::string_view body)
{
    if (m_tableSet.decodeEmbedded(command, body))
        return true;
    switch (command) {
    case Cmd_Profile: onProfile(body); return true;
    case Cmd_DirectoryFile: onDirectoryFile(body, true); return true;
    case Cmd_Message: m_messages.dispatch(body); return true;
    default: return false;
    }
}

// A8 / A8': a directory file. The fire-unit file also feeds the chooser (not from status answers).
bool Workstation::onDirectoryFile(std::string_view body, bool embedded)
{
    records::ByteReader reader(body);
    const std::string name = reader.fixedText(records::Name41);
    if (!reader.ok())
        return false;
    // The directory editors take every copy, also those inside status answers.
    m_directoryFiles[name].assign(body);
    m_arrivedDirectories.push_back(name);
    if (!embedded)
        m_plan.markArrived(client::PlanKind::DirectoryFile, name, m_now(), true);
    // The chooser and the list follow every copy of the fire units too: a unit added at any
    // workstation can be assigned at once, not only after the next login.
    if (name == FireUnitsFile && body.size() >= DirectoryHeadSize) {
        m_registry.loadFireUnits(body);
        if (records::TGFBaseC* mes = table("mes"))
            mes->SetFlagRefresh(true); // the list shows the units' texts
    }
    return true;
}

// The texts; an empty body keeps the defaults but still lets the start-up go on (otherwise a
// server without texts would hold the splash forever).
bool Workstation::onTextTable(std::string_view body)
{
    m_texts.reload(body);
    m_registry.setAllCaption(m_texts.text(client::TextTable::TextAll));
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
