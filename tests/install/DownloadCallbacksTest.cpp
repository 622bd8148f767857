/*
 * Tests the download callbacks of CGameRemoteConfig without a real transfer. It checks how the
 * progress callback moves the shared counters, the progress text and the window reports, and how
 * the write callback treats missing files, offsets and a requested stop. The counters are globals
 * guarded by g_csDownloadCounters, so each seed and each read takes that lock. The stop test
 * drives the DownloadStop singleton through BeginTransfer, StopAndWait and EndTransfer, then must
 * call Reset because later tests share that instance.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>

#include "install/download/ArchiveFile.h"
#include "install/download/ArchiveTransfer.h"
#include "install/CGameRemoteConfig.h"
#include "install/download/DownloadStop.h"
#include "install/InstallState.h"
#include "support/RecordingWindow.h"
#include "support/ReportCalls.h"
#include "testkit/FileBytes.h"
#include "testkit/TempDir.h"

namespace {

// Seeds the globals before a notice: the resume offset, the total known so far, and no bytes
// counted yet.
void SetCounters(std::int64_t resumeOffset, std::int64_t total) {
    std::lock_guard counters(g_csDownloadCounters);
    g_resumeOffset = resumeOffset;
    g_totalSize = total;
    g_downloadedSize = 0;
}

}  // namespace

TEST(DownloadProgress, CountersPercentAndReportFollowEachNotice) {
    struct Case {
        std::int64_t resumeOffset, loadedTotal, dlTotal, dlNow;
        std::int64_t downloaded, total;
        const char* text;
        int percent;
    };
    // Each case holds the seeded counters, one notice's dlTotal and dlNow, then the expected
    // counters, text and percent. In the first case downloaded = 50 + 25 = 75 and total = 50 + 150
    // = 200, so 75 of 200 shows 37%.
    const std::vector<Case> cases = {
        {50, 200, 150, 25, 75, 200, "37%", 37},
        {1000, 5000, 4000, 0, 1000, 5000, "20%", 20},
        {0, 0, 0, 0, 0, 0, "0%", 0},
        {0, 0, 100, 150, 150, 100, "100%", 100},
        {3'000'000'000, 5'000'000'000, 2'000'000'000, 1'000'000'000, 4'000'000'000, 5'000'000'000, "80%", 80},
        // Unknown size: the total known so far stays.
        {5000, 9000, 0, 10, 5010, 9000, "0%", 0},
        // Far more bytes than announced stays at 100, never wraps.
        {0, 0, 1, 50'000'000'000, 50'000'000'000, 1, "100%", 100},
    };
    RecordingWindow window;
    std::size_t performed = 0;
    for (const Case& c : cases) {
        SetCounters(c.resumeOffset, c.loadedTotal);
        // The last two arguments are fixed upload figures; a return of 0 lets the transfer go on.
        EXPECT_EQ(CGameRemoteConfig::OnDownloadProgress(nullptr, c.dlTotal, c.dlNow, 7, 3), 0);
        {
            std::lock_guard counters(g_csDownloadCounters);
            EXPECT_EQ(g_downloadedSize, c.downloaded) << c.text;
            EXPECT_EQ(g_totalSize, c.total) << c.text;
        }
        EXPECT_EQ(g_szDownloadProgress, c.text);
        const std::vector<ProgressRequest> requests = window.Performed();
        // Each notice adds exactly two window requests, the progress update and then the
        // show-texts request, so the index of the first new one advances by two per case.
        ASSERT_EQ(requests.size(), performed + 2);
        EXPECT_EQ(requests[performed], ProgressRequest(UpdateProgressRequest{"", c.text, c.percent, 1}));
        EXPECT_EQ(requests[performed + 1], ProgressRequest(kShowProgressTexts));
        performed = requests.size();
    }
}

TEST(DownloadWrite, WithoutFileTheBlockIsRefused) {
    char block[16] = {};
    // A return of 0 instead of the block's size reports nothing written, both without user data
    // and with data that has no file.
    EXPECT_EQ(CGameRemoteConfig::OnWriteFileData(block, 1, sizeof block, nullptr), 0u);
    DownloadFileData noFile;
    EXPECT_EQ(CGameRemoteConfig::OnWriteFileData(block, 1, sizeof block, &noFile), 0u);
}

TEST(DownloadWrite, BlocksGoToTheirOffsetsWithoutBuffering) {
    TempDir folder;
    const std::string path = folder.Path() + "/vk.zip";
    WriteFileBytes(path, "0123456789");
    ArchiveFile archive;
    ASSERT_TRUE(archive.Open(path));
    EXPECT_EQ(archive.Size(), 10);
    // Writing starts at offset 4 of a 10-byte file, so the first block replaces bytes 4 to 6 and
    // the second runs past the old end, growing the file to 13 bytes.
    archive.SetWritePosition(4);
    DownloadFileData data;
    data.m_pFile = &archive;
    std::string block = "abc";
    EXPECT_EQ(CGameRemoteConfig::OnWriteFileData(block.data(), 1, block.size(), &data), block.size());
    // On disk at once, before any close.
    EXPECT_EQ(ReadFileBytes(path), "0123abc789");
    block = "defghi";
    EXPECT_EQ(CGameRemoteConfig::OnWriteFileData(block.data(), 1, block.size(), &data), block.size());
    EXPECT_EQ(ReadFileBytes(path), "0123abcdefghi");
    EXPECT_EQ(archive.WritePosition(), 13);
}

TEST(DownloadWrite, StopAfterTheCloseRefusesBlocksAndEndsTheTransfer) {
    TempDir folder;
    ArchiveFile archive;
    ASSERT_TRUE(archive.Open(folder.Path() + "/vk.zip"));
    DownloadFileData data;
    data.m_pFile = &archive;
    // Registers a transfer so that StopAndWait has one to wait for.
    ASSERT_TRUE(DownloadStop::GetInstance().BeginTransfer());
    std::thread transfer([] {
        // What a transfer sees once the close asked for the stop, then its end.
        while (CGameRemoteConfig::OnDownloadProgress(nullptr, 0, 0, 0, 0) == 0) {
            std::this_thread::yield();
        }
        DownloadStop::GetInstance().EndTransfer();
    });
    EXPECT_TRUE(DownloadStop::GetInstance().StopAndWait(std::chrono::seconds(60)));
    transfer.join();
    char block[16] = {};
    // After the stop, writes are refused and leave the file empty, and no new transfer can begin
    // until Reset.
    EXPECT_EQ(CGameRemoteConfig::OnWriteFileData(block, 1, sizeof block, &data), 0u);
    EXPECT_EQ(archive.Size(), 0);
    EXPECT_FALSE(DownloadStop::GetInstance().BeginTransfer());
    DownloadStop::GetInstance().Reset();
}
