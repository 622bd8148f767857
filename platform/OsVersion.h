// Operating-system version numbers (stands for RtlGetVersion): the kernel release.
#pragma once

namespace platform {

struct OsVersionNumbers {
    int major = 0;
    int minor = 0;
    int build = 0;
};

// Major, minor and patch number of the running kernel ("6.1.0-18-amd64" gives 6, 1, 0;
// a missing part counts 0). False when the release cannot be read or has no major number.
bool GetOsVersion(OsVersionNumbers& version);

}  // namespace platform
