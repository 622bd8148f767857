// The file one archive entry becomes. Its data is written under a temporary name
// beside the target and put in place when the entry's turn comes in archive order, so
// entries written side by side leave what one entry after the other would, and a run
// that fails leaves no later entry and no half-written file behind.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ConfinedFolder.h"

class EntryFile {
public:
    // `path` is the entry's path beneath the folder; `number` keeps temporary names apart.
    EntryFile(const platform::ConfinedFolder& folder, const std::string& path, std::uint64_t number);

    // The temporary file, new and empty; invalid, with errno set, when it cannot be made.
    platform::FileDescriptor Create(bool executable) const;
    // Puts the written temporary file in the target's place; false, with the temporary
    // file removed, when the target cannot be replaced (a folder of that name, say).
    bool Commit() const;
    void Discard() const;

private:
    const platform::ConfinedFolder& m_folder;
    std::string m_folderPath;
    std::string m_name;
    std::string m_temporary;
};
