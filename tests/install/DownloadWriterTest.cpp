#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <thread>

#include "DownloadFixture.h"
#include "install/download/ArchiveFile.h"
#include "install/download/ArchiveWriter.h"
#include "install/CGameRemoteConfig.h"
#include "install/download/DownloadStop.h"
#include "install/InstallState.h"
#include "settings/ServerHostForTests.h"
#include "support/ArchiveServer.h"
#include "support/DownloadRun.h"
#include "support/LogFile.h"
#include "support/ReportCalls.h"
#include "support/SameBytes.h"
#include "support/SavedResumeOffset.h"
#include "support/TestZip.h"
#include "testkit/FileBytes.h"
#include "testkit/TempDir.h"
#include "testkit/WaitUntil.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kBlock = ArchiveWriter::kBlockSize;

// Files of this process may grow to `bytes` and no further: a write past that fails with
// EFBIG, as one on a full disk fails, instead of raising SIGXFSZ.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGXFSZ, &ignore, &m_oldAction);
        const rlimit limit{bytes, m_old.rlim_max};
        m_bSet = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        ::sigaction(SIGXFSZ, &m_oldAction, nullptr);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool IsSet() const { return m_bSet; }

private:
    rlimit m_old {};
    struct sigaction m_oldAction {};
    bool m_bSet = false;
};

}  // namespace

// Blocks of every size, across the writer's block bounds and past all its blocks in
// flight, land in order at their offsets; what it reports as written is always on disk.
TEST(ArchiveWriterBlocks, LandInOrderAtTheirOffsets) {
    const std::string data = MakeArchiveBytes((ArchiveWriter::kBlocks + 2) * kBlock + 12345, 5);
    const std::string before = "bytes before the offset";
    for (const std::size_t piece : {std::size_t{1000}, std::size_t{65535}, kBlock, kBlock + 1, 3 * kBlock + 7}) {
        TempDir folder;
        const std::string path = folder.Path() + "/vk.zip";
        WriteFileBytes(path, before + "tail that is overwritten");
        ArchiveFile archive;
        ASSERT_TRUE(archive.Open(path));
        archive.SetWritePosition(static_cast<std::int64_t>(before.size()));
        {
            ArchiveWriter writer(archive);
            for (std::size_t at = 0; at < data.size(); at += piece) {
                ASSERT_TRUE(writer.Append(data.data() + at, std::min(piece, data.size() - at))) << piece;
                const std::int64_t written = writer.WrittenEnd();
                ASSERT_LE(written, static_cast<std::int64_t>(fs::file_size(path))) << piece;
            }
            ASSERT_TRUE(writer.Finish()) << piece;
            EXPECT_EQ(writer.WrittenEnd(), static_cast<std::int64_t>(before.size() + data.size())) << piece;
        }
        EXPECT_EQ(archive.WritePosition(), static_cast<std::int64_t>(before.size() + data.size())) << piece;
        EXPECT_TRUE(SameBytes(ReadFileBytes(path), before + data)) << piece;
    }
}

// A write that fails (here: past the file size limit) ends the writing: nothing after it
// reaches the file, and what the writer counts as written is on disk.
TEST(ArchiveWriterBlocks, AfterAFailedWriteNothingMoreIsTaken) {
    const std::string data = MakeArchiveBytes((ArchiveWriter::kBlocks + 4) * kBlock, 6);
    const rlim_t limit = 2 * kBlock + 4321;
    TempDir folder;
    const std::string path = folder.Path() + "/vk.zip";
    ArchiveFile archive;
    ASSERT_TRUE(archive.Open(path));
    {
        const FileSizeLimit fileSizeLimit(limit);
        ASSERT_TRUE(fileSizeLimit.IsSet());
        ArchiveWriter writer(archive);
        bool taken = true;
        for (std::size_t at = 0; taken && at < data.size(); at += 100000) {
            taken = writer.Append(data.data() + at, std::min<std::size_t>(100000, data.size() - at));
        }
        EXPECT_FALSE(taken);
        EXPECT_FALSE(writer.Finish());
        EXPECT_LE(writer.WrittenEnd(), static_cast<std::int64_t>(limit));
    }
    const std::string onDisk = ReadFileBytes(path);
    EXPECT_LE(archive.WritePosition(), static_cast<std::int64_t>(onDisk.size()));
    EXPECT_LE(onDisk.size(), limit);
    EXPECT_TRUE(SameBytes(onDisk, data.substr(0, onDisk.size())));
}

