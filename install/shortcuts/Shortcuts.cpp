// The four shortcuts to the launcher copy, as freedesktop desktop entries.
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fmt/format.h>
#include <unistd.h>

#include "foundation/Constants.h"
#include "foundation/LauncherContext.h"
#include "foundation/Logger.h"
#include "install/CGameRemoteConfig.h"
#include "install/shortcuts/DesktopEntry.h"
#include "install/steps/LauncherCopy.h"
#include "platform/FileDescriptor.h"
#include "platform/SpecialFolders.h"
#include "platform/Win32Result.h"

namespace {

// The HRESULT a COM call gives for a Win32 failure (HRESULT_FROM_WIN32).
std::int32_t HresultFromWin32(platform::LONG code) {
    // A code of 0 or below passes unchanged. A positive code keeps its low 16 bits under 0x8007,
    // so 5 gives 0x80070005, which reads as -2147024891.
    return code <= 0 ? code : static_cast<std::int32_t>(0x80070000u | (static_cast<std::uint32_t>(code) & 0xFFFFu));
}

}  // namespace

void CGameRemoteConfig::CreateShortcuts() {
    LogInfo("Begin CreateShortcuts", "CGameRemoteConfig::CreateShortcuts");
    const std::string uninstallName = fmt::format("{}-卸载", g_strGameName);
    const std::string target = LauncherCopyPath();
    // The start menu pair goes in an Apps subfolder named by g_strDitchName. The uninstall entries
    // pass /uninstall to the same launcher copy.
    const std::string startMenu =
        fmt::format("{}/Apps/{}", platform::GetStartMenuFolder(), g_strDitchName);
    CreateShortcut(g_strGameName, startMenu, target, "");
    CreateShortcut(uninstallName, startMenu, target, "/uninstall");
    CreateShortcut(g_strGameName, platform::GetDesktopFolder(), target, "");
    // The fourth entry, the uninstall one, sits in the install folder itself.
    CreateShortcut(uninstallName, GetLauncherContext().GetInstallPath(), target, "/uninstall");
    LogInfo("End CreateShortcuts", "CGameRemoteConfig::CreateShortcuts");
}

void CGameRemoteConfig::CreateShortcut(std::string linkName, std::string folder,
                                       std::string target, std::string arguments) {
    LogInfo("Begin CreateShortcut", "CGameRemoteConfig::CreateShortcut");
    LogInfo(folder, "CGameRemoteConfig::CreateShortcut");
    LogInfo(arguments, "CGameRemoteConfig::CreateShortcut");
    // Errors land in ec and are not checked; a folder that still cannot be made shows up as a
    // failed open in CreateLink.
    std::error_code ec;
    if (!std::filesystem::exists(folder, ec)) {
        // The missing folders above it too: a fresh account has no "Apps" folder yet.
        std::filesystem::create_directories(folder, ec);
    }
    const std::string linkPath = fmt::format("{}/{}.desktop", folder, linkName);
    ::unlink(linkPath.c_str());
    CreateLink(target.c_str(), linkPath.c_str(), arguments.c_str());
    LogInfo("End CreateShortcut", "CGameRemoteConfig::CreateShortcut");
}

void CGameRemoteConfig::CreateLink(const char* target, const char* linkPath,
                                   const char* arguments) {
    LogInfo("Begin CreateLink", "CGameRemoteConfig::CreateLink");
    // The entry's Name is the file name without .desktop, which is the linkName that
    // CreateShortcut was given.
    const std::string name = std::filesystem::path(linkPath).stem().string();
    const std::string text = DesktopEntryText(name, target, arguments);
    // Desktops start only entries marked executable.
    platform::FileDescriptor link(
        ::open(linkPath, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0755));
    // O_NOFOLLOW makes the open fail when the entry's name is a symbolic link; that failure is
    // logged like any other.
    const bool opened = link.IsValid();
    if (!opened || !link.WriteAll(text.data(), text.size()) || !link.Close()) {
        // errno is read here, before the unlink below can overwrite it.
        const platform::LONG error = platform::Win32ErrorFromErrno(errno);
        if (opened) {
            ::unlink(linkPath);  // a cut-off entry would show a broken icon
        }
        LogError(fmt::format("CreateLink ret:{} hRes:{}", error, HresultFromWin32(error)),
                 "CGameRemoteConfig::CreateLink");
        return;
    }
    LogInfo("End CreateLink", "CGameRemoteConfig::CreateLink");
}
