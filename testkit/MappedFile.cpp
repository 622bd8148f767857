/*
 * Maps a whole file read-only and hands it out as a shared const object, so the mapping lasts
 * while any holder, such as a content provider, keeps it.
 */
#include "testkit/MappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

std::shared_ptr<const MappedFile> MappedFile::Open(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    struct stat info {};
    void* data = nullptr;
    const bool opened = ::fstat(fd, &info) == 0;
    const auto size = static_cast<std::size_t>(info.st_size);
    // An empty file has nothing to map.
    if (opened && size > 0) {
        data = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    }
    ::close(fd);
    if (!opened || data == MAP_FAILED) {
        return nullptr;
    }
    return std::shared_ptr<const MappedFile>(new MappedFile(data, size, info.st_mtime));
}

MappedFile::MappedFile(void* data, std::size_t size, std::time_t modified)
    : m_data(data), m_size(size), m_modified(modified) {}

MappedFile::~MappedFile() {
    // An empty file has a null m_data and nothing to unmap.
    if (m_data) {
        ::munmap(m_data, m_size);
    }
}
