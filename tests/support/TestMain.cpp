// Every test process runs with its own HOME and XDG folders, so no test touches the
// user's files and each starts from empty folders.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/Registry.h"
#include "support/TempDir.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    static TempDir home("velkar-test-home");
    const auto setFolder = [](const char* name, const std::string& path) {
        std::filesystem::create_directories(path);
        ::setenv(name, path.c_str(), 1);
    };
    setFolder("HOME", home.Path());
    setFolder("XDG_DATA_HOME", home.Path() + "/.local/share");
    setFolder("XDG_STATE_HOME", home.Path() + "/.local/state");
    setFolder("XDG_CONFIG_HOME", home.Path() + "/.config");
    setFolder("XDG_RUNTIME_DIR", home.Path() + "/run");
    platform::SetRegistryHivePaths(home.Path() + "/.local/share/velkar/registry/HKCU.sqlite",
                                   home.Path() + "/system/registry/HKLM.sqlite");
    return RUN_ALL_TESTS();
}
