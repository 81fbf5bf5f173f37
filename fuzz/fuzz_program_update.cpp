// Program updates (Cmd_ProgramUpdate) on arbitrary bytes: the check that the payload is a whole
// program. Whatever it accepts starts with a little-endian ELF header, and its program header
// table and every segment it lists lie inside the bytes (checked here again by hand). Prefixes of
// an accepted image are checked too, so a cut file is read within its own bounds.

#include "users/core/program_update.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

uint64_t readLe(const uint8_t* data, std::size_t at, std::size_t width)
{
    uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i)
        value |= uint64_t{data[at + i]} << (8 * i);
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto problem = users::programImageProblem(bytes);
    if (problem) {
        if (problem->empty())
            std::abort(); // a refusal always says why
        return 0;
    }
    if (size < 52 || bytes.substr(0, 4) != std::string_view("\x7f" "ELF", 4) || data[5] != 1)
        std::abort();
    const bool wide = data[4] == 2;
    if (!wide && data[4] != 1)
        std::abort();
    if (wide && size < 64)
        std::abort();
    const std::size_t word = wide ? 8 : 4;
    const uint64_t phoff = readLe(data, wide ? 0x20 : 0x1C, word);
    const uint64_t phentsize = readLe(data, wide ? 0x36 : 0x2A, 2);
    const uint64_t phnum = readLe(data, wide ? 0x38 : 0x2C, 2);
    if (phnum == 0 || phoff > size || phnum * phentsize > size - phoff)
        std::abort();
    for (uint64_t i = 0; i < phnum; ++i) {
        const std::size_t entry = static_cast<std::size_t>(phoff + i * phentsize);
        const uint64_t offset = readLe(data, entry + (wide ? 8 : 4), word);
        const uint64_t filesz = readLe(data, entry + (wide ? 32 : 16), word);
        if (offset > size || filesz > size - offset)
            std::abort();
    }
    for (std::size_t cut = 0; cut < size; cut += 1 + size / 64)
        (void)users::programImageProblem(bytes.substr(0, cut));
    return 0;
}
