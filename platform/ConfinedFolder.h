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

    // Makes the named folder, whose parent must exist; `made` tells whether it is new.
    // False, with errno set, when it cannot be made and is not a folder already.
    bool MakeFolder(const std::string& relative, bool& made) const;
    // Removes the named folder when it is empty; false, with errno set, when it is not.
    bool RemoveFolder(const std::string& relative) const;

private:
    FileDescriptor m_folder;
};

}  // namespace platform
