#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/GameStart.h"
#include "foundation/Logger.h"
#include "install/InstallState.h"
#include "platform/FileDescriptor.h"
#include "platform/ProgramPath.h"
#include "platform/SignatureCheck.h"
#include "support/FakeGame.h"
#include "support/LogFile.h"
#include "support/SigningKey.h"
#include "testkit/TempDir.h"

namespace {

// The whole start at once, as the window does it between its events.
int StartGame(const std::string& clientPath, const std::vector<std::string>& launcherWords,
              const std::string& payload, const std::string& publisherKeyPem) {
    GameStart start(clientPath, launcherWords, payload, publisherKeyPem);
    while (!start.Step()) {
    }
    return start.ProcessId();
}

// A failed start's ERROR line, with the reason the launcher gave.
bool LoggedReason(const std::string& log, const std::string& reason) {
    return log.find("][" + reason + "]\n") != std::string::npos;
}

void ReplaceWithPipe(const std::string& path) {
    std::filesystem::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
}

void ReplaceWithLinkToZeros(const std::string& path) {
    std::filesystem::remove(path);
    std::filesystem::create_symlink("/dev/zero", path);
}

void ReplaceWithFolder(const std::string& path) {
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
}

class GameStartTest : public ::testing::Test {
protected:
    void SetUp() override { g_mapRemoteConfig["CustomParameters"] = "zone=3 fast"; }

    TempDir install;
    // The start is told its client folder; the launcher context has none in these tests.
    const std::string clientPath = install.Path() + "/client";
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
    FakeGame game(clientPath);
    key.SignFile(game.ExePath());
    const int pid =
        StartGame(clientPath, {"/opt/Velkar", "--extra word"}, "tok en\"'$(x)", key.PublicKeyPem());
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(game.WaitForStart());
    EXPECT_EQ(game.Arguments(), (std::vector<std::string>{"--extra word", "--parameters=tok en\"'$(x)",
                                                          "--plat_extra=zone=3 fast"}));
    EXPECT_EQ(game.WorkingFolder(),
              std::filesystem::canonical(clientPath + "/vk").string());

