// The embedded browser's emulation value (FEATURE_BROWSER_EMULATION) for the launcher's
// own program file, written on every start under HKEY_LOCAL_MACHINE and then
// HKEY_CURRENT_USER, chosen from the newest browser version that the machine hive shows.
// Failures are logged and nothing else; start-up always goes on. UI thread only.
#pragma once

#include <cstdint>
#include <string>

class CWebBrowserHelper {
public:
    // The one instance; building it records the program's name.
    static CWebBrowserHelper* GetInstance();

    // The entry point: the value for this program, in both roots.
    static void FixBrowserVersion();
    static void FixBrowserVersionForApp(std::string appName);
    // Writes the value named "<appName>.exe" under the machine root, then the user root;
    // a failure under the first does not stop the second.
    static void FixBrowserVersionForAllRoots(std::string appName, std::uint32_t value);
    // Root "HKEY_LOCAL_MACHINE" means the machine hive, any other name the user hive.
    static void FixBrowserVersion_Internal(std::string rootName, std::string valueName,
                                           std::uint32_t value);

    // 10 and up: v*1000+1; 8 and 9: v*1111; anything else: 7000.
    static std::uint32_t GetEmulationValue();
    // The largest major version among "svcVersion", "svcUpdateVersion", "Version" and
    // "W2kVersion" of the browser's machine key; 0 when none gives a positive number.
    static int GetBrowserVersion();
    // The application name in narrow text, also kept for the process.
    static std::string GetExeName();

private:
    CWebBrowserHelper();
};
