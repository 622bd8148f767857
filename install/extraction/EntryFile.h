// The file one archive entry becomes. Its data is written into a file without a name
// in the target's folder, which then gets the target's name: at once by the worker that
// wrote it when that name is free and no earlier entry of the run will land there, else
// in place of what holds the name when the entry's turn comes in archive order. So
// entries written side by side leave what one entry after the other would; no
// temporary name can meet a name an archive holds; nothing an earlier installation left
// is replaced before the entry's turn; and a run that fails or is killed leaves no
// half-written file behind.
#pragma once

#include <string>

#include "platform/FileDescriptor.h"

class EntryFile {
public:
    // `folder` is the target's folder, open (O_PATH will do) for as long as this object;
    // `name` the target's name in it.
    EntryFile(int folder, std::string name);

    // The unnamed file, new and empty; invalid, with errno set, when it cannot be made.
    platform::FileDescriptor Create(bool executable) const;
    // Gives the written file the target's name when nothing holds that name yet; false,
    // with errno set, when something does (EEXIST) or the link fails.
    bool Name(const platform::FileDescriptor& file) const;
    // Gives the written file the target's name, in place of a file or link of that name,
    // and closes it; false, with errno set, when the target cannot be replaced (a folder
    // of that name, say) or the close reports lost data.
    bool Commit(platform::FileDescriptor file) const;

private:
    int m_folder;
    std::string m_name;
};