    const std::string log = CloseAndReadLog();
    EXPECT_NE(log.find("] " + clientPath + "/vk/vk.exe\n"), std::string::npos);
    EXPECT_NE(log.find("] " + clientPath + "/vk\n"), std::string::npos);
    EXPECT_NE(log.find("] LaunchGame\n"), std::string::npos);
    EXPECT_NE(log.find("] LaunchGame Succ\n"), std::string::npos);
    EXPECT_EQ(log.find("tok en"), std::string::npos) << "the payload is never logged";
}

TEST_F(GameStartTest, UnverifiedGamesNeverStartAndTheLogSaysWhy) {
    struct Case {
        const char* name;
        void (*prepare)(const FakeGame&, const SigningKey&);
        bool useKey;
        std::string reason;  // {}: the game's path
    };
    const std::vector<Case> cases = {
        {"missing signature", [](const FakeGame&, const SigningKey&) {}, true,
         "signature unreadable: {}.sig: No such file or directory"},
        {"tampered after signing",
         [](const FakeGame& game, const SigningKey& key) {
             key.SignFile(game.ExePath());
             std::ofstream(game.ExePath(), std::ios::app) << "echo tampered\n";
         },
         true, "signature does not match: {}"},
        {"signed by another key",
         [](const FakeGame& game, const SigningKey&) { SigningKey().SignFile(game.ExePath()); }, true,
         "signature does not match: {}"},
        {"no publisher key configured",
         [](const FakeGame& game, const SigningKey& key) { key.SignFile(game.ExePath()); }, false,
         "no publisher key"},
        {"executable missing",
         [](const FakeGame& game, const SigningKey& key) {
             key.SignFile(game.ExePath());
             std::filesystem::remove(game.ExePath());
         },
         true, "file unreadable: {}: No such file or directory"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(clientPath);
        FakeGame game(clientPath);
        c.prepare(game, key);
        Logger::GetInstance()->Reopen();
        EXPECT_EQ(StartGame(clientPath, {"/opt/Velkar"}, "p", c.useKey ? key.PublicKeyPem() : ""), -1)
            << c.name;
        EXPECT_FALSE(std::filesystem::exists(clientPath + "/vk/cwd")) << c.name;
        const std::string log = CloseAndReadLog();
        EXPECT_TRUE(LoggedReason(log, fmt::format(fmt::runtime(c.reason), game.ExePath())))
            << c.name << "\n" << log;
        EXPECT_NE(log.find("] LaunchGame Faild\n"), std::string::npos) << c.name;
        EXPECT_EQ(log.find("LaunchGame Succ"), std::string::npos) << c.name;
    }
}

// Files that are no regular files, or a signature longer than any key makes, once held
// the window for ever or took all memory; each now fails the start with its reason.
TEST_F(GameStartTest, SpecialFilesFailTheStartWithTheirReason) {
    struct Case {
        const char* name;
        bool signature;  // which of the two files is made special
        void (*make)(const std::string& path);
        const char* reason;  // {}: the special file's path
    };
    const std::vector<Case> cases = {
        {"game a pipe", false, ReplaceWithPipe, "file not a regular file: {}"},
        {"signature a pipe", true, ReplaceWithPipe, "signature not a regular file: {}"},
        {"game a link to /dev/zero", false, ReplaceWithLinkToZeros, "file not a regular file: {}"},
        {"signature a link to /dev/zero", true, ReplaceWithLinkToZeros, "signature not a regular file: {}"},
        {"game a folder", false, ReplaceWithFolder, "file not a regular file: {}"},
        {"signature one byte too long", true,
         [](const std::string& path) { std::filesystem::resize_file(path, platform::kMaxSignatureSize + 1); },
         "signature does not match: {} is longer than 4096 bytes"},
        {"signature of 2 GiB", true,
         [](const std::string& path) { std::filesystem::resize_file(path, std::uintmax_t{2} << 30); },
         "signature does not match: {} is longer than 4096 bytes"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(clientPath);
        FakeGame game(clientPath);
        key.SignFile(game.ExePath());
        const std::string special = c.signature ? platform::SignaturePathFor(game.ExePath()) : game.ExePath();
        c.make(special);
        Logger::GetInstance()->Reopen();
        EXPECT_EQ(StartGame(clientPath, {"/opt/Velkar"}, "p", key.PublicKeyPem()), -1) << c.name;
        EXPECT_FALSE(std::filesystem::exists(clientPath + "/vk/cwd")) << c.name;
        const std::string log = CloseAndReadLog();
        EXPECT_TRUE(LoggedReason(log, fmt::format(fmt::runtime(c.reason), special))) << c.name << "\n" << log;
        EXPECT_NE(log.find("] LaunchGame Faild\n"), std::string::npos) << c.name;
    }
}

TEST_F(GameStartTest, ALargeGameIsCheckedOnePieceAStepAndThenStarts) {
    FakeGame game(clientPath);
    // Bytes after its end leave an ELF program runnable.
    std::filesystem::resize_file(game.ExePath(),
                                 std::filesystem::file_size(game.ExePath()) + 8 * platform::kCheckPieceSize);
    key.SignFile(game.ExePath());
    GameStart start(clientPath, {"/opt/Velkar"}, "p", key.PublicKeyPem());
    int steps = 1;
    for (; !start.Step(); ++steps) {
        ASSERT_EQ(start.ProcessId(), -1) << "started before the check ended";
    }
    EXPECT_GT(steps, 8);
    ASSERT_GT(start.ProcessId(), 0);
    EXPECT_TRUE(game.WaitForStart());
    EXPECT_TRUE(start.Step()) << "a finished start stays finished";
}

TEST_F(GameStartTest, SignedButUnrunnableGameFails) {
    FakeGame game(clientPath);
    std::ofstream(game.ExePath(), std::ios::trunc) << "no program\n";
    key.SignFile(game.ExePath());
    EXPECT_EQ(StartGame(clientPath, {"/opt/Velkar"}, "p", key.PublicKeyPem()), -1);
    EXPECT_TRUE(LoggedReason(CloseAndReadLog(), "start error:8: " + game.ExePath() + ": Exec format error"));
}

// Archives from hosts that record no Unix mode leave the game readable only.
TEST_F(GameStartTest, AGameWithoutExecutePermissionIsMadeExecutableForItsOwnerAndStarts) {
    namespace fs = std::filesystem;
    FakeGame game(clientPath);
    fs::permissions(game.ExePath(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                        fs::perms::others_read);
    key.SignFile(game.ExePath());
    ASSERT_GT(StartGame(clientPath, {"/opt/Velkar"}, "p", key.PublicKeyPem()), 0);
    EXPECT_TRUE(game.WaitForStart());
    EXPECT_EQ(fs::status(game.ExePath()).permissions(),
              fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
}

TEST_F(GameStartTest, TheGameGetsOnlyStandardInputOutputAndError) {
    // Descriptors of the launcher, some opened without close-on-exec as a library might.
    LogInfo("log open", "F::G");
    const platform::FileDescriptor plain(::open("/dev/null", O_RDONLY));
    int sockets[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
    const platform::FileDescriptor socketA(sockets[0]);
    const platform::FileDescriptor socketB(sockets[1]);
    FakeGame game(clientPath);
    key.SignFile(game.ExePath());
    ASSERT_GT(StartGame(clientPath, {"/opt/Velkar"}, "p", key.PublicKeyPem()), 0);
    ASSERT_TRUE(game.WaitForStart());
    EXPECT_EQ(game.Descriptors(), (std::vector<int>{0, 1, 2}));
}
