/*
 * Judges the OS as 64-bit when the kernel's machine name contains "64", as x86_64 or aarch64 do,
 * or is s390x; it returns false when uname fails.
 */
#include "platform/OsBitness.h"

#include <sys/utsname.h>

#include <string_view>

namespace platform {

bool IsOperatingSystem64Bit() {
    utsname names{};
    if (uname(&names) != 0) {
        return false;
    }
    const std::string_view machine = names.machine;
    return machine.find("64") != std::string_view::npos || machine == "s390x";
}

}  // namespace platform
