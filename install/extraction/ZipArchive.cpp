/*
 * Opens the archive's file, then hands its descriptor to libzip, and records a fault instead when
 * either step fails.
 */
#include "install/extraction/ZipArchive.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

ZipArchive::ZipArchive(const std::string& path) {
    // Opened here, close-on-exec; the archive owns the descriptor once it is open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        m_openFault = ExtractionFault::OfSystem(path, errno);
        return;
    }
    int code = ZIP_ER_OK;
    m_archive.reset(zip_fdopen(fd, ZIP_RDONLY, &code));
    if (!m_archive) {
        // errno is saved before close can change it. The descriptor is closed here because the
        // archive did not take it.
        const int systemError = errno;
        ::close(fd);
        zip_error_t error;
        zip_error_init(&error);
        // The library's code and the saved errno are joined into one error for the fault.
        zip_error_set(&error, code, systemError);
        m_openFault = ExtractionFault::OfLibzip(path, &error);
        zip_error_fini(&error);
    }
}
