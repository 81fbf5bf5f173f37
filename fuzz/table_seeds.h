/*
 * Builds seed byte strings in memory from one fixed column list: everyCodeTable encodes it into a
 * table packet, tableColumnsSeeds derives whole, empty, truncated and miscounted variants from
 * that packet, and recordImageSeeds writes record images against the same descriptors. Each seed
 * is a name paired with its bytes.
 */
#pragma once
// Seed inputs of the table harnesses, written with the table encoder: a table holding every
// column code, and record images against it. The committed corpora are these bytes (the records
// tests check that they still match).

#include "records/table_encode.h"

#include <string>
#include <utility>
#include <vector>

namespace fuzzseeds {

using namespace records;

// Twenty-four descriptors, ids 1 to 25 with 17 absent, one per type code; the two lookup columns
// are the only ones with a nonzero last member.
inline std::vector<FieldDescriptor> everyCodeFields()
{
    return {
        {1, "n_abs", gfInteger, 4, 0},      {2, "p_d", gfByte, 1, 0},          {3, "name", gfText, 12, 0},
        {4, "flag", gfBoolean, 1, 0},       {5, "w", gfWord, 2, 0},            {6, "s", gfSingle, 4, 0},
        {7, "d", gfDouble, 8, 0},           {8, "r_dt", gfCardinal, 4, 0},     {9, "dt", gfDateTime, 8, 0},
        {10, "i10", gfInteger_10, 4, 0},    {11, "blob", gfBlock, 3, 0},       {12, "i12", gfInteger_12, 4, 0},
        {13, "abs_abs", gfInt64, 8, 0},     {14, "i14", gfInteger_14, 4, 0},   {15, "kind", gfWordLookup, 2, 9},
        {16, "small", gfByteLookup, 1, 6},  {18, "c", gfChar, 1, 0},           {19, "i19", gfInteger_19, 4, 0},
        {20, "i20", gfInt64_20, 8, 0},      {21, "hex", gfHexInteger, 4, 0},   {22, "bits", gfBooleanArray, 3, 0},
        {23, "tels", gfTextArray, 2, 5},    {24, "note", gfVarText, 4, 0},     {25, "ts", gfTimeStamp, 4, 0},
    };
}

// Two records of every code.
inline std::string everyCodeTable(int32_t records = 2)
{
    std::vector<ColumnBlock> columns;
    for (const FieldDescriptor& d : everyCodeFields()) {
        ColumnBlock c(d);
        // Per record r, gfInteger holds 10 + r and the other integer-like codes hold r + 1, so
        // with two records n_abs is 10 and 11 while w is 1 and 2.
        for (int32_t r = 0; r < records; ++r) {
            switch (d.type) {
            case gfText: c.text(r ? "beta" : "Alpha"); break;
            case gfVarText: c.text(r ? "" : "note"); break;
            case gfSingle: case gfDouble: case gfDateTime: c.real(36526.5 + r); break;
            case gfBlock: case gfBooleanArray: c.block(r ? "\x01\x00\x01" : "abc"); break;
            case gfTextArray: c.texts({"12-34", r ? "x" : ""}); break;
            default:
                if (d.name == "p_d")
                    c.integer(r ? 64 : 0); // the second record drawn grey, neither deleted
                else
                    c.integer(d.type == gfInteger ? 10 + r : r + 1);
                break;
            }
        }
        // Lookup entries are added once per column, after the values, so even the zero-record
        // table carries them; only the word lookup gets code 300, which a single byte cannot hold.
        if (d.type == gfWordLookup)
            c.lookupEntry(1, "fire").lookupEntry(2, "guard").lookupEntry(300, "wide");
        if (d.type == gfByteLookup)
            c.lookupEntry(1, "one").lookupEntry(2, "two");
        columns.push_back(c);
    }
    return encodeTableColumns("every", records, columns);
}

inline std::vector<std::pair<std::string, std::string>> tableColumnsSeeds()
{
    const std::string full = everyCodeTable();
    // Keeps only the first 54 bytes, so whatever count byte 9 now holds has no records behind it.
    std::string hostile = full.substr(0, 17 + 33 + 4);
    hostile[9] = '\x7F'; // a record count the body cannot hold
    // The cut seed keeps two thirds of the bytes by integer division, so a 300-byte table becomes
    // 200 bytes.
    return {
        {"every_code", full},
        {"every_code_empty", everyCodeTable(0)},
        {"every_code_cut", full.substr(0, full.size() * 2 / 3)},
        {"hostile_count", hostile},
    };
}

inline std::vector<std::pair<std::string, std::string>> recordImageSeeds()
{
    const auto f = everyCodeFields();
    // Looks a descriptor up by name; an unknown name yields the first descriptor, n_abs, rather
    // than failing.
    auto named = [&](std::string_view name) {
        for (const auto& d : f) {
            if (d.name == name)
                return d;
        }
        return f[0];
    };
    RecordImage all("every", 1, 2);
    for (const FieldDescriptor& d : f) {
        switch (d.type) {
        case gfText: all.text(d, "changed"); break;
        case gfVarText: all.varText(d, 20, 6, "new"); break;
        case gfSingle: case gfDouble: case gfDateTime: all.real(d, 40000.25); break;
        case gfBlock: case gfBooleanArray: all.block(d, "\x01\x01\x00"); break;
        case gfTextArray: all.texts(d, {"a", "b"}); break;
        // Both lookups get code 7, which none of everyCodeTable's lookupEntry calls adds.
        case gfWordLookup: case gfByteLookup: all.lookup(d, 7, "seven"); break;
        default: all.integer(d, 77); break;
        }
    }
    std::string cut = all.bytes();
    // Drops the last three bytes, so the cut seed ends three bytes short of the every_field image.
    cut.resize(cut.size() - 3);
    return {
        {"every_field", all.bytes()},
        {"append", RecordImage("every", 2, 3).integer(named("n_abs"), 12).text(named("name"), "Gamma").bytes()},
        {"var_text", RecordImage("every", 0, 2).varText(named("note"), 12, 5, "abcdef").bytes()},
        {"unknown_name", RecordImage("every", 0, 2).raw("nope", "").integer(named("w"), 9).bytes()},
        {"cut", cut},
    };
}

} // namespace fuzzseeds
