// linktool container-dump / container-build: a message container as JSON and back.
//
// JSON shape: {"heads":[A,B,C],"stamp":S,"tables":[{"id":N,"name":"..","next":N,
//   "fields":[{"id":N,"name":"..","type":N,"size":N}],"records":[[v,...],...]}]}
// Values by type: integers and time stamps as numbers, gfBoolean true/false, gfSingle/gfDouble/
// gfDateTime numbers, gfVarText strings, gfBlock and gfReserved26 lower-case hex. Texts are UTF-8 in
// JSON and Windows-1251 in the container.

#include "command.h"

#include "records/cp1251.h"
#include "records/fieldtypes.h"
#include "records/tgfdatas.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

namespace linktool {

namespace {

using records::stru_gfdata_group;
using records::stru_gfdata_par;
using Json = nlohmann::ordered_json;

// A fault in the JSON given to container-build; `where` is the path to the offending value.
struct BadInput
{
    // Set from the path each caller passes down, such as tables[1].records[0][2] or
    // tables[0].fields[3].type; runBuild prints it before the message.
    std::string where;
    std::string message;
};

// Reads a T from the first sizeof(T) bytes in host byte order; memcpy allows unaligned data.
// Nothing here checks the length, so the caller must pass at least sizeof(T) bytes.
template <typename T>
T load(std::string_view bytes)
{
    T value;
    std::memcpy(&value, bytes.data(), sizeof value);
    return value;
}

// Appends the raw bytes of value in host byte order, the inverse of load on the same host.
template <typename T>
void store(std::string& out, T value)
{
    char raw[sizeof value];
    std::memcpy(raw, &value, sizeof value);
    out.append(raw, sizeof value);
}

// ---- dump ----------------------------------------------------------------------------------

Json valueToJson(const stru_gfdata_par& field, std::string_view bytes)
{
    using namespace records;
    // Each fixed-width type is read at its own width and signedness. gfSingle is widened to
    // double, which is exact, so appendValue's cast back to float restores the same value.
    switch (field.Type) {
    case gfInteger: return load<int32_t>(bytes);
    case gfByte: return load<uint8_t>(bytes);
    case gfBoolean: {
        // A byte other than 0 or 1 is shown as its number so that a rebuild keeps it.
        const uint8_t b = load<uint8_t>(bytes);
        // Example: byte 2 dumps as 2, and appendValue takes a number 0..255 for gfBoolean, so it
        // writes 2 back; bytes 0 and 1 become false and true.
        return b <= 1 ? Json(b == 1) : Json(b);
    }
    case gfWord: return load<uint16_t>(bytes);
    case gfSingle: return static_cast<double>(load<float>(bytes));
    case gfDouble:
    case gfDateTime: return load<double>(bytes);
    case gfCardinal:
    case gfTimeStamp: return load<uint32_t>(bytes);
    case gfInt64: return load<int64_t>(bytes);
    // The first byte is the length prefix that appendValue writes. It is skipped, and the whole
    // rest of the view is converted from Windows-1251.
    case gfVarText: return cp1251::toUtf8(bytes.substr(1));
    default: return toHex(bytes); // gfBlock, gfReserved26
    }
}

// Keys come in the order runBuild reads them back, with next holding NextNumber. Names go from
// Windows-1251 to UTF-8, and each record becomes an array of values in field order.
Json tableToJson(const stru_gfdata_group& table)
{
    Json fields = Json::array();
    for (const auto& f : table.Fields) {
        fields.push_back({{"id", f.Id}, {"name", records::cp1251::toUtf8(f.Name)},
                          {"type", f.Type}, {"size", f.Size}});
    }
    Json rows = Json::array();
    std::vector<std::string_view> values;
    for (const auto& record : table.Records) {
        // Parse accepts only blocks that split into one value per field.
        records::splitRecordBlock(table.Fields, record, values);
        Json row = Json::array();
        for (std::size_t i = 0; i < values.size(); ++i)
            row.push_back(valueToJson(table.Fields[i], values[i]));
        rows.push_back(std::move(row));
    }
    return {{"id", table.Id},     {"name", records::cp1251::toUtf8(table.Name)},
            {"next", table.NextNumber}, {"fields", std::move(fields)},
            {"records", std::move(rows)}};
}

// Options with an empty list refuses any argument. On a failed parse the count of tables read
// before stopping is reported, and nothing goes to stdout.
int runDump(const std::vector<std::string>& args)
{
    Options options(args, {});
    records::TGFDataS container;
    if (!container.Parse(readAllStdin())) {
        std::fprintf(stderr,
                     "linktool container-dump: the container is cut short or inconsistent "
                     "(stopped after %u table(s))\n",
                     container.TableCount());
        return ExitBadData;
    }
    Json tables = Json::array();
    for (const auto& table : container.Tables())
        tables.push_back(tableToJson(table));
    // Heads are written as a three-element array in the order A, B, C, which runBuild passes back
    // to SetHeads by position; runBuild never reads stamp.
    Json out = {{"heads", {container.HeadA(), container.HeadB(), container.HeadC()}},
                {"stamp", container.Stamp()},
                {"tables", std::move(tables)}};
    writeStdout(out.dump() + "\n");
    return ExitOk;
}

// ---- build ---------------------------------------------------------------------------------

const nlohmann::json& member(const nlohmann::json& object, const char* key, const std::string& where)
{
    if (!object.is_object())
        throw BadInput{where, "expected an object"};
    const auto it = object.find(key);
    if (it == object.end())
        throw BadInput{where, std::string("missing \"") + key + "\""};
    return *it;
}

const nlohmann::json& array(const nlohmann::json& value, const std::string& where)
{
    if (!value.is_array())
        throw BadInput{where, "expected an array"};
    return value;
}

// An integer within [low, high]; JSON numbers with a fraction are refused.
int64_t integer(const nlohmann::json& value, int64_t low, int64_t high, const std::string& where)
{
    // Unsigned JSON integers are compared only against high, since they are never negative; signed
    // ones are compared against both bounds; floats fail both tests. So 3.0 is refused, and -1 is
    // refused when low is 0.
    const bool inRange =
        (value.is_number_unsigned() && value.get<uint64_t>() <= static_cast<uint64_t>(high)) ||
        (value.is_number_integer() && !value.is_number_unsigned() && value.get<int64_t>() >= low &&
         value.get<int64_t>() <= high);
    if (!inRange)
        throw BadInput{where, "expected an integer of " + std::to_string(low) + ".." + std::to_string(high)};
    return value.get<int64_t>();
}

uint32_t u32(const nlohmann::json& value, const std::string& where)
{
    return static_cast<uint32_t>(integer(value, 0, std::numeric_limits<uint32_t>::max(), where));
}

double number(const nlohmann::json& value, const std::string& where)
{
    if (!value.is_number())
        throw BadInput{where, "expected a number"};
    return value.get<double>();
}

std::string text(const nlohmann::json& value, std::size_t maxLength, const std::string& where)
{
    if (!value.is_string())
        throw BadInput{where, "expected a string"};
    std::string converted = records::cp1251::fromUtf8(value.get<std::string>());
    // The limit counts converted Windows-1251 bytes, one per character: a ten-letter Cyrillic name
    // is 20 UTF-8 bytes but 10 here.
    if (converted.size() > maxLength)
        throw BadInput{where, "longer than " + std::to_string(maxLength) + " characters"};
    return converted;
}

std::string hexBytes(const nlohmann::json& value, std::size_t size, const std::string& where)
{
    // The length is checked before any digit, so hex[i + 1] in the loop is always in range; for
    // example, size 4 needs exactly 8 characters.
    if (!value.is_string() || value.get_ref<const std::string&>().size() != size * 2)
        throw BadInput{where, "expected a hex string of " + std::to_string(size) + " bytes"};
    const std::string& hex = value.get_ref<const std::string&>();
    auto digit = [&](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        throw BadInput{where, "not a hex digit: '" + std::string(1, c) + "'"};
    };
    std::string out;
    out.reserve(size);
    for (std::size_t i = 0; i < hex.size(); i += 2)
        out.push_back(static_cast<char>(digit(hex[i]) * 16 + digit(hex[i + 1])));
    return out;
}

// Appends one value in its container encoding to a record block.
void appendValue(std::string& block, const stru_gfdata_par& field, const nlohmann::json& v,
                 const std::string& where)
{
    using namespace records;
    // Each case writes the width and signedness that valueToJson reads for that type and refuses
    // values outside it: gfWord 70000 or gfByte -1 is a BadInput.
    switch (field.Type) {
    case gfInteger: store(block, static_cast<int32_t>(integer(v, INT32_MIN, INT32_MAX, where))); break;
    case gfByte: store(block, static_cast<uint8_t>(integer(v, 0, 255, where))); break;
    case gfBoolean:
        // Takes true or false, or a raw number 0..255, which is how dump writes bytes other than 0
        // and 1.
        store(block, v.is_boolean() ? static_cast<uint8_t>(v.get<bool>())
                                    : static_cast<uint8_t>(integer(v, 0, 255, where)));
        break;
    case gfWord: store(block, static_cast<uint16_t>(integer(v, 0, 65535, where))); break;
    // A double with more precision than a float is rounded to the nearest float, not refused.
    case gfSingle: store(block, static_cast<float>(number(v, where))); break;
    case gfDouble:
    case gfDateTime: store(block, number(v, where)); break;
    case gfCardinal:
    case gfTimeStamp: store(block, u32(v, where)); break;
    case gfInt64: store(block, static_cast<int64_t>(integer(v, INT64_MIN, INT64_MAX, where))); break;
    case gfVarText: {
        // Limited to 255 so the length fits the one-byte prefix; an empty string writes a lone
        // zero byte.
        const std::string t = text(v, 255, where);
        block.push_back(static_cast<char>(t.size()));
        block += t;
        break;
    }
    // Expects exactly field.Size bytes as hex, so each such value has the width the field
    // declares.
    default: block += hexBytes(v, field.Size, where); break; // gfBlock, gfReserved26
    }
}

// A missing member is reported under where, a bad value under where plus the member's name; the
// name may hold 15 characters after conversion. Any byte is taken as the type before
// isContainerType tests it, and then the size is checked against the type.
stru_gfdata_par fieldFromJson(const nlohmann::json& j, const std::string& where)
{
    stru_gfdata_par field;
    field.Id = u32(member(j, "id", where), where + ".id");
    field.Name = text(member(j, "name", where), 15, where + ".name");
    field.Type = static_cast<uint8_t>(integer(member(j, "type", where), 0, 255, where + ".type"));
    field.Size = u32(member(j, "size", where), where + ".size");
    if (!records::isContainerType(field.Type))
        throw BadInput{where + ".type", std::to_string(field.Type) + " is not a container type"};
    if (!records::isValidContainerField(field))
        throw BadInput{where + ".size", "type " + std::to_string(field.Type) + " has size " +
                                            std::to_string(records::containerFixedWidth(field.Type))};
    return field;
}

// Fields are read before records because each record value is encoded by the type and size of the
// field at its position.
stru_gfdata_group tableFromJson(const nlohmann::json& j, const std::string& where)
{
    stru_gfdata_group table;
    table.Id = u32(member(j, "id", where), where + ".id");
    table.Name = text(member(j, "name", where), 255, where + ".name");
    table.NextNumber = u32(member(j, "next", where), where + ".next");
    const auto& fields = array(member(j, "fields", where), where + ".fields");
    for (std::size_t i = 0; i < fields.size(); ++i)
        table.Fields.push_back(fieldFromJson(fields[i], where + ".fields[" + std::to_string(i) + "]"));
    const auto& rows = array(member(j, "records", where), where + ".records");
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::string rowWhere = where + ".records[" + std::to_string(r) + "]";
        const auto& row = array(rows[r], rowWhere);
        // row.empty() also refuses a record in a table with no fields, which the size test alone
        // would let through: fields [] with records [[]] is an error.
        if (row.size() != table.Fields.size() || row.empty())
            throw BadInput{rowWhere, "expected one value per field (" +
                                         std::to_string(table.Fields.size()) + ")"};
        std::string block;
        for (std::size_t i = 0; i < row.size(); ++i)
            appendValue(block, table.Fields[i], row[i], rowWhere + "[" + std::to_string(i) + "]");
        table.Records.push_back(std::move(block));
    }
    return table;
}

// Serialises only after every table is adopted, so any fault leaves stdout empty. Both nlohmann
// exceptions and BadInput end in ExitBadData with one line on stderr.
int runBuild(const std::vector<std::string>& args)
{
    Options options(args, {});
    try {
        const nlohmann::json input = nlohmann::json::parse(readAllStdin());
        records::TGFDataS container;
        // heads may be absent; SetHeads is then not called, and the container keeps the heads it
        // starts with.
        if (input.is_object() && input.contains("heads")) {
            const auto& heads = array(input["heads"], "heads");
            if (heads.size() != 3)
                throw BadInput{"heads", "expected three numbers"};
            container.SetHeads(u32(heads[0], "heads[0]"), u32(heads[1], "heads[1]"),
                               u32(heads[2], "heads[2]"));
        }
        const auto& tables = array(member(input, "tables", "top level"), "tables");
        for (std::size_t t = 0; t < tables.size(); ++t) {
            const std::string where = "tables[" + std::to_string(t) + "]";
            // The first table that AdoptTable rejects stops the build and is reported by its
            // index.
            if (!container.AdoptTable(tableFromJson(tables[t], where)))
                throw BadInput{where, "inconsistent table"};
        }
        writeStdout(container.Serialize());
        return ExitOk;
    } catch (const nlohmann::json::exception& e) {
        std::fprintf(stderr, "linktool container-build: not valid JSON: %s\n", e.what());
    } catch (const BadInput& e) {
        std::fprintf(stderr, "linktool container-build: %s: %s\n", e.where.c_str(), e.message.c_str());
    }
    return ExitBadData;
}

CommandRegistration dumpRegistration{{
    "container-dump",
    "container-dump",
    "decode a serialised message container (stdin) into one JSON object",
    runDump,
}};

CommandRegistration buildRegistration{{
    "container-build",
    "container-build",
    "serialise the JSON of container-dump (stdin; stamp ignored, set to now) into a container",
    runBuild,
}};

} // namespace

} // namespace linktool
