// The files that entries being extracted in parallel are writing, by entry key
// (ZipEntryKey). An entry that touches one of them, or a folder above or below one,
// must wait until the earlier entries are done, so that the archive's order decides
// the outcome as it would one entry at a time.
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>

class PathsInFlight {
public:
    void Add(const std::string& fileKey);
    void Remove(const std::string& fileKey);

    // True when an entry with this key would meet a file in flight: the same path, a
    // file in flight where this entry needs a folder, or (for a file entry) a folder
    // that a file in flight needs.
    bool Conflicts(const std::string& key, bool isFile) const;

private:
    std::unordered_set<std::string> m_files;
    std::unordered_map<std::string, int> m_foldersNeeded;
};
