/*
 * Parses text control commands and applies them to the server's world. execute() strips the line
 * ending, splits the line into words and dispatches on the first word and the word count. Changes
 * to the world run inside m_server.withWorld, while the time, the client count and file reads are
 * taken outside it. The helpers answer "ok ..." or "error ...", convert UTF-8 input to
 * Windows-1251 for the tables, and call recordChanged for each modified row; any exception becomes
 * an "error" answer.
 */
#include "control.h"

#include "demoworld.h"
#include "event_classes.h"
#include "object_events.h"

#include "records/cp1251.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

namespace msgserver {
namespace {

// Words of a command line; a word in double quotes may hold blanks.
std::vector<std::string> splitWords(std::string_view line)
{
    // A double quote toggles quoting and is dropped, and a blank inside quotes stays in the word.
    // For example, `a"b c"d` gives the single word `ab cd`. An unclosed quote runs to the end of
    // the line, and `""` gives an empty word.
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        if (i >= line.size())
            break;
        std::string word;
        bool quoted = false;
        while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
            if (line[i] == '"')
                quoted = !quoted;
            else
                word.push_back(line[i]);
            ++i;
        }
        words.push_back(std::move(word));
    }
    return words;
}

std::optional<int64_t> toInteger(std::string_view text)
{
    int64_t value = 0;
    // Accepts only a whole decimal integer. An empty text, trailing characters, a leading '+' or
    // an out-of-range value gives nullopt, while "-5" is accepted.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The rest of the line after `words` words, unquoted when it is one quoted text.
std::string restOfLine(std::string_view line, std::size_t words)
{
    // Skips words as runs of non-blanks, ignoring quotes, so the skip matches splitWords() only
    // when the skipped words hold no quoted blanks. For example, `event 7 2 "two words"` skips
    // three words and returns `two words`.
    std::size_t i = 0;
    for (std::size_t w = 0; w < words; ++w) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
    }
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    std::string_view rest = line.substr(i);
    // Outer quotes are removed only when both the first and the last character are quotes; quotes
    // inside are kept.
    if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"')
        rest = rest.substr(1, rest.size() - 2);
    return std::string(rest);
}

const char* const HelpText =
    "ok commands: status N S | fire N | event N CLASS [TEXT] | add-object [name=.. enterprise=.. status=.. "
    "tel=.. address=.. mesto=.. mesto_2=.. mesto_3=..] | delete N | set TABLE N FIELD VALUE | "
    "user-link NAME 0|1 | kick | push-update FILE | "
    "disconnect | pause SECONDS | drop | info | help; event classes: 1 armed, 2 fire, 4 fault, "
    "5 fault cleared, 6 tamper, 7 tamper cleared, 8 power lost, 9 power restored, 10 warning, "
    "11 warning cleared, 12 link lost, 13 restored, 14 confirmation";

// The key must be 1 to INT32_MAX and must name a live record, and the field cannot be the table's
// first column. The value is stored as Windows-1251 text; then the table is touched and the row is
// recorded as changed.
std::string setField(World& world, std::string_view tableName, int64_t key, std::string_view field,
                     std::string_view value)
{
    const auto index = world.tableIndex(tableName);
    if (!index)
        return "error no table " + std::string(tableName);
    ServerTable& table = world.tables()[*index];
    const auto row = key > 0 && key <= INT32_MAX ? table.rowOfKey(static_cast<int32_t>(key)) : std::nullopt;
    if (!row || table.isDeleted(*row))
        return "error no record " + std::to_string(key) + " in " + std::string(tableName);
    Column* column = table.find(field);
    if (!column || table.columnIndex(field) == 0)
        return "error no field " + std::string(field) + " that can be set";
    column->setText(*row, records::cp1251::fromUtf8(value));
    table.touch();
    world.recordChanged(*index, *row);
    return "ok";
}

