/*
 * Builds the two map requests as TGFDataS containers and keeps the map window's rows, current row
 * and caption. requestCatalogue sends the list request. onCatalogue refills the rows, deletes the
 * map file and asks for the current row's map through requestRow. onMapArrived then sets the final
 * caption. Every request looks up the enterprise entry again from the registry's current
 * selection.
 */
#include "map_catalogue.h"

#include "records/cp1251.h"
#include "records/fieldtypes.h"

#include <algorithm>

namespace alarmdesk {
namespace {

constexpr std::string_view ListRequest = "Mes_GetListMaps";
constexpr std::string_view MapRequest = "Mes_GetMap";
constexpr std::string_view ListAnswer = "Mes_PutListMaps";
constexpr int FirstRow = 1; // row 0 is the grid's fixed header

// Without a clock, TGFDataS is built with its default constructor.
records::TGFDataS newMessage(records::TGFDataS::Clock clock)
{
    return clock ? records::TGFDataS(std::move(clock)) : records::TGFDataS();
}

// Table "main" with "command", "number" and "ip": the part both requests share.
int addRequestHead(records::TGFDataS& message, std::string_view command, int64_t objectNumber, std::string_view ip)
{
    const int main = message.AddTable("main");
    // The command is written with RecordAppend, which creates the record that the number and
    // address then fill at index 0, so the command must be written first.
    message.SetText(main, message.AddField(main, "command", 0, records::gfVarText), command, records::RecordAppend);
    message.SetInt64(main, message.AddField(main, "number", 0, records::gfInt64), objectNumber, 0);
    message.SetText(main, message.AddField(main, "ip", 0, records::gfVarText), ip, 0);
    return main;
}

std::string textOf(records::TGFDataS& message, int table, std::string_view field, int record)
{
    // A field that the table lacks reads as an empty text.
    const int index = message.FieldIndex(table, field);
    return index < 0 ? std::string() : message.GetText(table, index, record);
}

} // namespace

const stru_pred* enterpriseEntryOf(const EnterpriseList& enterprises, int64_t objectNumber)
{
    // The high half as an unsigned index: -1 (no selection) and other negative halves lie beyond
    // every list.
    const uint64_t index = static_cast<uint64_t>(objectNumber >> 32) & ~uint64_t{1};
    if (enterprises.size() <= 0 || index > static_cast<uint64_t>(enterprises.size() - 1))
        return nullptr;
    return &enterprises.at(static_cast<int32_t>(index));
}

std::string buildMapListRequest(int64_t objectNumber, std::string_view ip, records::TGFDataS::Clock clock)
{
    records::TGFDataS message = newMessage(std::move(clock));
    addRequestHead(message, ListRequest, objectNumber, ip);
    return message.Serialize();
}

std::string buildMapRequest(int64_t objectNumber, std::string_view ip, std::string_view file,
                            records::TGFDataS::Clock clock)
{
    records::TGFDataS message = newMessage(std::move(clock));
    const int main = addRequestHead(message, MapRequest, objectNumber, ip);
    message.SetText(main, message.AddField(main, "file", 0, records::gfVarText), file, 0);
    return message.Serialize();
}

std::string mapCaptionText(MapCaption caption)
{
    switch (caption) {
    case MapCaption::Initial: return "Form4";
    case MapCaption::RequestingCatalogue: return records::cp1251::fromUtf8("Запрос карт");
    case MapCaption::RequestingMap: return records::cp1251::fromUtf8("Запрос данных...");
    case MapCaption::MapShown: return {};
    case MapCaption::MapNotFound: return records::cp1251::fromUtf8("Карта не найдена");
    }
    return {};
}

MapCatalogue::MapCatalogue(const ObjectRegistry& registry, MessageSender& sender, std::filesystem::path mapFile,
                           records::TGFDataS::Clock clock)
    : m_registry(registry), m_sender(sender), m_mapFile(std::move(mapFile)), m_clock(std::move(clock))
{
}

const stru_pred* MapCatalogue::entry() const
{
    return enterpriseEntryOf(m_registry.enterprises(), m_registry.selectedObject());
}

bool MapCatalogue::requestCatalogue()
{
    const int64_t number = m_registry.selectedObject();
    const stru_pred* enterprise = entry();
    if (!enterprise)
        return false;
    return m_sender.queueMessage(buildMapListRequest(number, enterprise->address, m_clock));
}

bool MapCatalogue::onCatalogue(std::string_view body)
{
    records::TGFDataS message;
    message.Parse(body);
    if (message.TableCount() < 1 || textOf(message, 0, "command", 0) != ListAnswer)
        return false;
    // A body without a second table counts as zero maps. The grid still gets a header and one
    // empty row, so requestRow finds no file to ask for.
    const int maps = message.TableCount() >= 2 ? message.RecordCount(1) : 0;
    m_rows.assign(static_cast<std::size_t>(FirstRow + std::max(maps, 1)), Row{});
    for (int i = 0; i < maps; ++i) {
        Row& row = m_rows[static_cast<std::size_t>(FirstRow + i)];
        row[Column_Ordinal] = std::to_string(i + 1);
        row[Column_File] = textOf(message, 1, "file", i);
        row[Column_Desc] = textOf(message, 1, "desc", i);
    }
    // The row is clamped before requestRow so that it exists: current row 5 with three maps (rows
    // 0 to 3) becomes 3.
    setCurrentRow(m_currentRow);
    // The previous map goes: the view shows an empty screen until the new one comes.
    std::error_code ignored;
    std::filesystem::remove(m_mapFile, ignored);
    requestRow(m_currentRow);
    // This is set after requestRow, so it replaces requestRow's RequestingMap. True is returned
    // whether or not the map request was sent.
    m_caption = MapCaption::RequestingCatalogue;
    return true;
}

bool MapCatalogue::requestRow(int row)
{
    if (row < FirstRow || row >= rowCount() || cell(Column_File, row).empty())
        return false;
    // The caption changes before the entry lookup, so it reads as requesting even when no entry is
    // found and nothing is sent.
    m_caption = MapCaption::RequestingMap;
    const stru_pred* enterprise = entry();
    if (!enterprise)
        return false;
    return m_sender.queueMessage(
        buildMapRequest(m_registry.selectedObject(), enterprise->address, cell(Column_File, row), m_clock));
}

MapArrival MapCatalogue::onMapArrived(bool mapFileExists)
{
    m_caption = mapFileExists ? MapCaption::MapShown : MapCaption::MapNotFound;
    return mapFileExists ? MapArrival::ShowFile : MapArrival::Clear;
}

MapArrival MapCatalogue::onMapArrived()
{
    std::error_code ignored;
    // An error while checking the file counts as no file, which gives Clear.
    return onMapArrived(std::filesystem::is_regular_file(m_mapFile, ignored));
}

const std::string& MapCatalogue::cell(int column, int row) const
{
    // Cells outside the grid return a reference to this one static empty string.
    static const std::string none;
    if (column < 0 || column >= NUM_COLUMNS || row < 0 || row >= rowCount())
        return none;
    return m_rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

void MapCatalogue::setCurrentRow(int row)
{
    // std::clamp needs FirstRow <= rowCount() - 1. The rows never fall below InitialRows (2),
    // which keeps that true.
    m_currentRow = std::clamp(row, FirstRow, rowCount() - 1);
}

} // namespace alarmdesk
