/*
 * Test bodies run in a forked ChildRun, switching to nobody's ids first when asked, and the wait
 * becomes a single code; GiveToUnprivileged hands files to those same ids.
 */
#include "support/ChildProcess.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include "testkit/ChildRun.h"

namespace {
// Used as both the user and the group id when the user database has no "nobody".
constexpr uid_t kFallbackNobody = 65534;
// Far beyond any test's child: a child still running then is taken as hung.
constexpr std::chrono::minutes kChildLimit(5);
}  // namespace

uid_t NobodyUid() {
    const passwd* nobody = ::getpwnam("nobody");
    return nobody ? nobody->pw_uid : kFallbackNobody;
}

gid_t NobodyGid() {
    const passwd* nobody = ::getpwnam("nobody");
    return nobody ? nobody->pw_gid : kFallbackNobody;
}

int RunInChild(const std::function<int()>& body, bool unprivileged) {
    const uid_t uid = NobodyUid();
    const gid_t gid = NobodyGid();
    ChildRun child([&] {
        // Groups, then the group, then the user: once setuid has run the process can no longer
        // change its groups.
        if (unprivileged && ::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)) {
            return 255;
        }
        return body();
    });
    const std::optional<int> code = child.Wait(kChildLimit);
    // -1 when Wait gives no code (still running at the limit) or a signal ended the child.
    return code && child.Signal() == 0 ? *code : -1;
}

void GiveToUnprivileged(const std::string& path) {
    if (::geteuid() != 0) {
        return;
    }
    ::chown(path.c_str(), NobodyUid(), NobodyGid());
    std::error_code ec;
    // The error_code keeps a missing folder from throwing, and lchown changes symlinks themselves
    // rather than what they point to.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path, ec)) {
        ::lchown(entry.path().c_str(), NobodyUid(), NobodyGid());
    }
}
