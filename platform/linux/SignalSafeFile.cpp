#include "platform/SignalSafeFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

namespace {
// syscall() rather than the libc wrappers: sanitizers intercept read and write and would
// check buffers such as raw stack memory, which is deliberately copied as it is.
int RawOpen(const char* path, int flags) {
    return static_cast<int>(::syscall(SYS_openat, AT_FDCWD, path, flags | O_CLOEXEC, 0600));
}

// Repeats `write(next, left, done)` until every byte is written; short writes and
// interruptions are normal for a large block.
template <typename Write>
bool WriteEverything(const void* data, std::size_t size, Write write) {
    const char* next = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const long written = write(next + done, size - done, done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}
}  // namespace

SignalSafeFile SignalSafeFile::OpenForReading(const char* path) {
    return SignalSafeFile(RawOpen(path, O_RDONLY));
}

SignalSafeFile SignalSafeFile::CreateAlways(const char* path) {
    return SignalSafeFile(RawOpen(path, O_RDWR | O_CREAT | O_TRUNC));
}

SignalSafeFile::SignalSafeFile(SignalSafeFile&& other) noexcept : m_fd(other.m_fd) {
    other.m_fd = -1;
}

SignalSafeFile::~SignalSafeFile() {
    if (m_fd >= 0) {
        ::syscall(SYS_close, m_fd);
    }
}

long SignalSafeFile::Read(void* buffer, std::size_t size) {
    long result;
    do {
        result = ::syscall(SYS_read, m_fd, buffer, size);
    } while (result < 0 && errno == EINTR);
    return result;
}

bool SignalSafeFile::WriteAll(const void* data, std::size_t size) {
    return WriteEverything(data, size, [this](const char* next, std::size_t left, std::size_t) {
        return ::syscall(SYS_write, m_fd, next, left);
    });
}

bool SignalSafeFile::WriteAllAt(const void* data, std::size_t size, std::uint64_t offset) {
    return WriteEverything(data, size, [this, offset](const char* next, std::size_t left, std::size_t done) {
        return ::syscall(SYS_pwrite64, m_fd, next, left, offset + done);
    });
}

}  // namespace platform
