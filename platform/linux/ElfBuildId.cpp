/*
 * Locates the GNU build id of an ELF64 image mapped in memory. It reads the file header, then the
 * program headers, then the notes of each PT_NOTE segment, and checks each read against the
 * readable range first. Headers are copied out with memcpy, so no misaligned address is read
 * through a typed pointer.
 */
#include "platform/linux/ElfBuildId.h"

#include <cstring>
#include <elf.h>

namespace platform {

namespace {
std::size_t Align4(std::size_t size) { return (size + 3) & ~std::size_t{3}; }

// True when [offset, offset + size) lies within the end - base bytes. It is written as
// subtractions so a huge offset or size cannot overflow a sum. E.g. a span of 100 with offset 90
// and size 20: 20 > 10, false.
bool Inside(std::uint64_t base, std::uint64_t end, std::uint64_t offset, std::uint64_t size) {
    return offset <= end - base && size <= end - base - offset;
}

bool FindInNotes(const std::uint8_t* notes, std::size_t size, const std::uint8_t*& id, std::size_t& length) {
    std::size_t at = 0;
    // Each note is a 12-byte header, then the name padded to 4, then the description padded to 4.
    // E.g. n_namesz 4 and n_descsz 20 at 0 give nameAt 12, descAt 16 and the next note at 36. A
    // header whose sizes run past the segment ends the search. The name must be the 4 bytes "GNU"
    // with its terminator.
    while (size - at >= sizeof(Elf64_Nhdr)) {
        Elf64_Nhdr header;
        std::memcpy(&header, notes + at, sizeof(header));
        const std::size_t nameAt = at + sizeof(header);
        const std::size_t descAt = nameAt + Align4(header.n_namesz);
        if (header.n_namesz > size || header.n_descsz > size || descAt > size ||
            header.n_descsz > size - descAt) {
            return false;
        }
        if (header.n_type == NT_GNU_BUILD_ID && header.n_namesz == 4 &&
            std::memcmp(notes + nameAt, "GNU", 4) == 0 && header.n_descsz > 0) {
            id = notes + descAt;
            length = header.n_descsz;
            return true;
        }
        at = descAt + Align4(header.n_descsz);
    }
    return false;
}
}  // namespace

bool FindElfBuildId(std::uint64_t base, std::uint64_t readableEnd, const std::uint8_t*& id, std::size_t& length) {
    if (readableEnd <= base || !Inside(base, readableEnd, 0, sizeof(Elf64_Ehdr))) {
        return false;
    }
    const auto* image = reinterpret_cast<const std::uint8_t*>(base);
    Elf64_Ehdr elf;
    std::memcpy(&elf, image, sizeof(elf));
    if (std::memcmp(elf.e_ident, ELFMAG, SELFMAG) != 0 || elf.e_ident[EI_CLASS] != ELFCLASS64 ||
        elf.e_phentsize != sizeof(Elf64_Phdr) ||
        !Inside(base, readableEnd, elf.e_phoff, std::uint64_t{elf.e_phnum} * sizeof(Elf64_Phdr))) {
        return false;
    }
    const auto segmentAt = [&](std::uint16_t index) {
        Elf64_Phdr segment;
        std::memcpy(&segment, image + elf.e_phoff + index * sizeof(Elf64_Phdr), sizeof(segment));
        return segment;
    };
    // File offset 0 is loaded at `base`; the first loadable segment gives the load bias.
    std::uint64_t bias = base;
    for (std::uint16_t i = 0; i < elf.e_phnum; ++i) {
        if (const Elf64_Phdr segment = segmentAt(i); segment.p_type == PT_LOAD) {
            // E.g. a shared object whose first PT_LOAD has p_vaddr = p_offset = 0 gets bias =
            // base. An executable linked at 0x400000 with p_offset 0 and loaded there gets bias 0.
            bias = base - (segment.p_vaddr - segment.p_offset);
            break;
        }
    }
    for (std::uint16_t i = 0; i < elf.e_phnum; ++i) {
        const Elf64_Phdr segment = segmentAt(i);
        const std::uint64_t at = bias + segment.p_vaddr;
        // at >= base keeps at - base from wrapping. The notes are read over p_memsz, the segment's
        // size in memory.
        if (segment.p_type == PT_NOTE && at >= base && Inside(base, readableEnd, at - base, segment.p_memsz) &&
            FindInNotes(reinterpret_cast<const std::uint8_t*>(at), segment.p_memsz, id, length)) {
            return true;
        }
    }
    return false;
}

}  // namespace platform
