/*
 * Keeps the file keys in flight and, for each folder above them, a count of the files needing it;
 * each Remove undoes one Add.
 */
#include "install/PathsInFlight.h"

namespace {

// For "a/b/c" it visits "a" then "a/b"; a key without a slash visits nothing.
template <typename Visit>
void ForEachFolderAbove(const std::string& key, Visit visit) {
    for (std::size_t slash = key.find('/'); slash != std::string::npos;
         slash = key.find('/', slash + 1)) {
        visit(key.substr(0, slash));
    }
}

}  // namespace

void PathsInFlight::Add(const std::string& fileKey) {
    m_files.insert(fileKey);
    ForEachFolderAbove(fileKey, [&](const std::string& folder) { ++m_foldersNeeded[folder]; });
}

void PathsInFlight::Remove(const std::string& fileKey) {
    m_files.erase(fileKey);
    ForEachFolderAbove(fileKey, [&](const std::string& folder) {
        if (--m_foldersNeeded[folder] == 0) {
            m_foldersNeeded.erase(folder);
        }
    });
}

bool PathsInFlight::Conflicts(const std::string& key, bool isFile) const {
    if (m_files.contains(key) || (isFile && m_foldersNeeded.contains(key))) {
        return true;
    }
    bool meets = false;
    // Any folder above the key that is itself a file in flight is a conflict.
    ForEachFolderAbove(key, [&](const std::string& folder) { meets |= m_files.contains(folder); });
    return meets;
}
