/*
 * Counts the files in flight per key, since two entries may share a key, and tests a new entry's
 * folders against them.
 */
#include "install/extraction/PathsInFlight.h"

void PathsInFlight::Add(const std::string& fileKey) { ++m_files[fileKey]; }

void PathsInFlight::Remove(const std::string& fileKey) {
    if (const auto it = m_files.find(fileKey); it != m_files.end() && --it->second == 0) {
        m_files.erase(it);
    }
}

bool PathsInFlight::Conflicts(const std::string& key, bool isFolder) const {
    if (m_files.empty()) {
        return false;
    }
    if (isFolder && m_files.contains(key)) {
        return true;
    }
    // Each slash ends a folder above the entry: for "a/b/c" the prefixes "a" and "a/b" are tested.
    for (std::size_t slash = key.find('/'); slash != std::string::npos;
         slash = key.find('/', slash + 1)) {
        if (m_files.contains(std::string_view(key).substr(0, slash))) {
            return true;
        }
    }
    return false;
}
