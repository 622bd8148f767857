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

namespace {

struct Split {
    std::string parent;
    std::string name;
};

Split SplitLast(const std::string& relative) {
    const std::size_t slash = relative.rfind('/');
    if (slash == std::string::npos) {
        return {"", relative};
    }
    return {relative.substr(0, slash), relative.substr(slash + 1)};
}

}  // namespace

bool ConfinedFolder::MakeFolder(const std::string& relative, bool& made) const {
    made = false;
    const Split split = SplitLast(relative);
    // mkdirat never follows its last component, and the level above it is opened
    // beneath the folder, so a link on the way cannot move the new folder outside.
    const FileDescriptor parent = OpenFolder(split.parent);
    if (!parent.IsValid()) {
        return false;
    }
    if (::mkdirat(parent.Get(), split.name.c_str(), 0777) == 0) {
        made = true;
        return true;
    }
    // What holds the name may be something other than a folder.
    return errno == EEXIST && OpenFolder(relative).IsValid();
}

bool ConfinedFolder::RemoveFolder(const std::string& relative) const {
    const Split split = SplitLast(relative);
    const FileDescriptor parent = OpenFolder(split.parent);
    return parent.IsValid() && ::unlinkat(parent.Get(), split.name.c_str(), AT_REMOVEDIR) == 0;
}

}  // namespace platform
