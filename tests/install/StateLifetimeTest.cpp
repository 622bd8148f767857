#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "foundation/Constants.h"
#include "install/InstallState.h"
#include "support/TestLauncherContext.h"

// The worker is never awaited: when the launcher ends during a download, its callbacks
// still write the progress text and read the configuration, the constants and the
// folders while the process exits. None of them may be destroyed under it.
TEST(StateLifetime, WorkerStateOutlivesTheExitOfTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // A child that hangs in its exit fails by the alarm instead of hanging the test.
            ::alarm(20);
            g_mapRemoteConfig["ClientDownloadUrl"] = std::string(200, 'u');
            TestLauncherContext::Get().SettleFolders(std::string(200, 'i'));
            std::atomic<bool> running = false;
            std::thread([&running] {
                for (int i = 0;; ++i) {
                    g_szDownloadProgress = std::string(100, 'p') + std::to_string(i);
                    g_szUnzipProgress = g_szDownloadProgress;
                    const auto found = g_mapRemoteConfig.find("ClientDownloadUrl");
                    g_strDownloadValidator = found->second + g_strDitchName + g_strConfigUrl +
                                             TestLauncherContext::Get().GetInstallPath();
                    running = true;
                }
            }).detach();
            while (!running) {
                std::this_thread::yield();
            }
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
