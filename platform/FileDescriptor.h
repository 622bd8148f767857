// An owned POSIX file descriptor, closed when the object goes.
#pragma once

#include <cerrno>
#include <cstddef>
#include <unistd.h>

namespace platform {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    FileDescriptor(FileDescriptor&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) {
            FileDescriptor old(m_fd);
            m_fd = other.m_fd;
            other.m_fd = -1;
        }
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return m_fd; }
    bool IsValid() const { return m_fd >= 0; }
    // Writes everything or fails (errno set); a short write, as on a full disk, is a failure.
    bool WriteAll(const void* data, std::size_t size) const {
        const char* next = static_cast<const char*>(data);
        while (size > 0) {
            const ssize_t put = ::write(m_fd, next, size);
            if (put < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return false;
            }
            next += put;
            size -= static_cast<std::size_t>(put);
        }
        return true;
    }
    // Closes now and tells whether the close succeeded: on some file systems a failed
    // close is the first sign that written data was lost.
    bool Close() {
        const int fd = m_fd;
        m_fd = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int m_fd;
};

}  // namespace platform
