#include "install/ZipArchive.h"

#include <fcntl.h>
#include <unistd.h>

ZipArchive::ZipArchive(const std::string& path) {
    // Opened here, close-on-exec; the archive owns the descriptor once it is open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    int error = 0;
    m_archive.reset(zip_fdopen(fd, ZIP_RDONLY, &error));
    if (!m_archive) {
        ::close(fd);
    }
}
