// The main road end to end: install, game start, the road without an update, and a
// download resumed after the launcher was killed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>

#include "e2e/LauncherFixture.h"
#include "foundation/Constants.h"
#include "platform/Registry.h"
#include "platform/RegistryKeyHandle.h"
#include "platform/SpecialFolders.h"

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Reads InstallPath under the current user's uninstall key through the platform registry layer,
// and returns "" when the key cannot be opened.
std::string InstallPathValue() {
    platform::RegistryKeyHandle key;
    if (platform::RegOpenKeyEx(platform::HKEY_CURRENT_USER, g_lpszUninstallKey, platform::KEY_READ, key.Put()) !=
        platform::ERROR_SUCCESS) {
        return "";
    }
    // The buffer starts zeroed and the size given leaves its last byte untouched, so the result is
    // always terminated. The query's result is not checked; if the query writes nothing, the value
    // read back is "".
    char value[4096] = {};
    platform::DWORD size = sizeof value - 1;
    platform::RegQueryValueEx(key.Get(), "InstallPath", nullptr, value, &size);
    return value;
}

}  // namespace

TEST_F(LauncherFixture, FirstStartInstallsAndStartsTheGameAndTheNextStartSkipsTheDownload) {
    WriteEntryPage("true|e2e-token");
    StartServer(VELKAR_E2E_ARCHIVE);

    // More than "/uninstall" on the command line is a normal start, and the game gets
    // the launcher's words first.
    auto first = StartLauncher({"/uninstall", "now"});
    // The launcher exits 0 once the game is started. The game writes its arguments file itself, so
    // that file is polled afterwards.
    ASSERT_EQ(first->Wait(kLauncherTimeout), 0) << Diagnostics();
    ASSERT_TRUE(WaitUntil([&] { return GameArguments().has_value(); }, kDialogTimeout)) << Diagnostics();
    EXPECT_THAT(*GameArguments(), ElementsAre("/uninstall", "now", "--parameters=e2e-token",
                                              "--plat_extra=server:demo;region:local"));
    EXPECT_TRUE(fs::exists(InstallFolder() + "/client/vk/vk.exe"));
    EXPECT_FALSE(fs::exists(InstallFolder() + "/vk.zip"));
    EXPECT_TRUE(fs::exists(InstallFolder() + "/Velkar.exe"));
    EXPECT_TRUE(fs::exists(platform::GetDesktopFolder() + "/Velkar.desktop"));
    EXPECT_EQ(InstallPathValue(), InstallFolder());
    EXPECT_THAT(Log(), HasSubstr(InstallFolder() + "/client"));
    // One archive request with no range, meaning the whole archive.
    EXPECT_EQ(m_server->ArchiveRanges().size(), 1u);

    // The first run's game has ended: the next start would otherwise refuse.
    ASSERT_TRUE(WaitUntil(NoGameRuns, kDialogTimeout));
    // Removed so that the next check sees only the second start's arguments.
    ForgetGameArguments();
    auto second = StartLauncher();
    ASSERT_EQ(second->Wait(kLauncherTimeout), 0) << Diagnostics();
    ASSERT_TRUE(WaitUntil([&] { return GameArguments().has_value(); }, kDialogTimeout)) << Diagnostics();
    EXPECT_THAT(*GameArguments(),
                ElementsAre("--parameters=e2e-token", "--plat_extra=server:demo;region:local"));
    // Still one request: the second start downloaded nothing.
    EXPECT_EQ(m_server->ArchiveRanges().size(), 1u);
    EXPECT_THAT(Log(), Not(HasSubstr("OnDownLoad begin")));
}

TEST_F(LauncherFixture, DownloadKilledHalfWayResumesWhereItStoppedOnTheNextStart) {
    WriteEntryPage("true|e2e-token");
    const auto archiveSize = fs::file_size(VELKAR_E2E_LARGE_ARCHIVE);
    // Throttled to an eighth of the archive per second. For an 80 MB archive that is 10 MB a
    // second, and the kill comes once more than 20 MB is on disk, well before the end.
    StartServer(VELKAR_E2E_LARGE_ARCHIVE, static_cast<long long>(archiveSize / 8));
    const std::string partial = InstallFolder() + "/vk.zip";
    const auto partialSize = [&] {
        std::error_code ec;
        const auto size = fs::file_size(partial, ec);
        return ec ? 0 : size;
    };

    auto first = StartLauncher();
    ASSERT_TRUE(WaitUntil([&] { return partialSize() > archiveSize / 4; }, kLauncherTimeout))
        << Diagnostics();
    first->Kill(SIGKILL);
    // 128 + 9, as Wait reports a death by signal.
    ASSERT_EQ(first->Wait(kLauncherTimeout), 128 + SIGKILL);
    const auto kept = partialSize();
    ASSERT_LT(kept, archiveSize);
    EXPECT_FALSE(GameArguments());

    // Unthrottled this time. The new server writes into the same output file, so ArchiveRanges
    // still lists the first server's request.
    StartServer(VELKAR_E2E_LARGE_ARCHIVE);
    auto second = StartLauncher();
    ASSERT_EQ(second->Wait(kLauncherTimeout), 0) << Diagnostics();
    ASSERT_TRUE(WaitUntil([&] { return GameArguments().has_value(); }, kDialogTimeout)) << Diagnostics();
    EXPECT_THAT(m_server->ArchiveRanges(), ElementsAre("", "bytes=" + std::to_string(kept) + "-"));
    EXPECT_TRUE(fs::exists(InstallFolder() + "/client/vk/data.pak"));
}
