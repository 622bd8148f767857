// The running program file (stands for GetModuleFileNameW of the program itself).
#pragma once

#include <string>

namespace platform {

// Full path of the running executable; empty when it cannot be read.
std::string GetProgramPath();

}  // namespace platform