std::string addObjectCommand(World& world, const std::vector<std::string>& words)
{
    const ServerTable* mes = world.table(Table_Objects);
    if (!mes || world.enterprises().empty())
        return "error no objects table";
    ObjectFields fields;
    // Defaults used by addObjectCommand() for any of these fields not given as key=value words.
    fields.name = records::cp1251::fromUtf8("Новый объект");
    fields.address = records::cp1251::fromUtf8("ул. Ленина, д. 1");
    fields.phone = "8 (4932) 00-00-00";
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string& word = words[i];
        const std::size_t eq = word.find('=');
        if (eq == std::string::npos)
            return "error expected key=value, got " + word;
        const std::string key = word.substr(0, eq);
        const std::string value = word.substr(eq + 1);
        // name, tel and address take any text; every other key needs an integer value.
        if (key == "name" || key == "tel" || key == "address") {
            (key == "name" ? fields.name : key == "tel" ? fields.phone : fields.address) =
                records::cp1251::fromUtf8(value);
            continue;
        }
        const auto number = toInteger(value);
        if (!number)
            return "error " + key + " needs a number";
        if (key == "status") {
            fields.status = static_cast<int32_t>(*number);
        } else if (key == "enterprise") {
            // By the enterprise's number (as objects carry it) or, failing that, its position.
            bool found = false;
            // There is no break, so when several enterprises share the number the last one wins.
            for (std::size_t e = 0; e < world.enterprises().size(); ++e) {
                if (world.enterprises()[e].number == *number) {
                    fields.enterprise = e;
                    found = true;
                }
            }
            if (!found)
                return "error no enterprise " + value;
        } else if (key == "mesto" || key == "mesto_2" || key == "mesto_3") {
            fields.mesto[key == "mesto" ? 0 : key == "mesto_2" ? 1 : 2] = static_cast<int32_t>(*number);
        } else {
            return "error unknown key " + key;
        }
    }
    // The answer carries the new record's key and its abs_abs value.
    const std::size_t row = addObject(world, fields);
    const auto index = *world.tableIndex(Table_Objects);
    world.recordChanged(index, row);
    const ServerTable& table = world.tables()[index];
    return "ok " + std::to_string(table.key(row)) + " " + std::to_string(table.find("abs_abs")->integer(row));
}

// Marks every controlled-user record of that user (Windows-1251 name) as linked or not, as a
// login or the end of a connection would.
std::string userLinkCommand(World& world, const std::string& name, bool linked)
{
    const auto index = world.tableIndex(Table_ControlledUsers);
    if (!index)
        return "error no table " + std::string(Table_ControlledUsers);
    ServerTable& cuser = world.tables()[*index];
    Column* user = cuser.find("nameuser");
    Column* active = cuser.find("active");
    if (!user || !active)
        return "error the controlled users have no name or link state";
    // found counts the matching records and changed counts only those whose state flips. For two
    // records, one already linked, `user-link X 1` answers "ok 1". The table is touched only when
    // something changed.
    int changed = 0;
    int found = 0;
    for (std::size_t row = 0; row < cuser.rowCount(); ++row) {
        if (cuser.isDeleted(row) || user->text(row) != name)
            continue;
        ++found;
        // Any non-zero active value counts as linked.
        if ((active->integer(row) != 0) == linked)
            continue;
        active->setInteger(row, linked ? 1 : 0);
        world.recordChanged(*index, row);
        ++changed;
    }
    if (found == 0)
        return "error no controlled user " + records::cp1251::toUtf8(name);
    if (changed > 0)
        cuser.touch();
    return "ok " + std::to_string(changed);
}

std::string fireCommand(World& world, int64_t key, double now)
{
    const auto row = objectRowByKey(world, key);
    if (!row)
        return "error no object " + std::to_string(key);
    raiseFire(world, *row, now);
    return "ok";
}

// An archived event of any class 1 to 255; without a text a class the server knows gets its
// first description.
std::string eventCommand(World& world, int64_t key, int64_t eventClass, std::string_view utf8Text, double now)
{
    if (eventClass < 1 || eventClass > 255)
        return "error the class must be 1 to 255";
    const auto row = objectRowByKey(world, key);
    if (!row)
        return "error no object " + std::to_string(key);
    std::string text = records::cp1251::fromUtf8(utf8Text);
    // With no text, the class's default description is used; a class without one is rejected.
    if (text.empty())
        text = eventDescription(static_cast<uint8_t>(eventClass));
    if (text.empty())
        return "error class " + std::to_string(eventClass) + " needs a text";
    // A false return from recordObjectEvent is reported as a full archive for the day.
    if (!recordObjectEvent(world, *row, static_cast<uint8_t>(eventClass), text, now))
        return "error the day's archive is full";
    return "ok";
}

// A program file bigger than this is not a program the administration tool could be.
constexpr std::uintmax_t MaxProgramUpdateBytes = 256u * 1024 * 1024;

std::string readProgramFile(const std::string& path, std::string& error)
{
    std::error_code ec;
    // The size is checked before reading, so an empty file or one over the limit is rejected
    // without loading it. A short read still returns the bytes but sets `error`, which is what the
    // caller checks.
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) {
        error = "cannot read " + path + ": " + ec.message();
        return {};
    }
    if (size == 0 || size > MaxProgramUpdateBytes) {
        error = "the program file must hold 1 to " + std::to_string(MaxProgramUpdateBytes) + " bytes";
        return {};
    }
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() != size)
        error = "cannot read all of " + path;
    return bytes;
}

} // namespace

