// Runs in which the game must not start: the launcher stays open with its window until
// the player closes it, and its log (written at exit) tells why.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "e2e/LauncherFixture.h"
#include "e2e/PlayerActions.h"

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

}  // namespace

TEST_F(LauncherFixture, FailedConfigurationFetchNeverStartsTheGame) {
    // A launcher server that answers the configuration request with an error.
    httplib::Server server;
    std::atomic<int> fetches{0};
    server.Get("/api/tevra/dizidor/pelisand/client_config_pelisand.php",
               [&](const httplib::Request&, httplib::Response& res) {
                   res.status = 503;
                   ++fetches;
               });
    ASSERT_TRUE(server.bind_to_port("127.0.0.1", VELKAR_E2E_PORT));
    std::thread serving([&] { server.listen_after_bind(); });

    auto launcher = StartLauncher();
    EXPECT_TRUE(WaitUntil([&] { return fetches > 0; }, kLauncherTimeout));
    // Time for the worker to take the answer and report the failure.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_TRUE(launcher->Running()) << Diagnostics();
    EXPECT_TRUE(PressCloseButton(launcher->Pid(), kDialogTimeout));
    EXPECT_EQ(launcher->Wait(kLauncherTimeout), 0);
    server.stop();
    serving.join();

    EXPECT_EQ(fetches, 1);
    EXPECT_FALSE(GameArguments());
    const std::string log = Log();
    EXPECT_THAT(log, HasSubstr("httpStatusCode:503"));
    EXPECT_THAT(log, HasSubstr("Laucher Stop"));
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
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_TRUE(launcher->Running());
    EXPECT_TRUE(PressCloseButton(launcher->Pid(), kDialogTimeout));
    EXPECT_EQ(launcher->Wait(kLauncherTimeout), 0);
    EXPECT_FALSE(GameArguments());
    const std::string log = Log("Launcher2");
    EXPECT_THAT(log, HasSubstr("is ready"));
    EXPECT_THAT(log, Not(HasSubstr("LaunchGame")));
}

TEST_F(LauncherFixture, UnsignedGameIsNotStartedAndTheLauncherStays) {
    WriteEntryPage("true|e2e-token");
    StartServer(VELKAR_E2E_UNSIGNED_ARCHIVE);
    auto launcher = StartLauncher();
    ASSERT_TRUE(WaitUntil([&] { return Contains(m_server->Output(), "error_msg=game start failed"); },
                          kLauncherTimeout))
        << Diagnostics();
    EXPECT_TRUE(fs::exists(InstallFolder() + "/client/vk/vk.exe"));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_TRUE(launcher->Running());
    EXPECT_TRUE(PressCloseButton(launcher->Pid(), kDialogTimeout));
    EXPECT_EQ(launcher->Wait(kLauncherTimeout), 0);
    EXPECT_FALSE(GameArguments());
    EXPECT_THAT(Log(), HasSubstr("LaunchGame Faild"));
}
