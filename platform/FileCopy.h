// Copying a file over another (stands for CopyFileW with fail-if-exists FALSE).
#pragma once

#include <string>

#include "platform/Win32Result.h"

namespace platform {

// Copies `from` to `to`, replacing a file that is there, with the source's permission
// bits (an executable stays executable). The copy takes the old file's place in one
// step, so a program running from the old file is not disturbed and a failed copy
// leaves the old file whole. On failure the Win32 code is the thread's last error; a
// file copied onto itself fails with ERROR_SHARING_VIOLATION, as on Windows.
bool CopyFile(const std::string& from, const std::string& to);

}  // namespace platform
