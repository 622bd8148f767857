// A folder under which files and folders are made by relative names that cannot lead
// out of it: every name is resolved beneath the folder (openat2 with RESOLVE_BENEATH),
// so neither ".." nor a symbolic link already on disk can redirect a write elsewhere.
// Names use "/" between components.
#pragma once

#include <string>

#include "platform/FileDescriptor.h"

namespace platform {

class ConfinedFolder {
public:
    explicit ConfinedFolder(const std::string& path);

    bool IsOpen() const { return m_folder.IsValid(); }

    // Makes the named folder and each missing folder above it; what exists is left as
    // it is. False, with errno set, when a level is not a folder or cannot be made.
    bool CreateFolders(const std::string& relative) const;

    // Creates the file, or empties the one there, for writing; an executable file gets
    // the execute bits wherever it has read bits. Invalid, with errno set, on failure.
    FileDescriptor CreateFile(const std::string& relative, bool executable) const;

private:
    FileDescriptor m_folder;
};

}  // namespace platform
