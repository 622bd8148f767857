#include "install/EntryFile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Links the unnamed file under `name`. Naming it by its /proc entry needs no privilege,
// unlike AT_EMPTY_PATH.
bool LinkAs(const platform::FileDescriptor& file, int folder, const std::string& name) {
    const std::string self = "/proc/self/fd/" + std::to_string(file.Get());
    return ::linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

}  // namespace

EntryFile::EntryFile(const platform::ConfinedFolder& folder, const std::string& path)
    : m_folder(folder) {
    const std::size_t slash = path.rfind('/');
    m_folderPath = slash == std::string::npos ? std::string() : path.substr(0, slash);
    m_name = slash == std::string::npos ? path : path.substr(slash + 1);
}

platform::FileDescriptor EntryFile::Create(bool executable) const {
    if (m_name.empty()) {
        errno = EISDIR;
        return platform::FileDescriptor();
    }
    const platform::FileDescriptor folder = m_folder.OpenFolder(m_folderPath);
    if (!folder.IsValid()) {
        return platform::FileDescriptor();
    }
    return platform::FileDescriptor(
        ::openat(folder.Get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, executable ? 0777 : 0666));
}

bool EntryFile::Commit(platform::FileDescriptor file) const {
    const platform::FileDescriptor folder = m_folder.OpenFolder(m_folderPath);
    if (!folder.IsValid()) {
        return false;
    }
    // A link never replaces a name, so what holds the name goes first. Should the
    // process end between the two, the target is missing until the next run extracts
    // the archive again, and nothing is left that the archive does not name; a rename
    // from a temporary name would leave that name behind instead.
    bool placed = LinkAs(file, folder.Get(), m_name);
    if (!placed && errno == EEXIST && ::unlinkat(folder.Get(), m_name.c_str(), 0) == 0) {
        placed = LinkAs(file, folder.Get(), m_name);
    }
    const int placeError = errno;
    if (!file.Close()) {
        return false;
    }
    errno = placeError;
    return placed;
}
