#include "platform/FileRemoval.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <thread>

namespace platform {

bool RemoveFile(const std::string& path) {
    // While a descriptor is open the removal only drops the name; the blocks are freed
    // when the descriptor closes. Non-blocking, so a pipe in the file's place does not
    // hold the caller up.
    const int held = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (std::remove(path.c_str()) != 0) {
        const int error = errno;
        if (held >= 0) {
            ::close(held);
        }
        errno = error;
        return false;
    }
    if (held >= 0) {
        try {
            std::thread([held] { ::close(held); }).detach();
        } catch (const std::system_error&) {
            ::close(held);
        }
    }
    return true;
}

}  // namespace platform