std::string ControlCommands::execute(std::string_view line)
{
    // Removes any run of trailing CR and LF characters, so restOfLine() never sees them.
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.remove_suffix(1);
    const std::vector<std::string> words = splitWords(line);
    if (words.empty())
        return "error empty command";
    const std::string& command = words[0];
    std::string answer;
    try {
        if (command == "help") {
            answer = HelpText;
        } else if (command == "info") {
            // Counted before the world is locked: the server takes its locks in the other order.
            const std::size_t clients = m_server.clientCount();
            m_server.withWorld([&](World& world) {
                const ServerTable* mes = world.table(Table_Objects);
                answer = "ok clients=" + std::to_string(clients)
                       + " objects=" + std::to_string(mes ? mes->liveCount() : 0)
                       + " changes=" + std::to_string(world.lastSequence());
            });
        } else if (command == "status" && words.size() == 3) {
            // Both words must be integers. The status word itself is then written as text into the
            // status column.
            const auto key = toInteger(words[1]);
            const auto status = toInteger(words[2]);
            if (!key || !status)
                return "error status needs two numbers";
            m_server.withWorld([&](World& world) {
                answer = setField(world, Table_Objects, *key, "status", words[2]);
            });
        } else if (command == "fire" && words.size() == 2) {
            const auto key = toInteger(words[1]);
            if (!key)
                return "error fire needs an object number";
            // The time is read before the world's lock is taken.
            const double now = m_server.localNow();
            m_server.withWorld([&](World& world) { answer = fireCommand(world, *key, now); });
        } else if (command == "event" && words.size() >= 3) {
            const auto key = toInteger(words[1]);
            const auto eventClass = toInteger(words[2]);
            if (!key || !eventClass)
                return "error event needs an object number and a class";
            // The optional text is everything after the object number and the class.
            const std::string text = restOfLine(line, 3);
            const double now = m_server.localNow();
            m_server.withWorld([&](World& world) { answer = eventCommand(world, *key, *eventClass, text, now); });
        } else if (command == "delete" && words.size() == 2) {
            const auto key = toInteger(words[1]);
            if (!key)
                return "error delete needs a number";
            m_server.withWorld([&](World& world) {
                ServerTable* mes = world.table(Table_Objects);
                // The key is range-checked before it is narrowed to int32.
                const auto row = mes && *key > 0 && *key <= INT32_MAX ? mes->rowOfKey(static_cast<int32_t>(*key)) : std::nullopt;
                if (!row || mes->isDeleted(*row)) {
                    answer = "error no object " + words[1];
                    return;
                }
                // The row stays in the table and is only marked deleted, so later lookups by key
                // still find it; that is why isDeleted is checked above.
                mes->markDeleted(*row);
                world.recordChanged(*world.tableIndex(Table_Objects), *row);
                answer = "ok";
            });
        } else if (command == "set" && words.size() >= 4) {
            const auto key = toInteger(words[2]);
            if (!key)
                return "error set needs a record number";
            // The value is the rest of the line, so it may hold blanks.
            const std::string value = restOfLine(line, 4);
            m_server.withWorld([&](World& world) { answer = setField(world, words[1], *key, words[3], value); });
        } else if (command == "add-object") {
            m_server.withWorld([&](World& world) { answer = addObjectCommand(world, words); });
        } else if (command == "user-link" && words.size() >= 3 && (words.back() == "0" || words.back() == "1")) {
            // Rejoins the words between the command and the final 0 or 1 with single blanks.
            // `user-link "A B" 1` and `user-link A B 1` both give the name "A B".
            std::string name;
            for (std::size_t i = 1; i + 1 < words.size(); ++i)
                name += (i > 1 ? " " : "") + words[i];
            const bool linked = words.back() == "1";
            m_server.withWorld([&](World& world) { answer = userLinkCommand(world, records::cp1251::fromUtf8(name), linked); });
        } else if (command == "kick" && words.size() == 1) {
            answer = "ok " + std::to_string(m_server.kickAll());
        } else if (command == "push-update" && words.size() >= 2) {
            // The path is the rest of the line after the command, so it may contain blanks, quoted
            // or not.
            const std::string path = restOfLine(line, 1);
            std::string error;
            const std::string program = readProgramFile(path, error);
            if (!error.empty())
                return "error " + error;
            answer = "ok " + std::to_string(m_server.pushProgramUpdate(program));
        } else if (command == "disconnect" && words.size() == 1) {
            answer = "ok " + std::to_string(m_server.disconnectAll());
        } else if (command == "pause" && words.size() == 2) {
            const auto seconds = toInteger(words[1]);
            // Only 0 to 3600 seconds is accepted.
            if (!seconds || *seconds < 0 || *seconds > 3600)
                return "error pause needs 0 to 3600 seconds";
            m_server.pauseFor(std::chrono::seconds(*seconds));
            answer = "ok";
        } else if (command == "drop" && words.size() == 1) {
            answer = "ok " + std::to_string(m_server.dropAll());
        } else {
            // Reached by an unknown command, or by a known one with the wrong number of words.
            answer = "error unknown command or wrong arguments: " + std::string(line) + " (try help)";
        }
    } catch (const std::exception& e) {
        // An exception from a helper or a server call becomes an error answer; early returns
        // inside the try bypass `answer` entirely.
        answer = std::string("error ") + e.what();
    }
    return answer;
}

} // namespace msgserver
