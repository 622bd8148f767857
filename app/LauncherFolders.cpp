/*
 * Settles the install folder, creates the install and client folders with POSIX calls, and reports
 * a failure as a Win32 code. It also recognizes the uninstall command line. ChooseInstallPath runs
 * first, and CreateLauncherFolders then takes its result together with the client folder.
 */
#include "app/LauncherFolders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fmt/format.h>
#include <string_view>

#include "foundation/Constants.h"

namespace {

bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

platform::DWORD CreateFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0777) == 0) {
        return platform::ERROR_SUCCESS;
    }
    // A missing parent is a missing path to a folder creation, not a missing file.
    const int error = errno;
    return error == ENOENT ? platform::ERROR_PATH_NOT_FOUND
                           : static_cast<platform::DWORD>(platform::Win32ErrorFromErrno(error));
}

}  // namespace

std::string ChooseInstallPath(const std::string& launcherFolder,
                              const std::string& storedInstallPath) {
    if (!storedInstallPath.empty() && Exists(storedInstallPath)) {
        return storedInstallPath;
    }
    return fmt::format("{}vk-{}", launcherFolder, g_strDitchName);
}

platform::DWORD CreateLauncherFolders(const std::string& installPath,
                                      const std::string& clientPath) {
    // mkdir makes one level only, so the install folder has to exist before the client folder can
    // be made inside it.
    if (Exists(clientPath)) {
        return platform::ERROR_SUCCESS;
    }
    if (!Exists(installPath)) {
        if (const platform::DWORD error = CreateFolder(installPath)) {
            return error;
        }
    }
    return CreateFolder(clientPath);
}

bool IsUninstallCommandLine(const std::vector<std::string>& commandLine) {
    std::string arguments;
    // Joins the arguments with single blanks. {"prog", "/UNINSTALL"} therefore matches, while
    // {"prog", "/uninstall", "x"} and {"prog"} do not.
    for (std::size_t i = 1; i < commandLine.size(); ++i) {
        arguments += (i > 1 ? " " : "") + commandLine[i];
    }
    constexpr std::string_view kUninstall = "/uninstall";
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    // Only the argument side is lower-cased by the projection, which is enough because kUninstall
    // is already lower case. Texts of unequal length never match.
    return std::ranges::equal(arguments, kUninstall, {}, lower);
}
