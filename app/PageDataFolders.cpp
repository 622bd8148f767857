/*
 * Creates the page's web, data and cache folders in that order and checks each through
 * MakePrivateFolder. The first folder that fails stops the rest, and Fail turns its errno into the
 * error text.
 */
#include "app/PageDataFolders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/FileDescriptor.h"

namespace {

bool Fail(std::string* error, const std::string& folder, int cause) {
    if (error) {
        *error = folder + ": " + std::strerror(cause);
    }
    return false;
}

// A link in the folder's place is not followed: it could lead the page's data anywhere.
bool MakePrivateFolder(const std::string& folder, std::string* error) {
    // An entry that already exists is accepted here and then judged below through its descriptor,
    // so each check applies to what was actually opened.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return Fail(error, folder, errno);
    }
    // O_NOFOLLOW makes open fail on a link and O_DIRECTORY makes it fail on anything that is not a
    // folder; either case ends in Fail with that errno.
    const platform::FileDescriptor opened(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (!opened.IsValid() || ::fstat(opened.Get(), &info) != 0) {
        return Fail(error, folder, errno);
    }
    if (info.st_uid != ::geteuid()) {
        return Fail(error, folder, EPERM);
    }
    // The mask 07777 covers the setuid, setgid and sticky bits too, so any extra bit sends the
    // folder through fchmod back to exactly 0700.
    if ((info.st_mode & 07777) != 0700 && ::fchmod(opened.Get(), 0700) != 0) {
        return Fail(error, folder, errno);
    }
    return true;
}

}  // namespace

std::optional<PageDataFolders> PreparePageDataFolders(const std::string& installFolder, std::string* error) {
    if (installFolder.empty()) {
        // Fail's false is not used here; the call only fills `error`.
        Fail(error, "(no install folder)", ENOENT);
        return std::nullopt;
    }
    const std::string web = installFolder + "/web";
    PageDataFolders folders{web + "/data", web + "/cache"};
    // web comes first because mkdir creates one level only, and data and cache lie inside it.
    for (const std::string& folder : {web, folders.data, folders.cache}) {
        if (!MakePrivateFolder(folder, error)) {
            return std::nullopt;
        }
    }
    return folders;
}
