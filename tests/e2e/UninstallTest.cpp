// The uninstall road from the launcher copy's shortcut command, confirmed in its dialog.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/PlayerActions.h"
#include "e2e/LauncherFixture.h"
#include "foundation/Constants.h"
#include "platform/Registry.h"
#include "platform/RegistryKeyHandle.h"
#include "platform/SpecialFolders.h"

namespace fs = std::filesystem;

TEST_F(LauncherFixture, ConfirmedUninstallRemovesTheGameItsShortcutsItsKeyAndItsFolder) {
    WriteEntryPage("true|e2e-token");
    StartServer(VELKAR_E2E_ARCHIVE);
    auto install = StartLauncher();
    ASSERT_EQ(install->Wait(kLauncherTimeout), 0) << Diagnostics();
    // The game the install run started has ended: the uninstall would otherwise refuse.
    ASSERT_TRUE(WaitUntil([&] { return GameArguments().has_value(); }, kDialogTimeout)) << Diagnostics();
    ASSERT_TRUE(WaitUntil(NoGameRuns, kDialogTimeout));
    const std::string desktopShortcut = platform::GetDesktopFolder() + "/Velkar.desktop";
    const std::string startMenuFolder = platform::GetStartMenuFolder() + "/Apps/pelisand";
    ASSERT_TRUE(fs::exists(desktopShortcut));
    ASSERT_TRUE(fs::exists(startMenuFolder));

    auto uninstall = StartLauncher({"/UNINSTALL"}, InstallFolder() + "/Velkar.exe");
    const auto title = AnswerDialog(uninstall->Pid(), "alt+y", kDialogTimeout);
    ASSERT_TRUE(title) << Diagnostics();
    EXPECT_EQ(*title, "Velkar");
    EXPECT_EQ(uninstall->Wait(kLauncherTimeout), 0) << Diagnostics();
    EXPECT_FALSE(fs::exists(desktopShortcut));
    EXPECT_FALSE(fs::exists(startMenuFolder));
    platform::RegistryKeyHandle key;
    EXPECT_EQ(platform::RegOpenKeyEx(platform::HKEY_CURRENT_USER,
                                     g_lpszUninstallKey,
                                     platform::KEY_READ, key.Put()),
              platform::ERROR_FILE_NOT_FOUND);
    // The folder goes a few seconds after the launcher, its own program file with it.
    EXPECT_TRUE(WaitUntil([&] { return !fs::exists(InstallFolder()); }, kDialogTimeout));
    EXPECT_TRUE(fs::exists(LauncherPath()));
}
