#include "install/EntryFile.h"

#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

EntryFile::EntryFile(const platform::ConfinedFolder& folder, const std::string& path,
                     std::uint64_t number)
    : m_folder(folder), m_temporary(".velkar-" + std::to_string(number) + ".part") {
    const std::size_t slash = path.rfind('/');
    m_folderPath = slash == std::string::npos ? std::string() : path.substr(0, slash);
    m_name = slash == std::string::npos ? path : path.substr(slash + 1);
}

platform::FileDescriptor EntryFile::Create(bool executable) const {
    if (m_name.empty()) {
        errno = EISDIR;
        return platform::FileDescriptor();
    }
    const platform::FileDescriptor folder = m_folder.OpenFolder(m_folderPath);
    if (!folder.IsValid()) {
        return platform::FileDescriptor();
    }
    // A leftover of an interrupted run may hold the name.
    ::unlinkat(folder.Get(), m_temporary.c_str(), 0);
    return platform::FileDescriptor(
        ::openat(folder.Get(), m_temporary.c_str(),
                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, executable ? 0777 : 0666));
}

bool EntryFile::Commit() const {
    const platform::FileDescriptor folder = m_folder.OpenFolder(m_folderPath);
    if (folder.IsValid() &&
        ::renameat(folder.Get(), m_temporary.c_str(), folder.Get(), m_name.c_str()) == 0) {
        return true;
    }
    Discard();
    return false;
}

void EntryFile::Discard() const {
    const platform::FileDescriptor folder = m_folder.OpenFolder(m_folderPath);
    if (folder.IsValid()) {
        ::unlinkat(folder.Get(), m_temporary.c_str(), 0);
    }
}
