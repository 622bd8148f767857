// The mappings of this process as a crash dump needs them, read from /proc/self/maps
// into storage reserved up front, so that Read works inside a signal handler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform {

class MemoryMaps {
public:
    // A file mapped with execute permission: its consecutive mappings taken together.
    struct Module {
        std::uint64_t base;
        std::uint64_t size;
        // End of the first mapping when it is readable and starts at file offset 0
        // (the ELF headers can then be read from memory), else `base`.
        std::uint64_t headerEnd;
        const char* name;  // UTF-8, not terminated
        std::size_t nameLength;
    };

    static constexpr std::size_t kMaxModules = 2048;

    MemoryMaps();
    ~MemoryMaps();

    // Re-reads the maps, keeping the modules that fit and the region of `address` (see
    // FindRegion). Async-signal-safe; false when the maps cannot be read.
    bool Read(std::uint64_t address);

    const Module* Modules() const { return m_modules.get(); }
    std::size_t ModuleCount() const { return m_moduleCount; }
    // The readable mapping that holds the address given to Read, else the nearest one
    // above it within 2 MiB: a stack pointer that overflowed into the guard gap still
    // finds its stack. False when there is none.
    bool FindRegion(std::uint64_t& start, std::uint64_t& end) const;

private:
    struct Line;
    void Take(const Line& line);
    void Commit();

    std::unique_ptr<Module[]> m_modules;
    std::size_t m_moduleCount = 0;
    std::unique_ptr<char[]> m_names;
    std::size_t m_namesUsed = 0;
    std::unique_ptr<char[]> m_buffer;

    std::uint64_t m_address = 0;
    std::uint64_t m_regionStart = 0;
    std::uint64_t m_regionEnd = 0;

    // The module being gathered, committed when the next file starts.
    Module m_pending{};
    std::uint64_t m_pendingInode = 0;
    bool m_pendingExecutable = false;
    bool m_hasPending = false;
};

}  // namespace platform
