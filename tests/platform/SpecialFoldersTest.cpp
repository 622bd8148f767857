/*
 * Tests where the start menu and desktop folders are found. The start menu is the applications
 * folder under XDG_DATA_HOME, or under ~/.local/share when that variable is unset or relative. The
 * desktop comes from the XDG_DESKTOP_DIR line in user-dirs.dirs under XDG_CONFIG_HOME, or
 * ~/Desktop when no line gives a usable one. Neither lookup creates a folder.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/SpecialFolders.h"

namespace {

std::string Env(const char* name) { return std::getenv(name); }

void WriteUserDirs(const std::string& text) {
    // Each case rewrites the whole file, so earlier cases leave nothing behind.
    std::ofstream(Env("XDG_CONFIG_HOME") + "/user-dirs.dirs") << text;
}

}  // namespace

TEST(SpecialFolders, StartMenuIsTheApplicationsFolderOfTheDataHome) {
    EXPECT_EQ(platform::GetStartMenuFolder(), Env("XDG_DATA_HOME") + "/applications");
    ::setenv("XDG_DATA_HOME", "relative/data", 1);
    EXPECT_EQ(platform::GetStartMenuFolder(), Env("HOME") + "/.local/share/applications");
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(platform::GetStartMenuFolder(), Env("HOME") + "/.local/share/applications");
}

TEST(SpecialFolders, DesktopFollowsUserDirs) {
    const std::string home = Env("HOME");
    struct Case {
        std::string file;
        std::string desktop;
    };
    // Cases: no file content; $HOME expanded; an absolute path; spaces around '=' and escaped
    // quotes; $HOME alone; last line wins; other keys ignored; relative path, $HOMEWORK, an
    // unterminated quote and a longer key name all fall back.
    const std::vector<Case> cases = {
        {"", home + "/Desktop"},
        {"# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n",
         home + "/Schreibtisch"},
        {"XDG_DESKTOP_DIR=\"/srv/桌面\"\n", "/srv/桌面"},
        {"  XDG_DESKTOP_DIR = \"$HOME/My \\\"Desk\\\"\"\n", home + "/My \"Desk\""},
        {"XDG_DESKTOP_DIR=\"$HOME\"\n", home},
        {"XDG_DESKTOP_DIR=\"$HOME/a\"\nXDG_DESKTOP_DIR=\"$HOME/b\"\n", home + "/b"},
        {"XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n", home + "/Desktop"},
        {"XDG_DESKTOP_DIR=\"relative/desk\"\n", home + "/Desktop"},
        {"XDG_DESKTOP_DIR=\"$HOMEWORK/desk\"\n", home + "/Desktop"},
        {"XDG_DESKTOP_DIR=\"$HOME/unterminated\n", home + "/Desktop"},
        {"XDG_DESKTOP_DIRS=\"$HOME/other\"\n", home + "/Desktop"},
    };
    for (const Case& c : cases) {
        WriteUserDirs(c.file);
        EXPECT_EQ(platform::GetDesktopFolder(), c.desktop) << c.file;
    }
}

// Only the lookups run here; neither path may exist afterwards.
TEST(SpecialFolders, NeitherFolderIsCreated) {
    platform::GetStartMenuFolder();
    platform::GetDesktopFolder();
    EXPECT_FALSE(std::filesystem::exists(Env("XDG_DATA_HOME") + "/applications"));
    EXPECT_FALSE(std::filesystem::exists(Env("HOME") + "/Desktop"));
}
