/*
 * Points the process at a fresh account through environment variables and registry hive paths, and
 * clears the message box handler.
 */
#include "support/LauncherState.h"

#include <cstdlib>

#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "testkit/AccountFolders.h"

void UseFreshAccount(const std::string& home, const std::string& runtime) {
    // Overwrite is set, so values inherited from the real account are replaced.
    for (const auto& [name, folder] : MakeAccountFolders(home)) {
        ::setenv(name.c_str(), folder.c_str(), 1);
    }
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    // The machine hive also lies under home, so each account gets hives of its own.
    platform::SetRegistryHivePaths(home + "/.local/share/velkar/registry/HKCU.sqlite",
                                   home + "/system/registry/HKLM.sqlite");
}

void ResetPlatformState() { platform::SetMessageBoxHandler(nullptr); }
