// Sequential output to a file through a fixed buffer, counting the file offset, so that
// many small records cost few system calls. Async-signal-safe.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/SignalSafeFile.h"

namespace platform {

class StagedOutput {
public:
    StagedOutput(SignalSafeFile& file, char* buffer, std::size_t capacity);

    void Put(const void* data, std::size_t size);
    void PutZeros(std::size_t size);
    // Zeros up to the next multiple of `alignment` (a power of two).
    void Align(std::uint32_t alignment);
    // Writes straight from `memory`: large blocks, or memory that only the kernel should read.
    void PutDirect(const void* memory, std::size_t size);
    // Writes what is staged; true when every byte so far reached the file.
    bool Flush();

    std::uint32_t Offset() const { return m_offset; }

private:
    SignalSafeFile& m_file;
    char* m_buffer;
    std::size_t m_capacity;
    std::size_t m_used = 0;
    std::uint32_t m_offset = 0;
    bool m_ok = true;
};

}  // namespace platform
