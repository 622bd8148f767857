#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/CWebApp.h"
#include "app/GameStart.h"
#include "foundation/Logger.h"
#include "install/InstallState.h"
#include "platform/FileDescriptor.h"
#include "platform/ProgramPath.h"
#include "support/FakeGame.h"
#include "support/LogFile.h"
#include "support/SigningKey.h"
#include "support/TempDir.h"

namespace {

class GameStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        theApp.SettleFolders(install.Path());
        g_mapRemoteConfig["CustomParameters"] = "zone=3 fast";
    }

    TempDir install;
    SigningKey key;
};

}  // namespace

TEST(GameArguments, EachTextIsOneArgument) {
    using Words = std::vector<std::string>;
    EXPECT_EQ(BuildGameArguments({"\"/opt/Velkar\""}, "tok", "x=1"),
              (Words{"\"/opt/Velkar\"", "--parameters=tok", "--plat_extra=x=1"}));
    EXPECT_EQ(BuildGameArguments({"/opt/Velkar", "-a"}, "a b; rm -rf / --x=y", ""),
              (Words{"/opt/Velkar", "-a", "--parameters=a b; rm -rf / --x=y", "--plat_extra="}));
    EXPECT_EQ(BuildGameArguments({}, "", ""),
              (Words{platform::GetProgramPath(), "--parameters=", "--plat_extra="}));
}

TEST_F(GameStartTest, SignedGameStartsInItsFolderWithItsArguments) {
    FakeGame game(theApp.GetClientPath());
    key.SignFile(game.ExePath());
    const int pid = StartGame({"/opt/Velkar", "--extra word"}, "tok en\"'$(x)", key.PublicKeyPem());
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(game.WaitForStart());
    EXPECT_EQ(game.Arguments(), (std::vector<std::string>{"--extra word", "--parameters=tok en\"'$(x)",
                                                          "--plat_extra=zone=3 fast"}));
    EXPECT_EQ(game.WorkingFolder(),
              std::filesystem::canonical(theApp.GetClientPath() + "/vk").string());

    const std::string log = CloseAndReadLog();
    EXPECT_NE(log.find("] " + theApp.GetClientPath() + "/vk/vk.exe\n"), std::string::npos);
    EXPECT_NE(log.find("] " + theApp.GetClientPath() + "/vk\n"), std::string::npos);
    EXPECT_NE(log.find("] LaunchGame\n"), std::string::npos);
    EXPECT_NE(log.find("] LaunchGame Succ\n"), std::string::npos);
    EXPECT_EQ(log.find("tok en"), std::string::npos) << "the payload is never logged";
}

TEST_F(GameStartTest, UnverifiedGamesNeverStart) {
    struct Case {
        const char* name;
        void (*prepare)(const FakeGame&, const SigningKey&);
        bool useKey;
    };
    const std::vector<Case> cases = {
        {"missing signature", [](const FakeGame&, const SigningKey&) {}, true},
        {"tampered after signing",
         [](const FakeGame& game, const SigningKey& key) {
             key.SignFile(game.ExePath());
             std::ofstream(game.ExePath(), std::ios::app) << "echo tampered\n";
         },
         true},
        {"signed by another key",
         [](const FakeGame& game, const SigningKey&) { SigningKey().SignFile(game.ExePath()); }, true},
        {"no publisher key configured",
         [](const FakeGame& game, const SigningKey& key) { key.SignFile(game.ExePath()); }, false},
        {"executable missing",
         [](const FakeGame& game, const SigningKey& key) {
             key.SignFile(game.ExePath());
             std::filesystem::remove(game.ExePath());
         },
         true},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(theApp.GetClientPath());
        FakeGame game(theApp.GetClientPath());
        c.prepare(game, key);
        EXPECT_EQ(StartGame({"/opt/Velkar"}, "p", c.useKey ? key.PublicKeyPem() : ""), -1) << c.name;
        EXPECT_FALSE(std::filesystem::exists(theApp.GetClientPath() + "/vk/cwd")) << c.name;
    }
    const std::string log = CloseAndReadLog();
    EXPECT_NE(log.find("] LaunchGame Faild\n"), std::string::npos);
    EXPECT_EQ(log.find("LaunchGame Succ"), std::string::npos);
}

TEST_F(GameStartTest, SignedButUnrunnableGameFails) {
    FakeGame game(theApp.GetClientPath());
    std::filesystem::permissions(game.ExePath(), std::filesystem::perms::owner_read);
    key.SignFile(game.ExePath());
    EXPECT_EQ(StartGame({"/opt/Velkar"}, "p", key.PublicKeyPem()), -1);
}

TEST_F(GameStartTest, TheGameGetsOnlyStandardInputOutputAndError) {
    // Descriptors of the launcher, some opened without close-on-exec as a library might.
    LogInfo("log open", "F::G");
    const platform::FileDescriptor plain(::open("/dev/null", O_RDONLY));
    int sockets[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
    const platform::FileDescriptor socketA(sockets[0]);
    const platform::FileDescriptor socketB(sockets[1]);
    FakeGame game(theApp.GetClientPath());
    key.SignFile(game.ExePath());
    ASSERT_GT(StartGame({"/opt/Velkar"}, "p", key.PublicKeyPem()), 0);
    ASSERT_TRUE(game.WaitForStart());
    EXPECT_EQ(game.Descriptors(), (std::vector<int>{0, 1, 2}));
}
