// The map window's logic: the catalogue rows, the two requests, the caption, and what the window
// does when a map or a not-found answer arrives. Also the map file's safe replacement.

#include "alarm_fixtures.h"

#include "alarmdesk/core/map_catalogue.h"
#include "alarmdesk/core/map_file.h"
#include "records/fieldtypes.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace alarmdesk;
using namespace alarm_test;
using records::cp1251::fromUtf8;
using records::cp1251::toUtf8;

namespace {

// A folder of its own for each test, removed at the end.
struct TempFolder
{
    // Named after the process id and the running test, so each test gets its own folder. It needs
    // a running test, because it asks gtest for the current test's name.
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("alarmdesk-maps-" + std::to_string(::getpid()) + "-" +
                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    TempFolder() { std::filesystem::create_directories(path); }
    ~TempFolder() { std::filesystem::remove_all(path); }
};

// Reads the whole file as bytes. A missing file gives an empty string.
std::string readFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::filesystem::path& file, std::string_view bytes)
{
    // Writes the bytes over any existing file.
    std::ofstream(file, std::ios::binary) << bytes;
}

// Enterprise entries 0, 2 and 6 (4 is a gap with empty texts); objects of enterprises 2, 3, 4,
// 6, 7 and 8, one each.
struct Desk
{
    // Declared first, so the folder exists before maps gets a path inside it and is removed only
    // after the other members are destroyed.
    TempFolder folder;
    ObjectRegistry registry;
    TestObjects objects{{{1, "A", 2, 1}, {1, "B", 3, 1}, {1, "C", 4, 1}, {1, "D", 6, 1}, {1, "E", 7, 1}, {1, "F", 8, 1}}};
    RecordingSender sender;
    MapCatalogue maps{registry, sender, folder.path / MapFileName};

    Desk()
    {
        for (int32_t number : {0, 2, 6})
            registry.storeEnterprise(number, {"10.0.0." + std::to_string(number), "", "", "1#Город"});
        registry.rebuild(objects);
        // Every Desk starts with enterprise 2's object selected.
        select(2);
    }
    // Object numbers put the enterprise in the high 32 bits and 1 in the low bits; enterprise 3
    // gives 12884901889.
    void select(int32_t enterprise) { registry.select((int64_t{enterprise} << 32) | 1, objects); }
};

// The main table of a sent request, decoded for comparison.
struct Request
{
    std::string command;
    int64_t number = 0;
    std::string ip;
    std::string file;
    std::vector<std::pair<std::string, int>> fields; // name and type code of every field of "main"
};

// Parses a sent container and expects one main table at index 0 holding one record. file is read
// only when the request has that field, so list requests leave it empty.
Request decode(const std::string& container)
{
    records::TGFDataS c;
    EXPECT_TRUE(c.Parse(container));
    Request r;
    const int main = c.TableIndex("main");
    EXPECT_EQ(main, 0);
    EXPECT_EQ(c.RecordCount(main), 1);
    for (const auto& field : c.Tables().at(static_cast<std::size_t>(main)).Fields)
        r.fields.emplace_back(field.Name, field.Type);
    r.command = c.GetText(main, c.FieldIndex(main, "command"), 0);
    r.number = c.GetInt64(main, c.FieldIndex(main, "number"), 0);
    r.ip = c.GetText(main, c.FieldIndex(main, "ip"), 0);
    if (c.FieldIndex(main, "file") >= 0)
        r.file = c.GetText(main, c.FieldIndex(main, "file"), 0);
    return r;
}

// A "Mes_PutListMaps" body with one record per (file, desc) pair (UTF-8 here).
std::string catalogue(const std::vector<std::pair<const char*, const char*>>& maps, const char* command = "Mes_PutListMaps")
{
    records::TGFDataS m;
    const int main = m.AddTable("main");
    // The command goes into main. Bodies with another command serve the negative tests.
    m.SetText(main, m.AddField(main, "command", 0, records::gfVarText), command, records::RecordAppend);
    const int t = m.AddTable("maps");
    const int file = m.AddField(t, "file", 0, records::gfVarText);
    const int desc = m.AddField(t, "desc", 0, records::gfVarText);
    for (const auto& [f, d] : maps) {
        m.SetText(t, file, fromUtf8(f), records::RecordAppend);
        // RecordCurrent writes desc into the record the file append just made, which keeps each
        // pair in one record.
        m.SetText(t, desc, fromUtf8(d), records::RecordCurrent);
    }
    return m.Serialize();
}

const std::vector<std::pair<const char*, const char*>> ThreeMaps = {
    {"genplan_2.gif", "Генеральный план"}, {"korpus_2.gif", "План корпуса"}, {"podezd_2.gif", "Подъездные пути"}};

// Collects one column from top to bottom, header row 0 included, converted back to UTF-8.
std::vector<std::string> column(const MapCatalogue& maps, int c)
{
    std::vector<std::string> out;
    for (int row = 0; row < maps.rowCount(); ++row)
        out.push_back(toUtf8(maps.cell(c, row)));
    return out;
}

} // namespace

