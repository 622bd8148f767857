// Memory totals (stands for GlobalMemoryStatus).
#pragma once

#include <cstdint>

namespace platform {

struct MemoryStatus {
    std::uint64_t totalPhysical = 0;  // bytes of RAM; 0 when unknown
    std::uint64_t totalVirtual = 0;   // bytes of address space this process may use
};

// The address space is the process's RLIMIT_AS when set, else the size of the
// architecture's user address space.
MemoryStatus GetMemoryStatus();

}  // namespace platform
