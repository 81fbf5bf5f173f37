#pragma once
// The map window's logic: the catalogue of the maps the server holds for the enterprise of the
// selected object, the two requests ("Mes_GetListMaps", "Mes_GetMap") and what the window does
// when a catalogue or a map arrives. The window (TForm4) shows rows() in its grid, caption() as
// its title, and clears or loads its map view as the verbs below say; it keeps no state of its own.
//
// Requests carry table "main" with "command" (gfVarText), "number" (gfInt64, the selected object
// number), "ip" (gfVarText, the address of the object's enterprise entry) and, for a map, "file"
// (gfVarText). The entry of an object is the one at the high half of its number with the lowest
// bit cleared, compared as an unsigned 64-bit index: no selection (-1) never names an entry, and
// a request without an entry is silently not sent.

#include "enterprise_list.h"
#include "fire_confirmation.h"
#include "object_registry.h"

#include "records/tgfdatas.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace alarmdesk {

// The enterprise entry of an object number; null when the index lies beyond the list.
const stru_pred* enterpriseEntryOf(const EnterpriseList& enterprises, int64_t objectNumber);

std::string buildMapListRequest(int64_t objectNumber, std::string_view ip, records::TGFDataS::Clock clock = {});
std::string buildMapRequest(int64_t objectNumber, std::string_view ip, std::string_view file,
                            records::TGFDataS::Clock clock = {});

// What the window's title says: the window's state.
enum class MapCaption : uint8_t {
    Initial,             // "Form4": no catalogue has come yet
    RequestingCatalogue, // "Запрос карт": a catalogue is shown, no map has come
    RequestingMap,       // "Запрос данных...": a map was asked for
    MapShown,            // "": the map is shown
    MapNotFound,         // "Карта не найдена"
};
std::string mapCaptionText(MapCaption caption); // Windows-1251

// What the window does with its view when the map-arrived flag was raised.
enum class MapArrival : uint8_t {
    ShowFile, // clear map frame 1, load the map file into it, render, redraw and present screen 1
    Clear,    // clear map frame 1, render, redraw and present: the empty background
};

class MapCatalogue
{
public:
    enum Columns { Column_Ordinal, Column_File, Column_Desc, NUM_COLUMNS };
    using Row = std::array<std::string, NUM_COLUMNS>; // Windows-1251 cells

    // `mapFile` is the downloaded map ("temp.gif" in the program folder).
    MapCatalogue(const ObjectRegistry& registry, MessageSender& sender, std::filesystem::path mapFile,
                 records::TGFDataS::Clock clock = {});

    // The main window's "Карты" button: asks for the catalogue of the selected object's
    // enterprise. False when nothing was sent (no selection, no entry).
    bool requestCatalogue();

    // A "Mes_PutListMaps" body (from the message ring): fills the rows (row 0 is the header, then
    // one row per map, at least one row), deletes the map file, asks for the map of the current
    // row and sets the caption "Запрос карт". True when the window is to be cleared and shown;
    // false when the body is not a catalogue (nothing changed).
    bool onCatalogue(std::string_view body);

    // A double-click on a row (the catalogue's arrival does one on the current row): nothing for
    // the header row, a row outside the grid or one without a file name (the caption stays);
    // otherwise the caption becomes "Запрос данных..." and the map is asked for. True when the
    // request was sent.
    bool requestRow(int row);

    // The map-arrived flag was raised: the caption and what the view must do.
    MapArrival onMapArrived(bool mapFileExists);
    MapArrival onMapArrived(); // looks at the map file itself

    const std::vector<Row>& rows() const { return m_rows; }
    int rowCount() const { return static_cast<int>(m_rows.size()); }
    const std::string& cell(int column, int row) const;
    // The grid's current row: the window reports the operator's selection; a new catalogue keeps
    // it while the catalogue is long enough, else it moves to the last row.
    int currentRow() const { return m_currentRow; }
    void setCurrentRow(int row);
    MapCaption caption() const { return m_caption; }
    std::string captionText() const { return mapCaptionText(m_caption); }
    const std::filesystem::path& mapFile() const { return m_mapFile; }

    static constexpr int InitialRows = 2;

private:
    const stru_pred* entry() const;

    const ObjectRegistry& m_registry;
    MessageSender& m_sender;
    std::filesystem::path m_mapFile;
    records::TGFDataS::Clock m_clock;
    std::vector<Row> m_rows = std::vector<Row>(InitialRows);
    int m_currentRow = 1;
    MapCaption m_caption = MapCaption::Initial;
};

} // namespace alarmdesk
