// One launcher per login session (stands for a named mutex): an exclusive flock on
// "$XDG_RUNTIME_DIR/<name>.lock" (else the temporary folder), held while the object lives.
#pragma once

#include <string>

namespace platform {

class SingleInstanceLock {
public:
    explicit SingleInstanceLock(const std::string& name);
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // True when another process already holds the lock; a lock file that cannot be
    // opened counts as no other holder.
    bool HeldElsewhere() const { return m_heldElsewhere; }

private:
    int m_fd = -1;
    bool m_heldElsewhere = false;
};

}  // namespace platform
