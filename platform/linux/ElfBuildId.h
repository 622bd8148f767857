// The GNU build id of a loaded ELF module, read from its headers in memory.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Finds the NT_GNU_BUILD_ID note of the ELF image loaded at `base`, reading only
// [base, readableEnd). Async-signal-safe; false when there is none inside that range.
bool FindElfBuildId(std::uint64_t base, std::uint64_t readableEnd, const std::uint8_t*& id, std::size_t& length);

}  // namespace platform
