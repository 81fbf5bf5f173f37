/*
 * Checks that a byte image is a whole little-endian ELF program and only then swaps it in for the
 * program file. programImageProblem reads header fields through word and half and bounds each
 * table against the file size with inside. replaceProgramFile keeps the old file as a hard-linked
 * backup and hands the write to records::replaceFile.
 */
#include "program_update.h"

#include "records/atomic_file.h"
#include "records/byteio.h"

#include <sys/stat.h>
#include <unistd.h>


namespace users {
namespace {

constexpr std::string_view ElfMagic{"\x7f" "ELF", 4};
constexpr uint8_t ElfClass32 = 1;
constexpr uint8_t ElfClass64 = 2;
constexpr uint8_t ElfLittleEndian = 1;
constexpr std::size_t ElfClassAt = 4;
constexpr std::size_t ElfDataAt = 5;

// Where the fields lie in the two classes of ELF header and program header.
struct ElfLayout
{
    std::size_t headerSize, wordSize;
    std::size_t phoffAt, shoffAt, phentsizeAt, phnumAt, shentsizeAt, shnumAt;
    std::size_t pOffsetAt, pFileszAt;
};
constexpr ElfLayout Elf32{52, 4, 0x1C, 0x20, 0x2A, 0x2C, 0x2E, 0x30, 4, 16};
constexpr ElfLayout Elf64{64, 8, 0x20, 0x28, 0x36, 0x38, 0x3A, 0x3C, 8, 32};

uint64_t word(std::string_view bytes, std::size_t at, std::size_t size)
{
    records::ByteReader in(bytes, at);
    // A 4-byte word is read as int32 and widened through uint32_t, so a set high bit does not
    // sign-extend.
    return size == 8 ? static_cast<uint64_t>(in.i64()) : static_cast<uint32_t>(in.i32());
}

uint16_t half(std::string_view bytes, std::size_t at)
{
    records::ByteReader in(bytes, at);
    return in.u16();
}

// A table of `count` entries of `entrySize` bytes at `offset` lies inside the file.
bool inside(uint64_t offset, uint64_t count, uint64_t entrySize, uint64_t fileSize)
{
    if (offset > fileSize)
        return false;
    if (count == 0)
        return true;
    // Dividing instead of multiplying keeps count times entrySize from overflowing; with fileSize
    // 1000, offset 900 and entrySize 56, at most one entry fits.
    return entrySize != 0 && count <= (fileSize - offset) / entrySize;
}

} // namespace

std::optional<std::string> programImageProblem(std::string_view bytes)
{
    if (bytes.empty())
        return "the program file is empty";
    // The 52 bytes of the smaller header must be present before the class and data bytes at 4 and
    // 5 are read.
    if (bytes.size() < Elf32.headerSize || bytes.substr(0, ElfMagic.size()) != ElfMagic)
        return "not a program file (no ELF header)";
    if (static_cast<uint8_t>(bytes[ElfDataAt]) != ElfLittleEndian)
        return "a program for another byte order";
    const uint8_t elfClass = static_cast<uint8_t>(bytes[ElfClassAt]);
    if (elfClass != ElfClass32 && elfClass != ElfClass64)
        return "an unknown ELF class";
    const ElfLayout& l = elfClass == ElfClass64 ? Elf64 : Elf32;
    // A 64-bit header needs 64 bytes.
    if (bytes.size() < l.headerSize)
        return "the ELF header is cut short";
    const uint64_t size = bytes.size();
    const uint64_t phoff = word(bytes, l.phoffAt, l.wordSize);
    const uint64_t shoff = word(bytes, l.shoffAt, l.wordSize);
    const uint16_t phentsize = half(bytes, l.phentsizeAt);
    const uint16_t phnum = half(bytes, l.phnumAt);
    const uint16_t shentsize = half(bytes, l.shentsizeAt);
    const uint16_t shnum = half(bytes, l.shnumAt);
    if (phnum == 0)
        return "a file without program headers cannot run";
    // Each entry must reach past p_filesz: 16 + 4 = 20 bytes for 32-bit, 32 + 8 = 40 for 64-bit.
    if (phentsize < l.pFileszAt + l.wordSize || !inside(phoff, phnum, phentsize, size))
        return "the program headers reach past the end: the file is cut short";
    for (uint16_t i = 0; i < phnum; ++i) {
        const std::size_t entry = static_cast<std::size_t>(phoff) + static_cast<std::size_t>(i) * phentsize;
        const uint64_t offset = word(bytes, entry + l.pOffsetAt, l.wordSize);
        const uint64_t filesz = word(bytes, entry + l.pFileszAt, l.wordSize);
        // Written as filesz > size - offset so that offset plus filesz cannot overflow.
        if (offset > size || filesz > size - offset)
            return "a segment reaches past the end: the file is cut short";
    }
    // A section table is checked only when one is declared.
    if (shnum != 0 && !inside(shoff, shnum, shentsize, size))
        return "the section table reaches past the end: the file is cut short";
    return std::nullopt;
}

ProgramUpdateResult replaceProgramFile(const std::filesystem::path& program, std::string_view bytes)
{
    ProgramUpdateResult result;
    if (auto problem = programImageProblem(bytes)) {
        result.error = *problem;
        return result;
    }
    struct stat old{};
    mode_t mode = 0755;
    if (::stat(program.c_str(), &old) == 0)
        mode = (old.st_mode & 07777) | S_IXUSR | S_IRUSR;

    // The old file stays beside it as "<name>d" (a link to the same bytes, so nothing is copied).
    const std::filesystem::path backup = program.string() + "d";
    ::unlink(backup.c_str());
    (void)::link(program.c_str(), backup.c_str());
    // On failure, replaceFile's message stays in result.error and replaced stays false.
    if (!records::replaceFile(program, bytes, &result.error, mode))
        return result;
    result.replaced = true;
    return result;
}

} // namespace users
