// Special folders (stand-in for the Start menu and the desktop).
#pragma once

#include <string>

namespace platform {

// $XDG_DATA_HOME/applications (default ~/.local/share/applications).
std::string GetStartMenuFolder();
// The XDG desktop folder (XDG_DESKTOP_DIR of user-dirs.dirs, default ~/Desktop).
std::string GetDesktopFolder();

}  // namespace platform
