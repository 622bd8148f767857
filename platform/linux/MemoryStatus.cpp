/*
 * Reports the machine's physical memory and the virtual address space this process may use. The
 * address space starts as the architecture's default user range and is lowered to the
 * address-space resource limit when one is set. totalPhysical is left as constructed when sysinfo
 * fails.
 */
#include "platform/MemoryStatus.h"

#include <sys/resource.h>
#include <sys/sysinfo.h>

#include <algorithm>
#include <cstdint>

namespace platform {

namespace {

// The user part of the virtual address space with the kernel's default layout.
constexpr std::uint64_t UserAddressSpace() {
#if defined(__x86_64__)
    // Four-level paging gives 47-bit user addresses, and the top 4 KiB page below 2^47 is not
    // handed to user space.
    return (std::uint64_t{1} << 47) - 4096;
#elif defined(__aarch64__) || (defined(__riscv) && __riscv_xlen == 64)
    return std::uint64_t{1} << 48;
#elif UINTPTR_MAX == 0xffffffffu
    // On 32-bit builds this is 3 GiB, the usual split with the kernel.
    return std::uint64_t{3} << 30;
#else
    return std::uint64_t{1} << 47;
#endif
}

}  // namespace

MemoryStatus GetMemoryStatus() {
    MemoryStatus status;
    struct sysinfo info {};
    if (sysinfo(&info) == 0) {
        // totalram counts units of mem_unit bytes. Widening to 64 bits before multiplying keeps
        // the product from overflowing on 32-bit builds.
        status.totalPhysical = std::uint64_t{info.totalram} * info.mem_unit;
    }
    status.totalVirtual = UserAddressSpace();
    rlimit limit{};
    // RLIM_INFINITY means no limit, so only a finite soft limit can narrow the range.
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        status.totalVirtual = std::min<std::uint64_t>(status.totalVirtual, limit.rlim_cur);
    }
    return status;
}

}  // namespace platform
