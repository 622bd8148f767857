#include "support/ScratchMount.h"

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

namespace {

// "ro" and "rw" are mount flags; the rest go to tmpfs as they stand.
unsigned long FlagsOf(const std::string& options, std::string& data) {
    if (options == "ro") {
        return MS_RDONLY;
    }
    if (options != "rw") {
        data = options;
    }
    return 0;
}

}  // namespace

ScratchMount::ScratchMount(std::string folder, const std::string& options) : m_folder(std::move(folder)) {
    std::string data;
    const unsigned long flags = FlagsOf(options, data);
    if (::mount("velkar-test", m_folder.c_str(), "tmpfs", flags | MS_NOSUID | MS_NODEV, data.c_str()) != 0) {
        m_refusal = std::strerror(errno);
    }
}

ScratchMount::~ScratchMount() {
    if (m_refusal.empty()) {
        // Lazily, so a file a test left open cannot keep the folder mounted.
        ::umount2(m_folder.c_str(), MNT_DETACH);
    }
}

bool ScratchMount::Remount(const std::string& options) {
    std::string data;
    const unsigned long flags = FlagsOf(options, data);
    return ::mount("velkar-test", m_folder.c_str(), "tmpfs", flags | MS_REMOUNT | MS_NOSUID | MS_NODEV,
                   data.c_str()) == 0;
}
