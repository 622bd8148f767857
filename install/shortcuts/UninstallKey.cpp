// The uninstall registry key: the game's entry in the list of installed programs.
#include <array>
#include <cstring>
#include <fmt/format.h>

#include "foundation/Constants.h"
#include "foundation/LauncherContext.h"
#include "foundation/Logger.h"
#include "install/CGameRemoteConfig.h"
#include "install/steps/LauncherCopy.h"
#include "platform/Registry.h"
#include "platform/RegistryKeyHandle.h"

using namespace platform;

// Creates or opens the game's key under HKEY_CURRENT_USER and writes its five string values. If
// the key cannot be opened, no value is written.
void CGameRemoteConfig::SetRegisties() {
    RegistryKeyHandle key;
    LONG lret = RegCreateKeyEx(HKEY_CURRENT_USER, g_lpszUninstallKey, KEY_ALL_ACCESS, key.Put(), nullptr);
    if (lret != ERROR_SUCCESS) {
        LogError(fmt::format("SetRegisties lret:{} error:{}", lret, GetLastError()),
                 "CGameRemoteConfig::SetRegisties");
        return;
    }
    const std::string launcherCopy = LauncherCopyPath();
    // UninstallString quotes the copy's path, so a space in the path stays part of the program
    // name.
    const std::array<std::pair<const char*, std::string>, 5> values = {{
        {"DisplayIcon", launcherCopy},
        {"DisplayName", g_strGameName},
        {"DisplayVersion", g_strVersion},
        {"UninstallString", fmt::format("\"{}\" /uninstall", launcherCopy)},
        {"InstallPath", GetLauncherContext().GetInstallPath()},
    }};
    for (const auto& [name, text] : values) {
        // The size counts the terminating null, as REG_SZ data carries it. A value that fails is
        // logged, and the other values are still written.
        lret = RegSetValueEx(key.Get(), name, REG_SZ, text.c_str(), static_cast<DWORD>(text.size() + 1));
        if (lret != ERROR_SUCCESS) {
            LogError(fmt::format("SetRegisties lret:{} error:{}", lret, GetLastError()),
                     "CGameRemoteConfig::SetRegisties");
        }
    }
}

void CGameRemoteConfig::QueryRegistryKey(std::string name, std::string* value) {
    // The value is cleared first, so every failure leaves the caller an empty string.
    value->clear();
    RegistryKeyHandle key;
    LONG lret = RegOpenKeyEx(HKEY_CURRENT_USER, g_lpszUninstallKey, KEY_QUERY_VALUE, key.Put());
    if (lret != ERROR_SUCCESS) {
        LogError(fmt::format("QueryRegistryKey lret:{} error:{}", lret, GetLastError()),
                 "CGameRemoteConfig::QueryRegistryKey");
        return;
    }
    // 1024 characters of two bytes each on Windows; here as many bytes of UTF-8.
    std::array<char, 2048> buffer{};
    DWORD size = buffer.size();
    lret = RegQueryValueEx(key.Get(), name, nullptr, buffer.data(), &size);
    if (lret != ERROR_SUCCESS) {
        LogError(fmt::format("QueryRegistryKey lret:{} error:{}", lret, GetLastError()),
                 "CGameRemoteConfig::QueryRegistryKey");
    } else {
        // strnlen bounds the length by the buffer, so a value that fills all 2048 bytes without a
        // null is still read within it.
        value->assign(buffer.data(), ::strnlen(buffer.data(), buffer.size()));
    }
}

void CGameRemoteConfig::RemoveRegisties() {
    // Deletes the key and logs the result code without acting on it.
    const LONG lret = RegDeleteKey(HKEY_CURRENT_USER, g_lpszUninstallKey);
    LogInfo(fmt::format("lret:{}", lret), "CGameRemoteConfig::RemoveRegisties");
}
