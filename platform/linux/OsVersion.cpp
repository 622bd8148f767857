/*
 * Reads major, minor and build numbers from the kernel release, so "5.15.0-91-generic" gives 5,
 * 15, 0. It fails only when uname fails or the release does not start with a number.
 */
#include "platform/OsVersion.h"

#include <sys/utsname.h>

#include <charconv>
#include <cstring>
#include <initializer_list>

namespace platform {

bool GetOsVersion(OsVersionNumbers& version) {
    version = {};
    utsname names{};
    if (uname(&names) != 0) {
        return false;
    }
    const char* cursor = names.release;
    const char* const end = names.release + std::strlen(names.release);
    for (int* part : {&version.major, &version.minor, &version.build}) {
        int value = 0;
        const auto [next, error] = std::from_chars(cursor, end, value);
        if (error != std::errc()) {
            // Numbers already read are kept: "6." gives 6, 0, 0 and true, while a release with no
            // leading number gives false.
            return part != &version.major;
        }
        *part = value;
        if (next == end || *next != '.') {
            break;
        }
        cursor = next + 1;
    }
    return true;
}

}  // namespace platform