TEST(MapCatalogue, RequestsNameTheEntryOfTheSelectedObjectsEnterprise)
{
    struct Case
    {
        const char* what;
        int32_t enterprise; // high half of the selected object number; -1: nothing selected
        const char* ip;     // nullptr: nothing is sent
    };
    // The entry is the high half rounded down to even: 3 uses entry 2, and 7 uses entry 6. 4 falls
    // in the gap between stored entries and gets empty texts, and 8 lies past entry 6.
    const Case cases[] = {
        {"an even half is its own entry", 2, "10.0.0.2"},
        {"a high half of 3 uses entry 2", 3, "10.0.0.2"},
        {"7 uses entry 6, the last", 7, "10.0.0.6"},
        {"a gap in the list is an entry with empty texts", 4, ""},
        {"beyond the last entry: nothing", 8, nullptr},
        {"nothing selected (-1): nothing", -1, nullptr},
    };
    // Each case gets a fresh Desk, so no state carries from one case to the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Desk desk;
        // A catalogue is loaded first so that row 2 exists. The map request it triggers is then
        // cleared.
        desk.maps.onCatalogue(catalogue(ThreeMaps));
        desk.sender.sent.clear();
        if (c.enterprise >= 0)
            desk.select(c.enterprise);
        else
            desk.registry.selectRow(-1, desk.objects);
        const int64_t number = desk.registry.selectedObject();
        ASSERT_EQ(number, c.enterprise >= 0 ? (int64_t{c.enterprise} << 32) | 1 : -1);

        // Both requests go out only when the entry exists.
        EXPECT_EQ(desk.maps.requestCatalogue(), c.ip != nullptr);
        EXPECT_EQ(desk.maps.requestRow(2), c.ip != nullptr);
        // The row was asked for whether or not a request could be built.
        EXPECT_EQ(desk.maps.caption(), MapCaption::RequestingMap);
        if (!c.ip) {
            EXPECT_TRUE(desk.sender.sent.empty());
            continue;
        }
        // The list request comes first, then the map of row 2, which is the second map,
        // korpus_2.gif.
        ASSERT_EQ(desk.sender.sent.size(), 2u);
        const Request list = decode(desk.sender.sent[0]);
        EXPECT_EQ(list.command, "Mes_GetListMaps");
        EXPECT_EQ(list.number, number);
        EXPECT_EQ(list.ip, c.ip);
        const Request map = decode(desk.sender.sent[1]);
        EXPECT_EQ(map.command, "Mes_GetMap");
        EXPECT_EQ(map.number, number);
        EXPECT_EQ(map.ip, c.ip);
        EXPECT_EQ(map.file, "korpus_2.gif");
    }
}

