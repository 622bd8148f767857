// A file read and written with raw system calls only, usable inside a signal handler:
// no allocation, no locks, no stdio, nothing a sanitizer intercepts.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

class SignalSafeFile {
public:
    // Opens an existing file for reading.
    static SignalSafeFile OpenForReading(const char* path);
    // Creates the file, or empties an existing one, readable and writable by its owner only.
    static SignalSafeFile CreateAlways(const char* path);

    SignalSafeFile(SignalSafeFile&& other) noexcept;
    SignalSafeFile& operator=(SignalSafeFile&&) = delete;
    SignalSafeFile(const SignalSafeFile&) = delete;
    SignalSafeFile& operator=(const SignalSafeFile&) = delete;
    ~SignalSafeFile();

    bool IsOpen() const { return m_fd >= 0; }
    // Bytes read, 0 at the end, -1 on failure.
    long Read(void* buffer, std::size_t size);
    // Writes everything, retrying short writes; false on failure.
    bool WriteAll(const void* data, std::size_t size);
    // Writes everything at `offset`, leaving the file position alone; false on failure.
    bool WriteAllAt(const void* data, std::size_t size, std::uint64_t offset);

private:
    explicit SignalSafeFile(int fd) : m_fd(fd) {}
    int m_fd;
};

}  // namespace platform
