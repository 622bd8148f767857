#include "platform/DelayedRemoval.h"

#include <fcntl.h>
#include <spawn.h>

#include <algorithm>
#include <filesystem>
#include <fmt/format.h>

#include "platform/linux/DetachedSpawn.h"

extern char** environ;

namespace platform {

pid_t ScheduleFolderRemoval(const std::string& folder, std::chrono::milliseconds delay) {
    // An empty path would turn into the current folder below.
    if (folder.empty()) {
        return -1;
    }
    // The shell starts in "/", so a relative folder is made absolute here.
    std::error_code ec;
    std::string argument = std::filesystem::absolute(folder, ec).string();
    if (ec) {
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0) {
        return -1;
    }
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return -1;
    }
    // No terminal, no descriptor of the launcher, no inherited handlers or blocked
    // signals, and no hold on the folder through the working directory.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawn_file_actions_addchdir_np(&actions, "/");
    SetDetachedSpawnAttributes(&attributes);

    char shell[] = "/bin/sh";
    char option[] = "-c";
    char script[] = "sleep \"$1\"; rm -rf -- \"$2\"";
    char name[] = "sh";
    const auto ms = std::max(delay, std::chrono::milliseconds(0)).count();
    std::string seconds = fmt::format("{}.{:03}", ms / 1000, ms % 1000);
    char* argv[] = {shell, option, script, name, seconds.data(), argument.data(), nullptr};
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, shell, &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

}  // namespace platform