TEST(MapCatalogue, RequestFieldsCarryTheirTypeCodes)
{
    // Number 5 and the texts are arbitrary. Only the field names and type codes are compared.
    const Request list = decode(buildMapListRequest(5, "ip"));
    const Request map = decode(buildMapRequest(5, "ip", "f.gif"));
    using Fields = std::vector<std::pair<std::string, int>>;
    // After the container's own key field: command (24), number (13), ip (24), file (24).
    const Fields head = {{"command", 24}, {"number", 13}, {"ip", 24}};
    ASSERT_EQ(list.fields.size(), head.size() + 1);
    // Field 0 is the container's own key and is skipped in the comparison.
    EXPECT_EQ(Fields(list.fields.begin() + 1, list.fields.end()), head);
    Fields withFile = head;
    withFile.emplace_back("file", 24);
    ASSERT_EQ(map.fields.size(), withFile.size() + 1);
    EXPECT_EQ(Fields(map.fields.begin() + 1, map.fields.end()), withFile);
}

TEST(MapCatalogue, ACatalogueFillsTheRowsAndAsksForTheCurrentRowsMap)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<const char*, const char*>> maps;
        std::vector<std::string> ordinals; // column 0, header row first
        std::vector<std::string> files;
        const char* requested;             // nullptr: no map requested
    };
    // Row 0 is the header. An empty catalogue still shows one blank row below it.
    const Case cases[] = {
        {"no maps: two rows, row 1 empty, nothing asked", {}, {"", ""}, {"", ""}, nullptr},
        {"three maps", ThreeMaps, {"", "1", "2", "3"}, {"", "genplan_2.gif", "korpus_2.gif", "podezd_2.gif"},
         "genplan_2.gif"},
        {"a map without a name is listed but not asked for", {{"", "Без имени"}, {"b.gif", "Второй"}}, {"", "1", "2"},
         {"", "", "b.gif"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Desk desk;
        const auto map = desk.folder.path / MapFileName;
        // A stale map file that each catalogue must delete.
        writeFile(map, "GIF89a-old");
        // onCatalogue returns true for a Mes_PutListMaps body even when it lists no maps.
        ASSERT_TRUE(desk.maps.onCatalogue(catalogue(c.maps)));
        // Column 0 numbers the maps from 1 and leaves the header blank.
        EXPECT_EQ(column(desk.maps, MapCatalogue::Column_Ordinal), c.ordinals);
        EXPECT_EQ(column(desk.maps, MapCatalogue::Column_File), c.files);
        EXPECT_EQ(desk.maps.rowCount(), static_cast<int>(c.ordinals.size()));
        EXPECT_EQ(toUtf8(desk.maps.cell(MapCatalogue::Column_Desc, 0)), "") << "the header carries no text";
        if (!c.maps.empty()) {
            EXPECT_EQ(toUtf8(desk.maps.cell(MapCatalogue::Column_Desc, 1)), c.maps[0].second);
        }
        // The window opens with "Запрос карт" whether or not a map was asked for.
        EXPECT_EQ(toUtf8(desk.maps.captionText()), "Запрос карт");
        EXPECT_FALSE(std::filesystem::exists(map)) << "the previous map is deleted";
        if (!c.requested) {
            EXPECT_TRUE(desk.sender.sent.empty());
            continue;
        }
        // Only the current row, row 1, is asked for. When its file name is empty nothing is sent,
        // even if a later row has a name.
        ASSERT_EQ(desk.sender.sent.size(), 1u);
        EXPECT_EQ(decode(desk.sender.sent[0]).file, c.requested);
    }
}

TEST(MapCatalogue, WhatIsNotACatalogueChangesNothing)
{
    Desk desk;
    ASSERT_TRUE(desk.maps.onCatalogue(catalogue(ThreeMaps)));
    // onMapArrived(true) sets the caption to MapShown, so the loop can see that it survives.
    desk.maps.onMapArrived(true);
    desk.sender.sent.clear();
    writeFile(desk.folder.path / MapFileName, "GIF89a");
    // A body with another command, unparsable bytes and an empty body are all refused. Each leaves
    // the rows, the caption and the map file as they were.
    for (const std::string& body : {catalogue(ThreeMaps, "Mes_PutMap"), std::string("garbage"), std::string()}) {
        EXPECT_FALSE(desk.maps.onCatalogue(body));
        EXPECT_EQ(desk.maps.rowCount(), 4);
        EXPECT_EQ(desk.maps.caption(), MapCaption::MapShown);
        EXPECT_TRUE(desk.sender.sent.empty());
        EXPECT_TRUE(std::filesystem::exists(desk.folder.path / MapFileName));
    }
}

TEST(MapCatalogue, TheHeaderAnEmptyRowOrARowOutsideTheGridSendsNothing)
{
    Desk desk;
    // With no maps, rows 0 and 1 exist but row 1 is blank; rows 2 and -1 lie outside the grid.
    desk.maps.onCatalogue(catalogue({}));
    desk.maps.onMapArrived(false);
    ASSERT_EQ(desk.maps.caption(), MapCaption::MapNotFound);
    for (int row : {0, 1, 2, -1}) {
        SCOPED_TRACE(row);
        EXPECT_FALSE(desk.maps.requestRow(row));
        EXPECT_EQ(desk.maps.caption(), MapCaption::MapNotFound) << "the caption stays";
    }
    desk.maps.onCatalogue(catalogue(ThreeMaps));
    desk.maps.onMapArrived(true);
    desk.sender.sent.clear();
    // Row 0 is the header, and row 4 is one past the last of three maps.
    for (int row : {0, 4}) {
        EXPECT_FALSE(desk.maps.requestRow(row));
        EXPECT_EQ(desk.maps.caption(), MapCaption::MapShown);
    }
    EXPECT_TRUE(desk.sender.sent.empty());
    // Row 3 is the third map. Asking for it switches the caption to the requesting text.
    EXPECT_TRUE(desk.maps.requestRow(3));
    EXPECT_EQ(toUtf8(desk.maps.captionText()), "Запрос данных...");
    ASSERT_EQ(desk.sender.sent.size(), 1u);
    EXPECT_EQ(decode(desk.sender.sent[0]).file, "podezd_2.gif");
}

TEST(MapCatalogue, ANotFoundAnswerAfterAShownMapClearsTheView)
{
    Desk desk;
    // Before any catalogue or map, the caption is the window's default text.
    EXPECT_EQ(desk.maps.captionText(), "Form4");
    desk.maps.onCatalogue(catalogue(ThreeMaps));
    const auto map = desk.folder.path / MapFileName;
    // The handlers write or delete the file; the window looks at it when the flag is raised.
    writeFile(map, "GIF89a");
    // With no argument, onMapArrived judges by the map file on disk. A present file gives ShowFile
    // and an empty caption; a missing one gives Clear and the not-found text.
    EXPECT_EQ(desk.maps.onMapArrived(), MapArrival::ShowFile);
    EXPECT_EQ(desk.maps.captionText(), "");
    removeMapFile(desk.folder.path);
    EXPECT_EQ(desk.maps.onMapArrived(), MapArrival::Clear);
    EXPECT_EQ(toUtf8(desk.maps.captionText()), "Карта не найдена");
    // A later map is shown again.
    EXPECT_EQ(desk.maps.onMapArrived(true), MapArrival::ShowFile);
    EXPECT_EQ(desk.maps.caption(), MapCaption::MapShown);
}

TEST(MapCatalogue, TheCurrentRowStaysWhileTheCatalogueHasIt)
{
    Desk desk;
    desk.maps.onCatalogue(catalogue(ThreeMaps));
    // Row 3 is the last of the three maps.
    desk.maps.setCurrentRow(3);
    desk.sender.sent.clear();
    // Four maps still have a row 3, so the row stays and c.gif is asked for.
    desk.maps.onCatalogue(catalogue({{"a.gif", ""}, {"b.gif", ""}, {"c.gif", ""}, {"d.gif", ""}}));
    EXPECT_EQ(desk.maps.currentRow(), 3);
    desk.maps.onCatalogue(catalogue({{"x.gif", ""}, {"y.gif", ""}}));
    EXPECT_EQ(desk.maps.currentRow(), 2) << "a shorter catalogue moves it to its last row";
    desk.maps.onCatalogue(catalogue({}));
    // An empty catalogue leaves only the blank row 1 and sends nothing, so exactly two requests
    // were made.
    EXPECT_EQ(desk.maps.currentRow(), 1);
    std::vector<std::string> files;
    for (const std::string& sent : desk.sender.sent)
        files.push_back(decode(sent).file);
    EXPECT_EQ(files, (std::vector<std::string>{"c.gif", "y.gif"}));
}

TEST(MapFile, TheMapIsReplacedWholeAndNothingIsLeftBeside)
{
    TempFolder folder;
    const auto map = folder.path / MapFileName;
    const auto partial = folder.path / (std::string(MapFileName) + ".part");
    // writeMapFile returns true once the bytes are in place under MapFileName.
    ASSERT_TRUE(writeMapFile(folder.path, "GIF89a-first"));
    EXPECT_EQ(readFile(map), "GIF89a-first");
    // What a crash in the middle of a write leaves: a partial file beside the good map.
    writeFile(partial, "GIF8");
    EXPECT_EQ(readFile(map), "GIF89a-first");
    // A later write replaces the whole file and removes the leftover partial file beside it.
    ASSERT_TRUE(writeMapFile(folder.path, std::string(100000, 'x')));
    EXPECT_EQ(readFile(map), std::string(100000, 'x'));
    EXPECT_FALSE(std::filesystem::exists(partial));
    // An empty map still gives an existing file of zero length.
    ASSERT_TRUE(writeMapFile(folder.path, ""));
    EXPECT_EQ(std::filesystem::file_size(map), 0u);
}

TEST(MapFile, ALinkPlantedUnderThePartialNameIsNotFollowed)
{
    TempFolder folder;
    const auto victim = folder.path / "victim.txt";
    writeFile(victim, "keep");
    // A symbolic link is placed where the partial file is written.
    std::filesystem::create_symlink(victim, folder.path / (std::string(MapFileName) + ".part"));
    ASSERT_TRUE(writeMapFile(folder.path, "GIF89a"));
    // The file the link points to keeps its content, and the map ends up a regular file rather
    // than the link.
    EXPECT_EQ(readFile(victim), "keep");
    EXPECT_EQ(readFile(folder.path / MapFileName), "GIF89a");
    EXPECT_FALSE(std::filesystem::is_symlink(folder.path / MapFileName));
}

TEST(MapFile, AMapThatCannotBeWrittenLeavesNoMapAndNoPartialFile)
{
    TempFolder folder;
    const auto map = folder.path / MapFileName;
    const auto partial = folder.path / (std::string(MapFileName) + ".part");
    {
        SCOPED_TRACE("the partial file cannot be created");
        writeFile(map, "GIF89a-old");
        // A directory at the partial file's name makes that file impossible to create.
        std::filesystem::create_directories(partial / "inside");
        EXPECT_FALSE(writeMapFile(folder.path, "GIF89a-new"));
        EXPECT_FALSE(std::filesystem::exists(map)) << "the old map is not the one asked for";
        std::filesystem::remove_all(partial);
    }
    {
        SCOPED_TRACE("a short write: the file size limit stops it half way");
        writeFile(map, "GIF89a-old");
        // The file-size limit is saved so it can be restored after the write, whatever its
        // outcome.
        struct rlimit saved{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        // With SIGXFSZ ignored, crossing the limit makes the write fail instead of ending the
        // process.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        // A 4096-byte limit stops the 20000-byte map part way.
        small.rlim_cur = 4096;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        const bool written = writeMapFile(folder.path, std::string(20000, 'x'));
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
        EXPECT_FALSE(written);
        EXPECT_FALSE(std::filesystem::exists(map));
        EXPECT_FALSE(std::filesystem::exists(partial));
    }
}
