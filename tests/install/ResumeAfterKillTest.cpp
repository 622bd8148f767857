// Twenty downloads killed one after another run for long: labelled "slow" alone, so that
// quick runs leave them out.
// ctest: LABELS slow
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <random>
#include <thread>

#include "support/ArchiveServer.h"
#include "testkit/FileBytes.h"
#include "testkit/TempDir.h"

extern char** environ;

namespace {

std::string Sha256(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    return std::string(reinterpret_cast<const char*>(digest), length);
}

pid_t StartDownloadChild(const std::string& installPath, const std::string& url) {
    std::string program = VELKAR_DOWNLOAD_CHILD;
    std::string folder = installPath;
    std::string address = url;
    char* argv[] = {program.data(), folder.data(), address.data(), nullptr};
    // SIGTERM blocked from the first instruction on, so that one arriving before the child
    // set up its handling waits for it instead of ending the process unsaved.
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    sigset_t terminate;
    sigemptyset(&terminate);
    sigaddset(&terminate, SIGTERM);
    ::posix_spawnattr_setsigmask(&attributes, &terminate);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    const int error = ::posix_spawn(&pid, argv[0], nullptr, &attributes, argv, environ);
    ::posix_spawnattr_destroy(&attributes);
    return error == 0 ? pid : -1;
}

int WaitFor(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

}  // namespace

// The launcher may be ended at any moment of a download: by the close button (the state
// is saved) or by a kill (it is not). Whatever the point, the archive on disk stays a
// prefix of the server's, and the run that is left alone ends with the whole of it.
TEST(ResumeAfterKillSlow, TwentyKillsAtRandomPointsEndWithTheServersArchive) {
    constexpr std::size_t kSize = 64 * 1024 * 1024;
    constexpr int kKills = 20;
    TempDir install;
    ArchiveServer server;
    const std::string archive = MakeArchiveBytes(kSize, 7);
    server.SetArchive(archive, "\"k1\"");
    // The children run at most twenty times the longest delay, 8 s, together: at 24 s for
    // the whole archive the kills are done with at most a third of it on disk, however
    // late each child starts.
    std::uniform_int_distribution<int> delayMs(50, 400);
    server.SetBytesPerSecond(kSize / 24);
    const std::string url = server.Start() + "/vk.zip";
    const std::string archivePath = install.Path() + "/vk.zip";

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    for (int kill = 0; kill < kKills; ++kill) {
        const pid_t child = StartDownloadChild(install.Path(), url);
        ASSERT_GT(child, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random)));
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, WNOHANG), 0) << "the download ended before kill " << kill;
        const int signal = kill % 2 == 0 ? SIGTERM : SIGKILL;
        ::kill(child, signal);
        status = WaitFor(child);
        if (signal == SIGTERM) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) << "kill " << kill;
        } else {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "kill " << kill;
        }
        const std::string onDisk = ReadFileBytes(archivePath);
        ASSERT_LT(onDisk.size(), kSize) << "kill " << kill;
        ASSERT_TRUE(archive.compare(0, onDisk.size(), onDisk) == 0)
            << "after kill " << kill << " the " << onDisk.size() << " bytes on disk are not the archive's";
    }
    // The run left alone need not wait for the throttle.
    server.SetBytesPerSecond(0);
    const int status = WaitFor(StartDownloadChild(install.Path(), url));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(Sha256(ReadFileBytes(archivePath)) == Sha256(archive));
}
