#include "platform/ProcessStart.h"

#include <spawn.h>
#include <unistd.h>

#include "platform/linux/DetachedSpawn.h"

extern char** environ;

namespace platform {

int StartProcess(const std::string& path, const std::vector<std::string>& arguments,
                 const std::string& workingFolder, int* error) {
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    SetDetachedSpawnAttributes(&attributes);

    pid_t pid = -1;
    const int result = posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error) {
        *error = result;
    }
    return result == 0 ? static_cast<int>(pid) : -1;
}

}  // namespace platform
