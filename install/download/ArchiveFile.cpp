/*
 * Writes with pwrite at an offset the object keeps itself, so the descriptor's own position never
 * matters and a resumed download can write into an existing file at any offset it is given.
 */
#include "install/download/ArchiveFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

bool ArchiveFile::Open(const std::string& path) {
    // No O_APPEND: it would send every write to the end, whatever offset it names.
    m_fd = platform::FileDescriptor(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    m_position = 0;
    return m_fd.IsValid();
}

std::int64_t ArchiveFile::Size() const {
    struct stat info {};
    return ::fstat(m_fd.Get(), &info) == 0 ? info.st_size : 0;
}

bool ArchiveFile::Truncate() {
    m_position = 0;
    return ::ftruncate(m_fd.Get(), 0) == 0;
}

bool ArchiveFile::Write(const void* data, std::size_t size) {
    const char* next = static_cast<const char*>(data);
    std::int64_t at = m_position;
    // pwrite may write less than asked: the loop goes on from there and retries after EINTR, and
    // m_position moves only once the whole block is written.
    while (size > 0) {
        const ssize_t put = ::pwrite(m_fd.Get(), next, size, static_cast<off_t>(at));
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return false;
        }
        next += put;
        at += put;
        size -= static_cast<std::size_t>(put);
    }
    m_position = at;
    return true;
}
