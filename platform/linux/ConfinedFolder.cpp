#include "platform/ConfinedFolder.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

namespace {

// glibc 2.36 has no wrapper for openat2.
int OpenFolderBeneath(int folder, const char* relative) {
    open_how how{};
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    for (;;) {
        const long fd = ::syscall(SYS_openat2, folder, relative, &how, sizeof how);
        // EAGAIN: a rename elsewhere raced the lookup; the kernel asks for a retry.
        if (fd >= 0 || (errno != EINTR && errno != EAGAIN)) {
            return static_cast<int>(fd);
        }
    }
}

}  // namespace

ConfinedFolder::ConfinedFolder(const std::string& path)
    : m_folder(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {}

FileDescriptor ConfinedFolder::OpenFolder(const std::string& relative) const {
    return FileDescriptor(OpenFolderBeneath(m_folder.Get(), relative.empty() ? "." : relative.c_str()));
}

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
        const FileDescriptor parent = OpenFolder(reached);
        if (!parent.IsValid()) {
            return false;
        }
        if (::mkdirat(parent.Get(), name.c_str(), 0777) != 0 && errno != EEXIST) {
            return false;
        }
        reached += reached.empty() ? name : "/" + name;
    }
    // The last level may exist as something other than a folder.
    return OpenFolder(reached).IsValid();
}

}  // namespace platform
