/*
 * Finds the home folder from HOME, else from the password entry of the real user id. It derives an
 * XDG base folder from its variable, else from home plus a fixed suffix. Only absolute values are
 * taken; otherwise the answer is empty.
 */
#include "platform/UserFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace platform {

namespace {

std::string PasswordDatabaseHome() {
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 1024);
    while (true) {
        passwd entry{};
        passwd* found = nullptr;
        const int rc = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
        // Doubles the buffer on ERANGE up to 1 MiB; an ERANGE past that answers empty.
        if (rc == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (rc != 0 || !found || !found->pw_dir || found->pw_dir[0] != '/') {
            return "";
        }
        return found->pw_dir;
    }
}

}  // namespace

std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home == '/') {
        return home;
    }
    return PasswordDatabaseHome();
}

std::string XdgBaseFolder(const char* variable, const char* belowHome) {
    if (const char* value = std::getenv(variable); value && *value == '/') {
        return value;
    }
    const std::string home = HomeFolder();
    return home.empty() ? home : home + belowHome;
}

}  // namespace platform
