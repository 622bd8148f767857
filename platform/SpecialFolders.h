// Special folders (stand-in for the Start menu and the desktop).
#pragma once

#include <string>

namespace platform {

// Each answers an empty text when the folder cannot be found (no home folder known);
// neither creates the folder.

// $XDG_DATA_HOME/applications (default ~/.local/share/applications).
std::string GetStartMenuFolder();
// The XDG desktop folder: XDG_DESKTOP_DIR of $XDG_CONFIG_HOME/user-dirs.dirs ("$HOME/..."
// or an absolute path, the last such line winning), default ~/Desktop.
std::string GetDesktopFolder();

}  // namespace platform
