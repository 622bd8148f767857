// Spawn attributes of a process that outlives the launcher: a session of its own, no
// blocked signals, and default actions for the signals the launcher ignores.
#pragma once

#include <spawn.h>

namespace platform {

void SetDetachedSpawnAttributes(posix_spawnattr_t* attributes);

}  // namespace platform
