// Runs in which the game must not start: the launcher stays open with its window until
// the player closes it, and its log (written at exit) tells why.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "e2e/LauncherFixture.h"
#include "e2e/PlayerActions.h"
#include "e2e/RefusingConfigServer.h"

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

bool Contains(const std::vector<std::string>& messages, const std::string& message) {
    return std::find(messages.begin(), messages.end(), message) != messages.end();
}

}  // namespace

TEST_F(LauncherFixture, FailedConfigurationFetchNeverStartsTheGame) {
    // A launcher server that answers the configuration request with an error.
    std::optional<RefusingConfigServer> server;
    ASSERT_NO_THROW(server.emplace(VELKAR_E2E_PORT));

    auto launcher = StartLauncher();
    // The worker has taken the answer, reported the failure and ended.
    EXPECT_TRUE(WaitUntil([&] { return server->ConfigConnectionClosed(); }, kLauncherTimeout))
        << Diagnostics();
    EXPECT_TRUE(PressCloseButton(launcher->Pid(), kDialogTimeout));
    EXPECT_EQ(launcher->Wait(kLauncherTimeout), 0) << Diagnostics();
    EXPECT_EQ(server->ConfigRequests(), 1);
    server.reset();

    EXPECT_FALSE(GameArguments());
    const std::string log = Log();
    EXPECT_THAT(log, HasSubstr("httpStatusCode:503"));
    // Still open when the player closed it.
    EXPECT_THAT(log, HasSubstr("[CWebDlg::Close::"));
    EXPECT_THAT(log, Not(HasSubstr("is ready")));
    EXPECT_THAT(log, Not(HasSubstr("LaunchGame")));
    EXPECT_FALSE(fs::exists(InstallFolder() + "/client/vk"));
}

TEST_F(LauncherFixture, RefusedLoginShowsItsBoxAndTheGameDoesNotStart) {
    WriteEntryPage("false|x");
    StartServer(VELKAR_E2E_ARCHIVE);
    // A copy under another name logs, and captions its boxes, under that name.
    const std::string program = LauncherFolder() + "/Launcher2";
    fs::copy_file(LauncherPath(), program);
    auto launcher = StartLauncher({}, program);
    const auto title = AnswerDialog(launcher->Pid(), "Return", kLauncherTimeout);
    ASSERT_TRUE(title) << Diagnostics();
    EXPECT_EQ(*title, "Launcher2");
    // The installation becomes current all the same; the ready mark alone starts nothing.
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(InstallFolder() + "/client/game_client_version.txt"); },
                          kLauncherTimeout))
        << Diagnostics();
    EXPECT_TRUE(PressCloseButton(launcher->Pid(), kDialogTimeout));
    EXPECT_EQ(launcher->Wait(kLauncherTimeout), 0) << Diagnostics();
    EXPECT_FALSE(GameArguments());
    const std::string log = Log("Launcher2");
    // Still open when the player closed it: a game start would have ended it.
    EXPECT_THAT(log, HasSubstr("[CWebDlg::Close::"));
    EXPECT_THAT(log, Not(HasSubstr("[CWebDlg::Cancel::")));
    EXPECT_THAT(log, Not(HasSubstr("LaunchGame")));
}

TEST_F(LauncherFixture, UnsignedGameIsNotStartedAndTheLauncherStays) {
    WriteEntryPage("true|e2e-token");
    StartServer(VELKAR_E2E_UNSIGNED_ARCHIVE);
    auto launcher = StartLauncher();
    ASSERT_TRUE(WaitUntil([&] { return Contains(m_server->ReportMessages(), "game start failed"); },
                          kLauncherTimeout))
        << Diagnostics();
    EXPECT_TRUE(fs::exists(InstallFolder() + "/client/vk/vk.exe"));
    EXPECT_TRUE(PressCloseButton(launcher->Pid(), kDialogTimeout));
    EXPECT_EQ(launcher->Wait(kLauncherTimeout), 0) << Diagnostics();
    EXPECT_FALSE(GameArguments());
    const std::string log = Log();
    EXPECT_THAT(log, HasSubstr("LaunchGame Faild"));
    // Still open when the player closed it: the failed start did not end it.
    EXPECT_THAT(log, HasSubstr("[CWebDlg::Close::"));
    EXPECT_THAT(log, Not(HasSubstr("[CWebDlg::Cancel::")));
}
