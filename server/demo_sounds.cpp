/*
 * Makes the demo folder's WAV files: two fixed tone sequences, plus one short motif for each of a
 * few objects, stored under a file name built from the object's name. writeDemoSounds picks the
 * objects with soundObjectRows, names each file with soundFileName and numbers the motifs in row
 * order. The same world therefore always gives the same files.
 */
#include "demo_sounds.h"

#include "wav.h"

#include "records/cp1251.h"

#include <fstream>
#include <stdexcept>

namespace msgserver {
namespace {

void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // Checked after close, so a failed open, a failed write and a failed flush all raise the same
    // error.
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

} // namespace

std::vector<std::size_t> soundObjectRows(const World& world, std::size_t count)
{
    std::vector<std::size_t> rows;
    const ServerTable* mes = world.table(Table_Objects);
    if (!mes || world.enterprises().empty())
        return rows;
    const int64_t first = world.enterprises().front().number;
    const Column& numbers = *mes->find("abs_abs");
    for (std::size_t row = 0; row < mes->rowCount() && rows.size() < count; ++row) {
        // The high 32 bits of "abs_abs" hold the enterprise number, so this keeps only live
        // objects of the first enterprise, in row order.
        if (!mes->isDeleted(row) && numbers.integer(row) >> 32 == first)
            rows.push_back(row);
    }
    return rows;
}

std::string soundFileName(std::string_view objectName)
{
    std::string name = records::cp1251::toUtf8(objectName);
    // Replacing single bytes is enough here: in UTF-8 the byte of "/" never occurs inside a
    // multibyte character.
    for (char& c : name) {
        if (c == '/')
            c = '!';
    }
    return name + ".wav";
}

std::string alarmSound()
{
    const Tone siren[] = {{880, 150}, {660, 150}, {880, 150}, {660, 150}};
    return wavOfTones(siren);
}

std::string warningSound()
{
    const Tone beeps[] = {{1000, 120}, {0, 80}, {1000, 120}};
    return wavOfTones(beeps);
}

std::string objectSound(std::size_t ordinal)
{
    // Three rising notes of a pentatonic scale, a different start for every object.
    static constexpr double scale[] = {523.25, 587.33, 659.25, 783.99, 880.00, 1046.50, 1174.66, 1318.51};
    // The modulus keeps s + 2 within the eight notes; ordinal 7 gives s = 1 and the notes 587.33,
    // 659.25 and 783.99.
    const std::size_t s = ordinal % 6;
    const Tone motif[] = {{scale[s], 110}, {scale[s + 1], 110}, {scale[s + 2], 180}};
    return wavOfTones(motif);
}

std::vector<std::filesystem::path> writeDemoSounds(const World& world, const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder / "sound", error);
    if (error)
        throw std::runtime_error("cannot create " + (folder / "sound").string() + ": " + error.message());
    std::vector<std::filesystem::path> written{folder / "att.wav", folder / "pr.wav"};
    writeFile(written[0], alarmSound());
    writeFile(written[1], warningSound());
    const ServerTable& mes = *world.table(Table_Objects);
    std::size_t ordinal = 0;
    for (const std::size_t row : soundObjectRows(world)) {
        const std::filesystem::path path = folder / "sound" / soundFileName(mes.find("name")->text(row));
        writeFile(path, objectSound(ordinal++));
        written.push_back(path);
    }
    return written;
}

} // namespace msgserver
