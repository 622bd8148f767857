/*
 * Stages records in a caller-owned buffer and passes them to SignalSafeFile in whole-buffer
 * writes. m_offset counts every accepted byte, staged or direct, so Align pads against the file
 * position. A failure sticks: once m_ok is false it stays false, and Flush reports it.
 */
#include "platform/linux/StagedOutput.h"

#include <cstring>

namespace platform {

StagedOutput::StagedOutput(SignalSafeFile& file, char* buffer, std::size_t capacity)
    : m_file(file), m_buffer(buffer), m_capacity(capacity) {}

void StagedOutput::Put(const void* data, std::size_t size) {
    if (size == 0) {
        return;
    }
    if (size > m_capacity - m_used) {
        // With capacity 4096 and 4000 used, a 100-byte record flushes and is then staged, while a
        // 3000-byte one goes out directly.
        if (size > m_capacity / 2) {
            PutDirect(data, size);
            return;
        }
        Flush();
    }
    std::memcpy(m_buffer + m_used, data, size);
    m_used += size;
    m_offset += static_cast<std::uint32_t>(size);
}

void StagedOutput::PutZeros(std::size_t size) {
    while (size > 0) {
        if (m_used == m_capacity) {
            Flush();
        }
        const std::size_t chunk = size < m_capacity - m_used ? size : m_capacity - m_used;
        std::memset(m_buffer + m_used, 0, chunk);
        m_used += chunk;
        m_offset += static_cast<std::uint32_t>(chunk);
        size -= chunk;
    }
}

void StagedOutput::Align(std::uint32_t alignment) {
    // With alignment 8 at offset 13, 13&7 is 5 and (8-5)&7 is 3 zeros; at offset 16 the outer mask
    // turns 8 into 0.
    PutZeros((alignment - (m_offset & (alignment - 1))) & (alignment - 1));
}

void StagedOutput::PutDirect(const void* memory, std::size_t size) {
    Flush();
    m_ok = m_file.WriteAll(memory, size) && m_ok;
    m_offset += static_cast<std::uint32_t>(size);
}

bool StagedOutput::Flush() {
    if (m_used > 0) {
        m_ok = m_file.WriteAll(m_buffer, m_used) && m_ok;
        m_used = 0;
    }
    return m_ok;
}

}  // namespace platform
