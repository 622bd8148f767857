#include "platform/ConfinedFolder.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

namespace {

// glibc 2.36 has no wrapper for openat2.
int OpenBeneath(int folder, const std::string& relative, std::uint64_t flags, std::uint64_t mode) {
    open_how how{};
    how.flags = flags;
    how.mode = mode;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    for (;;) {
        const long fd = ::syscall(SYS_openat2, folder, relative.c_str(), &how, sizeof how);
        // EAGAIN: a rename elsewhere raced the lookup; the kernel asks for a retry.
        if (fd >= 0 || (errno != EINTR && errno != EAGAIN)) {
            return static_cast<int>(fd);
        }
    }
}

}  // namespace

ConfinedFolder::ConfinedFolder(const std::string& path)
    : m_folder(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {}

bool ConfinedFolder::CreateFolders(const std::string& relative) const {
    std::string reached;
    std::size_t start = 0;
    while (start <= relative.size()) {
        std::size_t end = relative.find('/', start);
        if (end == std::string::npos) {
            end = relative.size();
        }
        const std::string name = relative.substr(start, end - start);
        start = end + 1;
        if (name.empty() || name == ".") {
            continue;
        }
        // mkdirat never follows its last component, and the level above it is opened
        // beneath the folder, so a link on the way cannot move the new folder outside.
        FileDescriptor parent;
        if (!reached.empty()) {
            parent = FileDescriptor(
                OpenBeneath(m_folder.Get(), reached, O_PATH | O_DIRECTORY | O_CLOEXEC, 0));
            if (!parent.IsValid()) {
                return false;
            }
        }
        const int at = reached.empty() ? m_folder.Get() : parent.Get();
        if (::mkdirat(at, name.c_str(), 0777) != 0 && errno != EEXIST) {
            return false;
        }
        reached += reached.empty() ? name : "/" + name;
    }
    if (reached.empty()) {
        return true;
    }
    // The last level may exist as something other than a folder.
    return FileDescriptor(OpenBeneath(m_folder.Get(), reached, O_PATH | O_DIRECTORY | O_CLOEXEC, 0))
        .IsValid();
}

FileDescriptor ConfinedFolder::CreateFile(const std::string& relative, bool executable) const {
    FileDescriptor file(OpenBeneath(m_folder.Get(), relative,
                                    O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                                    executable ? 0777 : 0666));
    if (!file.IsValid() || !executable) {
        return file;
    }
    // An existing file keeps its mode when it is emptied.
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0) {
        return FileDescriptor();
    }
    const mode_t wanted = (info.st_mode & 07777) | ((info.st_mode & 0444) >> 2);
    if (wanted != (info.st_mode & 07777) && ::fchmod(file.Get(), wanted) != 0) {
        return FileDescriptor();
    }
    return file;
}

}  // namespace platform
