/*
 * Fills posix_spawn attributes so the child leads a new session, blocks no signal and takes the
 * default action for every signal.
 */
#include "platform/linux/DetachedSpawn.h"

#include <signal.h>

namespace platform {

void SetDetachedSpawnAttributes(posix_spawnattr_t* attributes) {
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(attributes, &none);
    posix_spawnattr_setsigdefault(attributes, &all);
    posix_spawnattr_setflags(attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}

}  // namespace platform
