// The file one archive entry becomes. Its data is written into a file without a name
// in the target's folder, which gets the target's name when the entry's turn comes in
// archive order. So entries written side by side leave what one entry after the other
// would; no temporary name can meet a name an archive holds; and a run that fails or
// is killed leaves no later entry and no half-written file behind.
#pragma once

#include <string>

#include "platform/ConfinedFolder.h"

class EntryFile {
public:
    // `path` is the entry's path beneath the folder.
    EntryFile(const platform::ConfinedFolder& folder, const std::string& path);

    // The unnamed file, new and empty; invalid, with errno set, when it cannot be made.
    platform::FileDescriptor Create(bool executable) const;
    // Gives the written file the target's name, in place of a file or link of that name,
    // and closes it; false, with errno set, when the target cannot be replaced (a folder
    // of that name, say) or the close reports lost data.
    bool Commit(platform::FileDescriptor file) const;

private:
    const platform::ConfinedFolder& m_folder;
    std::string m_folderPath;
    std::string m_name;
};
