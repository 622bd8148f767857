// The launcher copy: the launcher's own program file copied into the install folder
// under the title. Every shortcut and the uninstall values name this copy.
#pragma once

#include <string>

// "<install folder>/<title>.exe".
std::string LauncherCopyPath();
