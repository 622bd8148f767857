/*
 * Takes an exclusive, non-blocking flock on a per-name lock file in XDG_RUNTIME_DIR, else TMPDIR,
 * else /tmp, and holds it until the destructor closes the descriptor.
 */
#include "platform/SingleInstanceLock.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

namespace {
std::string LockFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // A relative or empty value is skipped, so the lock never lands relative to the working
    // folder.
    if (runtime && *runtime == '/') {
        return runtime;
    }
    const char* tmp = std::getenv("TMPDIR");
    return (tmp && *tmp == '/') ? tmp : "/tmp";
}
}  // namespace

SingleInstanceLock::SingleInstanceLock(const std::string& name) {
    const std::string path = LockFolder() + "/" + name + ".lock";
    m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        // Only EWOULDBLOCK marks the lock as held by another process; other flock errors set it
        // false, and a failed open leaves it untouched.
        m_heldElsewhere = (errno == EWOULDBLOCK);
    }
}

SingleInstanceLock::~SingleInstanceLock() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

}  // namespace platform
