// Removes a folder a few seconds after the caller has ended (stands for the hidden
// "cmd /c ping ... & rmdir /q /s" of the uninstall): a detached shell in a session of
// its own, with /dev/null as standard input, output and error and no other descriptor,
// sleeps 3 seconds, then runs `rm -rf` on the folder, which it receives as an argument
// and never as part of its command text.
#pragma once

#include <string>
#include <sys/types.h>

namespace platform {

// Starts the removal and returns at once: the shell's process id, or -1 when it could
// not be started or the folder is empty. A relative folder means one in the current
// folder. Nothing needs to wait for it.
pid_t ScheduleFolderRemoval(const std::string& folder);

}  // namespace platform
