// The uninstall road from the launcher copy's shortcut command, confirmed in its dialog.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/PlayerActions.h"
#include "e2e/LauncherFixture.h"
#include "foundation/Constants.h"
#include "platform/Registry.h"
#include "platform/RegistryKeyHandle.h"
#include "platform/SpecialFolders.h"

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::IsSubsetOf;

namespace {

// Every file and folder under `folder`, as paths relative to it.
std::vector<std::string> Listing(const std::string& folder) {
    std::vector<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        paths.push_back(fs::relative(entry.path(), folder).string());
    }
    return paths;
}

bool HoldsAFile(const std::string& folder) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file()) {
            return true;
        }
    }
    return false;
}

}  // namespace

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

TEST_F(LauncherFixture, AfterTheUninstallThePlayersAccountKeepsOnlyWhatTheLauncherNeverRemoves) {
    // The page keeps a login the way a game site does, in a cookie and local storage.
    WriteEntryPage("true|e2e-token",
                   "document.cookie = 'session=e2e-session; max-age=86400';"
                   " localStorage.setItem('account', 'e2e-account');");
    StartServer(VELKAR_E2E_ARCHIVE);
    auto install = StartLauncher();
    ASSERT_EQ(install->Wait(kLauncherTimeout), 0) << Diagnostics();
    ASSERT_TRUE(WaitUntil([&] { return GameArguments().has_value(); }, kDialogTimeout)) << Diagnostics();
    ASSERT_TRUE(WaitUntil(NoGameRuns, kDialogTimeout));
    EXPECT_TRUE(HoldsAFile(InstallFolder() + "/web")) << "the page stored nothing in the install folder";

    auto uninstall = StartLauncher({"/uninstall"}, InstallFolder() + "/Velkar.exe");
    ASSERT_TRUE(AnswerDialog(uninstall->Pid(), "alt+y", kDialogTimeout)) << Diagnostics();
    ASSERT_EQ(uninstall->Wait(kLauncherTimeout), 0) << Diagnostics();
    ASSERT_TRUE(WaitUntil([&] { return !fs::exists(InstallFolder()); }, kDialogTimeout));

    const std::vector<std::string> kept = {
        // The log and the registry, which holds the browser emulation value: the
        // uninstall leaves both by design.
        ".local/state/Velkar.log",
        ".local/share/velkar/registry/HKCU.sqlite",
        // The single-instance lock: removing it could let a second launcher run beside
        // one that waits on the old file; the runtime folder goes with the session.
        "run/Velkar.lock",
        // The desktop's settings service, which the toolkit starts.
        "run/dconf/user",
        // Folders of the account, left empty; the menu's "Apps" folder holds the menus of
        // every channel.
        ".config", ".local", ".local/share", ".local/state", "run", "run/dconf", "Desktop",
        ".local/share/applications", ".local/share/applications/Apps", ".local/share/velkar",
        ".local/share/velkar/registry",
    };
    const std::vector<std::string> remaining = Listing(AccountFolder());
    EXPECT_THAT(remaining, IsSubsetOf(kept));
    EXPECT_THAT(remaining, Contains(".local/state/Velkar.log"));
}
