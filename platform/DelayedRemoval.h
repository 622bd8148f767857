// Removes a folder a while after the caller has ended (stands for the hidden
// "cmd /c ping ... & rmdir /q /s" of the uninstall): a detached shell in a session of
// its own, with /dev/null as standard input, output and error and no other descriptor,
// sleeps for the delay, then runs `rm -rf` on the folder, which it receives as an
// argument and never as part of its command text.
#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>

namespace platform {

// Starts the removal, `delay` from now (whole milliseconds), and returns at once: the
// shell's process id, or -1 when it could not be started or the folder is empty. A
// relative folder means one in the current folder. Nothing needs to wait for it.
pid_t ScheduleFolderRemoval(const std::string& folder, std::chrono::milliseconds delay);

}  // namespace platform
