// The files that entries being written in parallel will put in place, by entry key
// (ZipEntryKey). Their targets appear only when committed in archive order, so an
// entry that needs a folder where one of them will land must wait for the earlier
// entries: else the folder would be made first and the earlier file could not land.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "install/extraction/StringViewHash.h"

class PathsInFlight {
public:
    void Add(const std::string& fileKey);
    void Remove(const std::string& fileKey);
    // True when a file in flight lands on this key.
    bool Contains(const std::string& fileKey) const { return m_files.contains(fileKey); }

    // True when a folder the entry makes (its key itself for a folder entry, and the
    // folders above it) is the target of a file in flight.
    bool Conflicts(const std::string& key, bool isFolder) const;

private:
    std::unordered_map<std::string, int, StringViewHash, std::equal_to<>> m_files;
};
