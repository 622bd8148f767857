// Whether the operating system is 64-bit (stands for IsWow64Process), asked anew each call.
#pragma once

namespace platform {

// From the kernel's machine name (x86_64, aarch64, ...); false when it cannot be read.
bool IsOperatingSystem64Bit();

}  // namespace platform
