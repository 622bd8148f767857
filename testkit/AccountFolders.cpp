/*
 * Answers HOME and four XDG variables under one home, creating each folder and its parents first.
 */
#include "testkit/AccountFolders.h"

#include <filesystem>

std::vector<std::pair<std::string, std::string>> MakeAccountFolders(const std::string& home) {
    std::vector<std::pair<std::string, std::string>> folders = {
        {"HOME", home},
        {"XDG_DATA_HOME", home + "/.local/share"},
        {"XDG_STATE_HOME", home + "/.local/state"},
        {"XDG_CONFIG_HOME", home + "/.config"},
        {"XDG_RUNTIME_DIR", home + "/run"},
    };
    for (const auto& [name, folder] : folders) {
        // The throwing overload: a folder that cannot be created throws filesystem_error.
        std::filesystem::create_directories(folder);
    }
    return folders;
}
