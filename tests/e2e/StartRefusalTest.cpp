// Starts that end before the main window: a second launcher, and a launcher folder
// where the install folder cannot be created.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "e2e/PlayerActions.h"
#include "e2e/LauncherFixture.h"
#include "support/ChildProcess.h"

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

TEST_F(LauncherFixture, SecondLauncherIsRefusedWhileTheFirstRuns) {
    StartServer(VELKAR_E2E_ARCHIVE);
    auto first = StartLauncher();
    ASSERT_TRUE(MainWindowShows(first->Pid(), kLauncherTimeout)) << Diagnostics();

    auto second = StartLauncher();
    const auto title = AnswerDialog(second->Pid(), "Return", kDialogTimeout);
    ASSERT_TRUE(title) << Diagnostics();
    EXPECT_EQ(*title, "Velkar");
    EXPECT_EQ(second->Wait(kLauncherTimeout), 0) << Diagnostics();
    EXPECT_FALSE(MainWindowShows(second->Pid(), std::chrono::seconds(0)));
    EXPECT_TRUE(first->Running());
    ASSERT_TRUE(PressCloseButton(first->Pid(), kDialogTimeout));
    EXPECT_EQ(first->Wait(kLauncherTimeout), 0) << Diagnostics();
}

TEST_F(LauncherFixture, LauncherFolderWhereNothingCanBeCreatedShowsTheFolderBoxAndEnds) {
    StartServer(VELKAR_E2E_ARCHIVE);
    ::chmod(LauncherFolder().c_str(), 0555);
    std::function<void()> dropPrivileges;
    if (::geteuid() == 0) {
        // Root writes anywhere: the launcher runs as an unprivileged user owning the
        // scenario's account, and reaches the display through a copy of the cookie.
        if (const char* cookie = std::getenv("XAUTHORITY")) {
            fs::copy_file(cookie, AccountFolder() + "/Xauthority");
            SetEnvironment("XAUTHORITY", AccountFolder() + "/Xauthority");
        }
        GiveToUnprivileged(AccountFolder());
        ::chmod(m_root.Path().c_str(), 0755);
        const uid_t uid = NobodyUid();
        const gid_t gid = NobodyGid();
        dropPrivileges = [uid, gid] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) {
                ::_exit(126);
            }
        };
    }

    auto launcher = StartLauncher({}, "", dropPrivileges);
    const auto title = AnswerDialog(launcher->Pid(), "Return", kDialogTimeout);
    ::chmod(LauncherFolder().c_str(), 0755);
    ASSERT_TRUE(title) << Diagnostics();
    EXPECT_EQ(*title, "Velkar");
    EXPECT_EQ(launcher->Wait(kLauncherTimeout), 255) << Diagnostics();
    EXPECT_FALSE(fs::exists(InstallFolder()));
    // The start report went out before the folders, the failure after them.
    ASSERT_TRUE(WaitUntil([&] { return m_server->ReportMessages().size() >= 2; }, kDialogTimeout))
        << Diagnostics();
    EXPECT_THAT(m_server->ReportMessages(),
                ElementsAre("launcher start", "创建数据目录失败,错误id:5"));
    EXPECT_THAT(Log(), Not(HasSubstr("Laucher Start")));
}
