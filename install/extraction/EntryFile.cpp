#include "install/extraction/EntryFile.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Whether the kernel links a file by its descriptor alone (AT_EMPTY_PATH): from Linux
// 6.10 on for a file the caller opened, before that only with CAP_DAC_READ_SEARCH.
std::atomic<bool> g_emptyPathRefused{false};

// Links the unnamed file under `name`. By its /proc entry when the kernel refuses the
// descriptor alone, which costs a lookup of that entry every time.
bool LinkAs(const platform::FileDescriptor& file, int folder, const std::string& name) {
    if (!g_emptyPathRefused.load(std::memory_order_relaxed)) {
        if (::linkat(file.Get(), "", folder, name.c_str(), AT_EMPTY_PATH) == 0) {
            return true;
        }
        if (errno != ENOENT) {
            return false;
        }
        // Refused, or the folder went: the /proc link tells which.
    }
    const std::string self = "/proc/self/fd/" + std::to_string(file.Get());
    if (::linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
        return false;
    }
    g_emptyPathRefused.store(true, std::memory_order_relaxed);
    return true;
}

}  // namespace

EntryFile::EntryFile(int folder, std::string name) : m_folder(folder), m_name(std::move(name)) {}

platform::FileDescriptor EntryFile::Create(bool executable) const {
    if (m_name.empty()) {
        errno = EISDIR;
        return platform::FileDescriptor();
    }
    return platform::FileDescriptor(
        ::openat(m_folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, executable ? 0777 : 0666));
}

bool EntryFile::Name(const platform::FileDescriptor& file) const { return LinkAs(file, m_folder, m_name); }

bool EntryFile::Commit(platform::FileDescriptor file) const {
    // A link never replaces a name, so what holds the name goes first. Should the
    // process end between the two, the target is missing until the next run extracts
    // the archive again, and nothing is left that the archive does not name; a rename
    // from a temporary name would leave that name behind instead.
    bool placed = LinkAs(file, m_folder, m_name);
    if (!placed && errno == EEXIST && ::unlinkat(m_folder, m_name.c_str(), 0) == 0) {
        placed = LinkAs(file, m_folder, m_name);
    }
    const int placeError = errno;
    if (!file.Close()) {
        return false;
    }
    errno = placeError;
    return placed;
}
