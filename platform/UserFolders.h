// The user's home and XDG base folders, shared by the log, the registry hives and the
// special folders.
#pragma once

#include <string>

namespace platform {

// $HOME when it holds an absolute path, else the home of the password database's entry
// for the real user; empty when neither is known.
std::string HomeFolder();

// An XDG base folder: the variable when it holds an absolute path, else `belowHome`
// (such as "/.local/share") below HomeFolder(); empty when no home is known.
std::string XdgBaseFolder(const char* variable, const char* belowHome);

}  // namespace platform
