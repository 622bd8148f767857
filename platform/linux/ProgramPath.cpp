/*
 * Returns the running executable's path from the /proc/self/exe link, or an empty string when the
 * link cannot be read.
 */
#include "platform/ProgramPath.h"

#include <filesystem>

namespace platform {

std::string GetProgramPath() {
    std::error_code ec;
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : path.string();
}

}  // namespace platform
