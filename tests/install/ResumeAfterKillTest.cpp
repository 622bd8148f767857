// Twenty downloads killed one after another run for long: labelled "slow" alone, so that
// quick runs leave them out.
// ctest: LABELS slow
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <signal.h>

#include <chrono>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/ArchiveServer.h"
#include "testkit/ChildRun.h"
#include "testkit/FileBytes.h"
#include "testkit/TempDir.h"

namespace {

std::string Sha256(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    return std::string(reinterpret_cast<const char*>(digest), length);
}

// SIGTERM blocked from the first instruction on, so that one arriving before the child set
// up its handling waits for it instead of ending the process unsaved.
std::unique_ptr<ChildRun> StartDownloadChild(const std::string& installPath, const std::string& url) {
    ChildOptions options;
    options.blockedSignals = {SIGTERM};
    return std::make_unique<ChildRun>(std::vector<std::string>{VELKAR_DOWNLOAD_CHILD, installPath, url}, options);
}

// Far beyond one download of the archive, even on a loaded machine.
constexpr std::chrono::minutes kChildLimit(5);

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
        const auto child = StartDownloadChild(install.Path(), url);
        ASSERT_GT(child->Pid(), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random)));
        ASSERT_TRUE(child->Running()) << "the download ended before kill " << kill;
        const int signal = kill % 2 == 0 ? SIGTERM : SIGKILL;
        child->Kill(signal);
        const std::optional<int> status = child->Wait(kChildLimit);
        ASSERT_TRUE(status) << "kill " << kill << " did not end the download";
        if (signal == SIGTERM) {
            EXPECT_TRUE(child->Signal() == 0 && *status == 128 + SIGTERM) << "kill " << kill;
        } else {
            EXPECT_EQ(child->Signal(), SIGKILL) << "kill " << kill;
        }
        const std::string onDisk = ReadFileBytes(archivePath);
        ASSERT_LT(onDisk.size(), kSize) << "kill " << kill;
        ASSERT_TRUE(archive.compare(0, onDisk.size(), onDisk) == 0)
            << "after kill " << kill << " the " << onDisk.size() << " bytes on disk are not the archive's";
    }
    // The run left alone need not wait for the throttle.
    server.SetBytesPerSecond(0);
    ASSERT_EQ(StartDownloadChild(install.Path(), url)->Wait(kChildLimit), 0);
    EXPECT_TRUE(Sha256(ReadFileBytes(archivePath)) == Sha256(archive));
}
