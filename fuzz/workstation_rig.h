/*
 * Builds a packet-driven workstation for the fuzz harnesses, together with the payloads they feed
 * it. Rig owns a RecordingSession and a SilentView and a Workstation that borrows both, with its
 * clock fixed at Now and its files in a folder made once per process. Its constructor pushes a
 * table list and three column packets through receive, which hands each payload to the
 * workstation's dispatch table. settle then runs the display timer and reads every table value and
 * object row, aborting when the table count or a value is off.
 */
#pragma once
// A workstation as the packet harnesses drive it: the real Workstation with a session port that
// only records what it is asked to send, the tables "mes", "ud" and "cuser" listed and loaded
// as a start-up loads them. The seed builders write whole packets with the code's own encoders.

#include "alarmdesk/core/workstation.h"
#include "client/session_port.h"
#include "link/packet.h"
#include "records/byteio.h"
#include "records/table_encode.h"
#include "records/tgfdatas.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace fuzzrig {

using namespace serverlink;

// The single date-time every Rig clock and the update harness's table set return, so each run sees
// the same time.
inline constexpr double Now = 46000.5;

// Accepts every packet into queued and reports itself connected with auto-connect on; the
// remaining calls do nothing.
struct RecordingSession : client::SessionPort
{
    std::vector<std::pair<CommandCode, std::string>> queued;
    // The payload is copied into a std::string, so it outlives the caller's buffer; queued is
    // never cleared, so queueEmpty turns false after the first packet and stays false.
    void queuePacket(CommandCode command, std::string_view payload) override { queued.emplace_back(command, payload); }
    void requestAnswer() override {}
    bool queueEmpty() const override { return queued.empty(); }
    void pollAfter(int) override {}
    bool autoConnect() const override { return true; }
    void clearAutoConnect() override {}
    bool connected() const override { return true; }
    void establish() override {}
    void watchdog() override {}
};

struct SilentView : alarmdesk::WorkstationView
{
    void showSplash() override {}
    void setSplashText(const std::string&) override {}
    void loginRefused() override {}
    void startupComplete() override {}
    void stopProgram(const std::string&) override {}
};

inline records::FieldDescriptor field(uint32_t id, const char* name, uint8_t type, uint32_t size)
{
    return records::FieldDescriptor{id, name, type, size, 0};
}

inline std::string name9(std::string_view name)
{
    std::string out;
    // The name goes into a fixed slot of records::Name9 bytes, laid out by ByteWriter::fixedText.
    records::ByteWriter(out).fixedText(name, records::Name9);
    return out;
}

// The "mes" columns the workstation reads, three objects.
inline std::string mesColumns()
{
    records::ColumnBlock nAbs(field(1, "n_abs", records::gfInteger, 4));
    records::ColumnBlock flags(field(2, "p_d", records::gfByte, 1));
    records::ColumnBlock status(field(3, "status", records::gfInteger, 4));
    records::ColumnBlock name(field(4, "name", records::gfText, 41));
    records::ColumnBlock tel(field(5, "tel", records::gfText, 21));
    records::ColumnBlock mesto(field(6, "mesto", records::gfInteger, 4));
    records::ColumnBlock number(field(7, "abs_abs", records::gfInt64, 8));
    // Three records keyed 1 to 3; for key 2, status is 2, name is "object 2", mesto is 0 and
    // abs_abs is (4 << 32) | 2 = 17179869186, with key * 2 widened to 64 bits before the shift.
    for (int32_t key = 1; key <= 3; ++key) {
        nAbs.integer(key);
        flags.integer(0);
        status.integer(key);
        name.text("object " + std::to_string(key));
        tel.text("2-22-22");
        mesto.integer(key % 2);
        number.integer((int64_t(key * 2) << 32) | key);
    }
    return records::encodeTableColumns("mes", 3, {nAbs, flags, status, name, tel, mesto, number});
}

inline std::string udColumns()
{
    records::ColumnBlock level(field(1, "level", records::gfInteger, 4));
    records::ColumnBlock mesto(field(2, "mesto", records::gfInteger, 4));
    // Each integer call returns the block, so chained values land in record order: levels 0 and 1
    // with mesto 2 and 1.
    level.integer(0).integer(1);
    mesto.integer(2).integer(1);
    return records::encodeTableColumns("ud", 2, {level, mesto});
}

