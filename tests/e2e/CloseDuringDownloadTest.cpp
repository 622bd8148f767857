// Closing the launcher at any moment of a full-speed download leaves an archive that is
// a prefix of the server's, and a resume state that never claims more than the file
// holds; the next run resumes from there and installs. Fifty closes run for long:
// labelled "slow" alone, so that quick runs leave them out.
// ctest: LABELS slow RESOURCE_LOCK x_input TIMEOUT 900
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <random>
#include <thread>
#include <vector>

#include "e2e/LauncherFixture.h"
#include "e2e/PlayerActions.h"
#include "support/SavedResumeOffset.h"
#include "testkit/MappedFile.h"

namespace fs = std::filesystem;

namespace {

constexpr int kCloses = 50;
constexpr std::uintmax_t kPaddingBytes = 1024u * 1024 * 1024;
// The server sends in bursts at full loopback speed, a tenth of this rate at a time: the
// worker writes at full speed when the close comes, and a run's share of the archive stays
// small enough that most of the fifty closes land before the archive is whole, however
// fast the machine answers the click.
constexpr long long kBytesPerSecond = 128ll * 1024 * 1024;

// Success when the file at `path` holds the start of `whole`; else where the two first
// differ. Read in blocks: a fresh mapping of a gigabyte on every run costs more.
::testing::AssertionResult HoldsPrefix(const std::string& path, std::string_view whole, std::size_t* size) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *size = 0;
        return ::testing::AssertionSuccess();
    }
    std::vector<char> block(16 * 1024 * 1024);
    std::size_t at = 0;
    for (ssize_t got; (got = ::read(fd, block.data(), block.size())) > 0; at += static_cast<std::size_t>(got)) {
        const std::string_view part(block.data(), static_cast<std::size_t>(got));
        if (at + part.size() > whole.size()) {
            ::close(fd);
            return ::testing::AssertionFailure() << "more bytes than the archive's " << whole.size();
        }
        const auto differ = std::mismatch(part.begin(), part.end(), whole.begin() + static_cast<std::ptrdiff_t>(at));
        if (differ.first != part.end()) {
            ::close(fd);
            return ::testing::AssertionFailure() << "byte " << at + (differ.first - part.begin())
                                                 << " on disk differs from the archive's";
        }
    }
    ::close(fd);
    *size = at;
    return ::testing::AssertionSuccess();
}

}  // namespace

class CloseDuringDownloadSlow : public LauncherFixture {
protected:
    std::string Archive() const { return InstallFolder() + "/vk.zip"; }
    std::string VersionFile() const { return InstallFolder() + "/client/game_client_version.txt"; }

    std::uintmax_t ArchiveSize() const {
        std::error_code ec;
        const auto size = fs::file_size(Archive(), ec);
        return ec ? 0 : size;
    }
};

TEST_F(CloseDuringDownloadSlow, FiftyClosesMidTransferNeverCorruptTheArchive) {
    StartServer(VELKAR_E2E_HUGE_ARCHIVE, kBytesPerSecond);
    // Mapped, for comparing gigabytes without copying them.
    const auto servedFile = MappedFile::Open(VELKAR_E2E_HUGE_ARCHIVE);
    ASSERT_TRUE(servedFile);
    const std::string_view served = servedFile->Bytes();
    ASSERT_GT(served.size(), kPaddingBytes);
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> momentMs(0, 150);

    // A close may also land before the first byte or after the last (the run then
    // installs): those are made on top, up to a bound.
    int closesMidTransfer = 0;
    for (int run = 0; closesMidTransfer < kCloses; ++run) {
        ASSERT_LT(run, 3 * kCloses) << "only " << closesMidTransfer << " closes landed mid-transfer";
        SCOPED_TRACE(testing::Message() << "run " << run);
        const std::uintmax_t before = ArchiveSize();
        const std::size_t requestsBefore = m_server->ArchiveRanges().size();
        auto launcher = StartLauncher();
        // The window shows before the update worker starts.
        const auto window = FindMainWindow(launcher->Pid(), kLauncherTimeout);
        if (!window) {
            // A demo game of another scenario on this machine makes the launcher refuse to
            // start ("游戏已启动"): that start is answered and made again.
            ASSERT_TRUE(AnswerDialog(launcher->Pid(), "Return", kDialogTimeout)) << Diagnostics();
            ASSERT_EQ(launcher->Wait(kLauncherTimeout), 0);
            continue;
        }
        // This run's transfer is under way: bytes arrive, or the archive was already whole.
        ASSERT_TRUE(WaitUntil([&] { return ArchiveSize() > before || fs::exists(VersionFile()); },
                              kLauncherTimeout))
            << Diagnostics();
        std::this_thread::sleep_for(std::chrono::milliseconds(momentMs(random)));
        PressCloseButtonOf(*window);
        ASSERT_EQ(launcher->Wait(kLauncherTimeout), 0) << Diagnostics();

        if (before < served.size()) {
            const std::vector<std::string> ranges = m_server->ArchiveRanges();
            ASSERT_GT(ranges.size(), requestsBefore);
            // Resumed exactly where the previous run's bytes end, or from the start.
            EXPECT_EQ(ranges[requestsBefore], before ? "bytes=" + std::to_string(before) + "-" : "")
                << Diagnostics();
        }
        if (fs::exists(VersionFile())) {
            // The run finished the archive and installed it before the close: the next
            // run downloads it again from nothing.
            EXPECT_TRUE(fs::exists(InstallFolder() + "/client/vk/data.pak"));
            EXPECT_FALSE(fs::exists(Archive()));
            fs::remove_all(InstallFolder() + "/client");
            fs::remove(Archive());
            continue;
        }
        std::size_t onDisk = 0;
        ASSERT_TRUE(HoldsPrefix(Archive(), served, &onDisk));
        EXPECT_LE(SavedResumeOffset(InstallFolder() + "/tempdownload.dat"), static_cast<std::int64_t>(onDisk));
        closesMidTransfer += onDisk > before && onDisk < served.size();
    }

    // The run left alone installs from what the closes left behind.
    const std::uintmax_t kept = ArchiveSize();
    auto last = StartLauncher();
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(VersionFile()); }, kLauncherTimeout)) << Diagnostics();
    ASSERT_TRUE(PressCloseButton(last->Pid(), kDialogTimeout));
    ASSERT_EQ(last->Wait(kLauncherTimeout), 0) << Diagnostics();
    EXPECT_FALSE(fs::exists(Archive()));
    EXPECT_EQ(fs::file_size(InstallFolder() + "/client/vk/data.pak"), kPaddingBytes);
    if (kept > 0 && kept < served.size()) {
        EXPECT_EQ(m_server->ArchiveRanges().back(), "bytes=" + std::to_string(kept) + "-");
    }
}