namespace {

class DownloadWriter : public DownloadFixture {
protected:
    // Stored random bytes: the archive is as large as its content, many blocks long.
    DownloadWriter()
        : DownloadFixture({{"vk/", ""}, {"vk/vk.exe", MakeArchiveBytes(6 * kBlock + 777, 8), true},
                           {"readme.txt", "hello"}},
                          "") {}
};

}  // namespace

// A disk that fills up mid-way fails the download as any failed write does, and the
// state saved at the close never counts a byte the disk does not hold; the next run
// resumes from what is there and installs the server's archive.
TEST_F(DownloadWriter, FullDiskMidWayFailsTheDownloadAndTheNextRunResumes) {
    const rlim_t limit = 3 * kBlock + 12345;
    {
        const FileSizeLimit fileSizeLimit(limit);
        ASSERT_TRUE(fileSizeLimit.IsSet());
        EXPECT_EQ(Download(), 0);
        CGameRemoteConfig::GetInstance()->SaveDownloadState();
    }
    const std::string onDisk = ReadFileBytes(Archive());
    ASSERT_GT(onDisk.size(), 0u);
    EXPECT_LE(onDisk.size(), limit);
    EXPECT_TRUE(SameBytes(onDisk, m_zip.substr(0, onDisk.size())));
    const std::int64_t saved = SavedResumeOffset(State());
    EXPECT_GE(saved, 0);
    EXPECT_LE(saved, static_cast<std::int64_t>(onDisk.size()));

    const std::vector<ProgressRequest> reports = TakeReports();
    ASSERT_GE(reports.size(), 2u);
    EXPECT_EQ(std::vector<ProgressRequest>(reports.end() - 2, reports.end()),
              FailureCalls("更新失败,请检查网络"));
    const std::string log = CloseAndReadLog();
    const std::size_t error = log.find("] download is error!\n");
    ASSERT_NE(error, std::string::npos) << log;
    EXPECT_NE(log.find("[res:23, httpStatusCode:200]\n", error), std::string::npos) << log;

    BeginLauncherRun();
    ASSERT_EQ(Download(), 1);
    EXPECT_EQ(m_server.ArchiveRequests().back().range, "bytes=" + std::to_string(onDisk.size()) + "-");
    EXPECT_TRUE(SameBytes(ReadFileBytes(m_client + "/vk/vk.exe"), MakeArchiveBytes(6 * kBlock + 777, 8)));
}

// The close stops a transfer mid-way: the state it saves counts only bytes on disk, and
// the next run resumes from the file's end to the server's archive, byte for byte.
TEST_F(DownloadWriter, StopMidTransferThenResumeEndsByteIdentical) {
    // The whole archive would take 24 s: the stop lands mid-way however late this thread runs.
    m_server.SetBytesPerSecond(static_cast<std::int64_t>(m_zip.size() / 24));
    DownloadRunResult stopped;
    std::thread transfer([this, &stopped] { stopped = TransferArchive(m_server.ArchiveUrl()); });
    const auto onDiskNow = [this] {
        std::error_code error;
        const std::uintmax_t size = fs::file_size(Archive(), error);
        return error ? 0 : size;
    };
    WaitUntil([&] { return onDiskNow() >= kBlock / 2; }, std::chrono::seconds(120));
    ASSERT_TRUE(DownloadStop::GetInstance().StopAndWait(std::chrono::seconds(120)));
    CGameRemoteConfig::GetInstance()->SaveDownloadState();
    transfer.join();
    EXPECT_EQ(stopped.outcome, ArchiveTransfer::TRANSFER_FAILED);

    const std::string onDisk = ReadFileBytes(Archive());
    ASSERT_GE(onDisk.size(), kBlock / 2);
    ASSERT_LT(onDisk.size(), m_zip.size());
    EXPECT_TRUE(SameBytes(onDisk, m_zip.substr(0, onDisk.size())));
    const std::int64_t saved = SavedResumeOffset(State());
    EXPECT_GE(saved, 0);
    EXPECT_LE(saved, static_cast<std::int64_t>(onDisk.size()));

    m_server.SetBytesPerSecond(0);
    BeginLauncherRun();
    const DownloadRunResult resumed = TransferArchive(m_server.ArchiveUrl());
    EXPECT_EQ(resumed.outcome, ArchiveTransfer::ARCHIVE_DOWNLOADED);
    EXPECT_EQ(resumed.status, 206);
    EXPECT_EQ(m_server.ArchiveRequests().back().range, "bytes=" + std::to_string(onDisk.size()) + "-");
    EXPECT_TRUE(SameBytes(ReadFileBytes(Archive()), m_zip));
}