inline std::string cuserColumns()
{
    records::ColumnBlock name(field(1, "nameuser", records::gfText, 21));
    records::ColumnBlock active(field(2, "active", records::gfBoolean, 1));
    records::ColumnBlock prog(field(3, "prog", records::gfInteger, 4));
    name.text("first").text("second");
    active.integer(1).integer(0);
    prog.integer(1).integer(2);
    return records::encodeTableColumns("cuser", 2, {name, active, prog});
}

// A directory file: name slot, four bytes, code width 2, name size 10, the entries.
inline std::string directoryFile(std::string_view name, const std::vector<std::pair<uint16_t, std::string>>& entries)
{
    std::string out;
    records::ByteWriter w(out);
    w.fixedText(name, records::Name41);
    w.i32(0);
    w.u8(2);
    w.u8(10);
    // No entry count is written, so entries run to the end of the bytes; each is a u16 code and
    // its text cut or space-padded to 10 characters, then written into an 11-byte fixed slot, so
    // "fire" becomes "fire" followed by six spaces.
    for (const auto& [code, text] : entries) {
        w.u16(code);
        std::string padded = text.substr(0, 10);
        padded.resize(10, ' ');
        w.fixedText(padded, 11);
    }
    return out;
}

// A structured message: table "main" with its command, optionally table "data" with a block.
inline std::string message(const std::string& command, const char* blockField = nullptr, std::string_view block = {})
{
    records::TGFDataS m;
    const int main = m.AddTable("main");
    // The command is a var-text field declared with size 0; the optional block field is sized to
    // the block, so an empty view gives a zero-size field.
    m.SetText(main, m.AddField(main, "command", 0, records::gfVarText), command, -1);
    if (blockField) {
        const int data = m.AddTable("data");
        m.SetBlock(data, m.AddField(data, blockField, static_cast<int>(block.size()), records::gfBlock), block, -1);
    }
    return m.Serialize();
}

// "Mes_PutGlobalClients": table "data" whose block "pred" holds a container with table "clients".
inline std::string enterpriseMessage()
{
    records::TGFDataS inner;
    const int clients = inner.AddTable("clients");
    inner.AddField(clients, "number", 4, records::gfInteger);
    // Fields are numbered in the order they are added: number 1, ip 2, second 3, oa 4, city 5;
    // field 3, second, is never set.
    for (const char* name : {"ip", "second", "oa", "city"})
        inner.AddField(clients, name, 0, records::gfVarText);
    for (int32_t number : {7, 2}) {
        inner.SetInteger(clients, 1, number, -1);
        inner.SetText(clients, 2, "10.0.0." + std::to_string(number), -2);
        inner.SetText(clients, 4, "agency " + std::to_string(number), -2);
        inner.SetText(clients, 5, std::to_string(number) + "#city", -2);
    }
    return message("Mes_PutGlobalClients", "pred", inner.Serialize());
}

// "Mes_PutCity": the geography in block "city" and, outside it, the own city in table "city".
inline std::string cityMessage()
{
    records::TGFDataS inner;
    const int fo = inner.AddTable("fo");
    inner.AddField(fo, "number", 4, records::gfInteger);
    inner.AddField(fo, "name", 0, records::gfVarText);
    // Rows are linked by number: the region's numberfo is 3, the fo row's number, and the city's
    // numberr is 63, the region's number.
    inner.SetInteger(fo, 1, 3, -1);
    inner.SetText(fo, 2, "district", -2);
    const int region = inner.AddTable("region");
    inner.AddField(region, "number", 4, records::gfInteger);
    inner.AddField(region, "name", 0, records::gfVarText);
    inner.AddField(region, "numberfo", 4, records::gfInteger);
    inner.SetInteger(region, 1, 63, -1);
    inner.SetText(region, 2, "region", -2);
    inner.SetInteger(region, 3, 3, -2);
    const int city = inner.AddTable("city");
    inner.AddField(city, "number", 4, records::gfInteger);
    inner.AddField(city, "numberr", 4, records::gfInteger);
    inner.AddField(city, "name", 0, records::gfVarText);
    inner.SetInteger(city, 1, 40, -1);
    inner.SetInteger(city, 2, 63, -2);
    inner.SetText(city, 3, "city", -2);
    // The inner container is serialized first because the outer block field is sized from its
    // bytes.
    const std::string bytes = inner.Serialize();

    records::TGFDataS outer;
    const int main = outer.AddTable("main");
    outer.SetText(main, outer.AddField(main, "command", 0, records::gfVarText), "Mes_PutCity", -1);
    const int data = outer.AddTable("data");
    outer.SetBlock(data, outer.AddField(data, "city", static_cast<int>(bytes.size()), records::gfBlock), bytes, -1);
    const int own = outer.AddTable("city");
    // The own city's name "40#city" starts with 40, the number of the city row inside the block.
    outer.SetText(own, outer.AddField(own, "name", 0, records::gfVarText), "40#city", -1);
    return outer.Serialize();
}

