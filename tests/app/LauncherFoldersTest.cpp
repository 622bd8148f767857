#include "app/LauncherFolders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "support/ChildProcess.h"
#include "testkit/TempDir.h"

namespace fs = std::filesystem;

TEST(ChooseInstallPathTest, DefaultLiesInTheLauncherFolderUnlessAStoredFolderExists) {
    TempDir temp;
    const std::string stored = temp.Path() + "/Play";
    fs::create_directory(stored);
    const struct {
        std::string launcherFolder;
        std::string stored;
        std::string expected;
    } cases[] = {
        {"/games/", "", "/games/vk-pelisand"},
        {"/", "", "/vk-pelisand"},
        {"/games/", stored, stored},
        {"/games/", temp.Path() + "/deleted", "/games/vk-pelisand"},
        // The launcher copy run from the install folder once the key is gone.
        {"/games/vk-pelisand/", "", "/games/vk-pelisand/vk-pelisand"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChooseInstallPath(c.launcherFolder, c.stored), c.expected)
            << c.launcherFolder << " " << c.stored;
    }
}

TEST(CreateLauncherFoldersTest, CreatesTheMissingInstallAndClientFolders) {
    TempDir temp;
    const std::string install = temp.Path() + "/vk-pelisand";
    EXPECT_EQ(CreateLauncherFolders(install, install + "/client"), platform::ERROR_SUCCESS);
    EXPECT_TRUE(fs::is_directory(install + "/client"));
    // A stored install folder that exists gets only its client folder.
    fs::remove(install + "/client");
    EXPECT_EQ(CreateLauncherFolders(install, install + "/client"), platform::ERROR_SUCCESS);
    EXPECT_TRUE(fs::is_directory(install + "/client"));
}

TEST(CreateLauncherFoldersTest, AnExistingClientFolderIsTakenWithoutLookingAtTheInstallFolder) {
    TempDir temp;
    fs::create_directory(temp.Path() + "/client");
    EXPECT_EQ(CreateLauncherFolders(temp.Path() + "/missing", temp.Path() + "/client"),
              platform::ERROR_SUCCESS);
    EXPECT_FALSE(fs::exists(temp.Path() + "/missing"));
}

TEST(CreateLauncherFoldersTest, FailuresAnswerTheWin32CodeOfTheCreation) {
    TempDir temp;
    std::ofstream(temp.Path() + "/file") << "x";
    // One level only: a missing parent is not created.
    EXPECT_EQ(CreateLauncherFolders(temp.Path() + "/a/b", temp.Path() + "/a/b/client"),
              platform::ERROR_PATH_NOT_FOUND);
    EXPECT_FALSE(fs::exists(temp.Path() + "/a"));
    // An install folder that names a file cannot hold a client folder.
    EXPECT_EQ(CreateLauncherFolders(temp.Path() + "/file", temp.Path() + "/file/client"),
              platform::ERROR_PATH_NOT_FOUND);
}

TEST(CreateLauncherFoldersTest, AFolderWhereWritingIsDeniedAnswers5) {
    TempDir temp;
    // Read-only for its owner, and root runs the creation as an unprivileged user.
    ::chmod(temp.Path().c_str(), 0555);
    const std::string install = temp.Path() + "/vk-pelisand";
    const int code = RunInChild(
        [&] { return static_cast<int>(CreateLauncherFolders(install, install + "/client")); },
        /*unprivileged=*/true);
    ::chmod(temp.Path().c_str(), 0755);
    EXPECT_EQ(code, 5);
    EXPECT_FALSE(fs::exists(install));
}

TEST(IsUninstallCommandLineTest, OnlyTheWholeTextAfterTheProgramInAnyCase) {
    using Words = std::vector<std::string>;
    const struct {
        Words commandLine;
        bool uninstall;
    } cases[] = {
        {{"Velkar", "/uninstall"}, true},
        {{"/games/Velkar.exe", "/UNINSTALL"}, true},
        {{"Velkar", "/UnInstall"}, true},
        {{"Velkar"}, false},
        {{}, false},
        {{"Velkar", "/uninstall", "x"}, false},
        {{"Velkar", "", "/uninstall"}, false},
        {{"Velkar", "uninstall"}, false},
        {{"Velkar", "/uninstal"}, false},
        {{"/uninstall"}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsUninstallCommandLine(c.commandLine), c.uninstall)
            << ::testing::PrintToString(c.commandLine);
    }
}
