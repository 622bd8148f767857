// A folder under which folders are reached and made by relative names that cannot
// lead out of it: every name is resolved beneath the folder (openat2 with
// RESOLVE_BENEATH), so neither ".." nor a symbolic link already on disk can redirect a
// write elsewhere. Names use "/" between components; "" is the folder itself.
#pragma once

#include <string>

#include "platform/FileDescriptor.h"

namespace platform {

class ConfinedFolder {
public:
    explicit ConfinedFolder(const std::string& path);

    bool IsOpen() const { return m_folder.IsValid(); }

    // The named folder, opened for use as the folder of *at calls (O_PATH); invalid,
    // with errno set, when it is missing, not a folder or not beneath this one.
    FileDescriptor OpenFolder(const std::string& relative) const;

    // Makes the named folder and each missing folder above it; what exists is left as
    // it is. False, with errno set, when a level is not a folder or cannot be made.
    bool CreateFolders(const std::string& relative) const;

private:
    FileDescriptor m_folder;
};

}  // namespace platform
