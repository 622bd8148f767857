/*
 * Builds faults from errno values and libzip errors, each text joining the path and the system's
 * wording. OfPlacing gives name clashes to the archive and every other errno, through OfSystem, to
 * the machine; OfLibzip sorts libzip's errors the same way.
 */
#include "install/extraction/ExtractionFault.h"

#include <cerrno>
#include <cstring>
#include <fmt/format.h>

namespace {

std::string SystemText(const std::string& path, int error) {
    char buffer[256];
    // The GNU form: the text may be a static one rather than the buffer.
    return fmt::format("{}: {}", path, ::strerror_r(error, buffer, sizeof buffer));
}

}  // namespace

ExtractionFault ExtractionFault::OfArchive(std::string reason) { return {Side::Archive, std::move(reason)}; }

ExtractionFault ExtractionFault::OfSystem(const std::string& path, int error) {
    return {Side::Machine, SystemText(path, error)};
}

ExtractionFault ExtractionFault::OfPlacing(const std::string& path, int error) {
    switch (error) {
    case EEXIST:
    case ENOTDIR:
    case EISDIR:
    case ENOENT:
    case ELOOP:
    case EXDEV:  // a link on disk that would lead outside the folder
    case ENAMETOOLONG:
    case ENOTEMPTY:
        return {Side::Archive, SystemText(path, error)};
    default:
        return OfSystem(path, error);
    }
}

ExtractionFault ExtractionFault::OfLibzip(const std::string& archivePath, zip_error_t* error) {
    // An error that wraps a failed system call carries its errno, so it is the machine's like any
    // refused call; running out of memory is treated the same, as ENOMEM.
    if (zip_error_system_type(error) == ZIP_ET_SYS) {
        return OfSystem(archivePath, zip_error_code_system(error));
    }
    switch (zip_error_code_zip(error)) {
    case ZIP_ER_MEMORY:
        return OfSystem(archivePath, ENOMEM);
    case ZIP_ER_CRC:
        // A CRC mismatch is the entry's own data, so the archive's.
        return OfArchive("CRC does not match");
    default:
        return OfArchive(fmt::format("{}: {}", archivePath, zip_error_strerror(error)));
    }
}