inline std::string embedded(CommandCode command, std::string_view body)
{
    // Returns a whole packet from buildPacket, for seeds that carry packets inside another
    // payload.
    return buildPacket(command, body, 0);
}

inline std::string recordDeleted(std::string_view table, int32_t key)
{
    // The table name in its Name9 slot, followed by the record key as an i32.
    std::string out = name9(table);
    records::ByteWriter(out).i32(key);
    return out;
}

// The program folder the workstation writes its map file into: one per process.
inline const std::filesystem::path& programFolder()
{
    // The static lambda runs once per process; the process id in the name keeps parallel fuzzing
    // processes out of each other's folders, and create_directories leaves an existing folder as
    // it is.
    static const std::filesystem::path folder = [] {
        auto path = std::filesystem::temp_directory_path() / ("fuzz-workstation-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

struct Rig
{
    // Declared before ws so both exist when ws is constructed with references to them; moving them
    // below ws would hand the workstation unconstructed objects.
    RecordingSession session;
    SilentView view;
    alarmdesk::Workstation ws{session, view, [] { return Now; }, programFolder()};

    Rig()
    {
        // Built once per process and reused by every Rig, so each input starts from the same three
        // loaded tables.
        static const std::string mes = mesColumns(), ud = udColumns(), cuser = cuserColumns();
        receive(Cmd_TableList, "mes\r\nud\r\ncuser\r\n");
        receive(Cmd_TableColumns, mes);
        receive(Cmd_TableColumns, ud);
        receive(Cmd_TableColumns, cuser);
        // A workstation that did not end up with exactly three tables aborts before any fuzzed
        // bytes are fed to it.
        if (ws.tables().size() != 3)
            std::abort();
    }

    void receive(CommandCode command, std::string_view payload) { ws.handlers().dispatch(command, payload); }

    // What the display timer does with what the packet left, then every value of every table
    // read as the windows read them; the tables themselves stay the three the list made.
    void settle()
    {
        ws.displayTick();
        ws.displayTick();
        if (ws.tables().size() != 3)
            std::abort();
        for (const auto& table : ws.tables()) {
            table->Refresh();
            for (int32_t record : table->View()) {
                for (std::size_t f = 0; f < table->FieldCount(); ++f) {
                    // Field numbers are 1-based, hence f + 1; a missing value for any listed field
                    // aborts the run.
                    records::FieldGFB* value = table->FieldAtRecord(static_cast<int>(f) + 1, record);
                    if (!value)
                        std::abort();
                    (void)value->AsString();
                    (void)value->AsInteger();
                }
            }
        }
        // The object list's rows, as the list window reads them.
        const alarmdesk::MesObjects& objects = ws.objects();
        // Every row is read through each accessor, with fire unit index 0 only.
        for (int row = 0; row < objects.count(); ++row) {
            (void)objects.status(row);
            (void)objects.name(row);
            (void)objects.city(row);
            (void)objects.nameoa(row);
            (void)objects.tel(row);
            (void)objects.address(row);
            (void)objects.fireUnit(row, 0);
            (void)objects.objectNumber(row);
        }
    }
};

} // namespace fuzzrig
