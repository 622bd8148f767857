#include "support/ChildProcess.h"

#include <cstdio>
#include <filesystem>
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
constexpr uid_t kFallbackNobody = 65534;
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
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        return -1;
    }
    if (pid == 0) {
        if (unprivileged && ::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)) {
            ::_exit(255);
        }
        const int result = body();
        std::fflush(nullptr);
        ::_exit(result & 0xFF);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

void GiveToUnprivileged(const std::string& path) {
    if (::geteuid() != 0) {
        return;
    }
    ::chown(path.c_str(), NobodyUid(), NobodyGid());
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path, ec)) {
        ::lchown(entry.path().c_str(), NobodyUid(), NobodyGid());
    }
}
