#include "app/CWebBrowserHelper.h"

#include <fmt/format.h>

#include <cctype>
#include <climits>
#include <cstring>
#include <exception>

#include "foundation/LauncherContext.h"
#include "foundation/Logger.h"
#include "foundation/SystemInfo.h"
#include "install/CGameRemoteConfig.h"
#include "platform/Registry.h"
#include "platform/RegistryKeyHandle.h"
#include "platform/RegistrySession.h"

namespace {

std::string g_strExeName;

constexpr const char* kBrowserKey = "SOFTWARE\\Microsoft\\Internet Explorer";
constexpr const char* kBrowserKeyWow64 = "SOFTWARE\\Wow6432Node\\Microsoft\\Internet Explorer";
constexpr const char* kFeatureKey =
    "Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_BROWSER_EMULATION";
constexpr const char* kFeatureKeyWow64 =
    "Software\\Wow6432Node\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\"
    "FEATURE_BROWSER_EMULATION";

// Room of the version text: 1024 wide characters on the system this value comes from.
constexpr platform::DWORD kVersionBufferBytes = 2048;

// Reads a number the way the C runtime's _wtoi does: leading blanks, an optional sign,
// then digits; no digits give 0, and a number out of range stops at the int limit.
int LeadingInt(const std::string& text) {
    std::size_t pos = 0;
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) {
        ++pos;
    }
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    long long number = 0;
    for (; pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])); ++pos) {
        number = number * 10 + (text[pos] - '0');
        if (number > static_cast<long long>(INT_MAX) + 1) {
            break;
        }
    }
    if (negative) {
        return number > static_cast<long long>(INT_MAX) ? INT_MIN : static_cast<int>(-number);
    }
    return number > INT_MAX ? INT_MAX : static_cast<int>(number);
}

// The text of one value of the browser key, opened anew for each name; empty after a
// logged failure.
std::string ReadVersionText(const std::string& keyPath, const std::string& name) {
    using namespace platform;
    RegistryKeyHandle key;
    LONG result = RegOpenKeyEx(HKEY_LOCAL_MACHINE, keyPath, KEY_QUERY_VALUE, key.Put());
    if (result != ERROR_SUCCESS) {
        LogError(fmt::format("QueryRegistryKey lret:{} error:{}", result, static_cast<int>(GetLastError())),
                 "CWebBrowserHelper::GetBrowserVersion");
        return {};
    }
    char buffer[kVersionBufferBytes] = {};
    DWORD size = sizeof(buffer);
    result = RegQueryValueEx(key.Get(), name, nullptr, buffer, &size);
    std::string text;
    if (result != ERROR_SUCCESS) {
        LogError(fmt::format("QueryRegistryKey lret:{} error:{}", result, static_cast<int>(GetLastError())),
                 "CWebBrowserHelper::GetBrowserVersion");
    } else {
        text.assign(buffer, strnlen(buffer, sizeof(buffer)));
    }
    return text;
}

void LogSetFailure(platform::LONG result) {
    LogError(fmt::format("SetRegisties lret:{} error:{}", result, static_cast<int>(platform::GetLastError())),
             "CWebBrowserHelper::FixBrowserVersion_Internal");
}

}  // namespace

CWebBrowserHelper* CWebBrowserHelper::GetInstance() {
    static CWebBrowserHelper instance;
    return &instance;
}

CWebBrowserHelper::CWebBrowserHelper() { g_strExeName = GetExeName(); }

void CWebBrowserHelper::FixBrowserVersion() {
    // The step is on the start-up's path: its dozen registry calls share one open
    // database per hive.
    const platform::RegistrySession session;
    FixBrowserVersionForApp(GetExeName());
}

void CWebBrowserHelper::FixBrowserVersionForApp(std::string appName) {
    FixBrowserVersionForAllRoots(std::move(appName), GetEmulationValue());
}

void CWebBrowserHelper::FixBrowserVersionForAllRoots(std::string appName, std::uint32_t value) {
    const std::string valueName = appName + ".exe";
    FixBrowserVersion_Internal("HKEY_LOCAL_MACHINE", valueName, value);
    FixBrowserVersion_Internal("HKEY_CURRENT_USER", valueName, value);
}

void CWebBrowserHelper::FixBrowserVersion_Internal(std::string rootName, std::string valueName,
                                                   std::uint32_t value) {
    using namespace platform;
    // Start-up must go on whatever happens here, an allocation failure included.
    try {
        const char* path = SystemInfo::GetInstance().IsWow64() ? kFeatureKeyWow64 : kFeatureKey;
        const HKEY root = rootName == "HKEY_LOCAL_MACHINE" ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
        const std::string name = CGameRemoteConfig::StringToCString(valueName);
        RegistryKeyHandle key;
        LONG result = RegCreateKeyEx(root, path, KEY_ALL_ACCESS, key.Put(), nullptr);
        if (result != ERROR_SUCCESS) {
            LogSetFailure(result);
            return;
        }
        result = RegSetValueEx(key.Get(), name, REG_DWORD, &value, sizeof(value));
        if (result != ERROR_SUCCESS) {
            LogSetFailure(result);
        }
    } catch (const std::exception&) {
    }
}

std::uint32_t CWebBrowserHelper::GetEmulationValue() {
    const int version = GetBrowserVersion();
    // Unsigned arithmetic: an absurd version number wraps instead of overflowing.
    const auto v = static_cast<std::uint32_t>(version);
    if (version >= 10) {
        return v * 1000 + 1;
    }
    if (version == 8 || version == 9) {
        return v * 1111;
    }
    return 7000;
}

int CWebBrowserHelper::GetBrowserVersion() {
    const std::string keyPath =
        SystemInfo::GetInstance().IsWow64() ? kBrowserKeyWow64 : kBrowserKey;
    int version = 0;
    for (const char* name : {"svcVersion", "svcUpdateVersion", "Version", "W2kVersion"}) {
        std::string text = ReadVersionText(keyPath, name);
        if (text.empty()) {
            continue;
        }
        // Only the major part counts; a "." in front cuts nothing.
        if (const std::size_t dot = text.find('.'); dot != std::string::npos && dot > 0) {
            text.resize(dot);
        }
        if (const int major = LeadingInt(text); major > version) {
            version = major;
        }
    }
    return version;
}

std::string CWebBrowserHelper::GetExeName() {
    g_strExeName = GetLauncherContext().GetAppName();
    return g_strExeName;
}
