// Failures of the machine rather than of the archive (a full disk, a read-only client
// folder) keep the downloaded archive for the next run and log their cause; an archive
// at fault is fetched again. Against a real loopback server and real file systems: a
// tmpfs mounted with a size limit, or read-only.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "ArchiveExtractionFixture.h"
#include "DownloadFixture.h"
#include "foundation/Logger.h"
#include "install/CGameRemoteConfig.h"
#include "install/resume/ResumeState.h"
#include "support/DownloadRun.h"
#include "support/LogFile.h"
#include "support/ScratchMount.h"
#include "support/TestZip.h"

namespace fs = std::filesystem;

namespace {

// Compressible: the archive takes a fraction of what its files take once extracted.
const std::string kBigData = SampleData(6u << 20, 40);

class LocalFailure : public DownloadFixture {
protected:
    LocalFailure()
        : DownloadFixture({{"vk/", ""}, {"vk/vk.exe", "game"}, {"vk/big.pak", kBigData}}, "?v={version}") {}

    // What a close of the main window and the next start do with the resume state.
    void NextStart() {
        CGameRemoteConfig::GetInstance()->SaveDownloadState();
        BeginLauncherRun();
    }
};

// A tmpfs on the client folder, so that the failing run's file system holds the files
// the archive becomes.
struct MachineCase {
    std::string what;
    std::string options;     // for the failing run
    std::string mended;      // remounted with these for the next run
    std::string failedPath;  // beneath the client folder
    std::string error;       // the system's text
};

TEST_F(LocalFailure, MachineFaultKeepsTheArchiveAndTheNextStartInstallsItWithoutADownload) {
    const std::vector<MachineCase> cases = {
        {"disk full", "size=1m", "size=64m", "/vk/big.pak", "No space left on device"},
        {"read-only client folder", "ro", "rw", "/vk", "Read-only file system"},
    };
    for (const MachineCase& test : cases) {
        SCOPED_TRACE(test.what);
        fs::remove(Archive());
        ScratchMount mount(m_client, test.options);
        SKIP_UNLESS_MOUNTED(mount);
        Logger::GetInstance()->Reopen();
        BeginLauncherRun();
        const std::size_t requestsBefore = m_server.ArchiveRequests().size();
        EXPECT_EQ(Download(), 0);
        EXPECT_EQ(ReadFileBytes(Archive()), m_zip);
        const std::string failedEntry = test.failedPath == "/vk" ? "vk/vk.exe" : "vk/big.pak";
        const std::vector<std::string> errors = ErrorLines(CloseAndReadLog());
        EXPECT_NE(std::find(errors.begin(), errors.end(),
                            failedEntry + ": " + m_client + test.failedPath + ": " + test.error),
                  errors.end())
            << ::testing::PrintToString(errors);

        ASSERT_TRUE(mount.Remount(test.mended));
        NextStart();
        ASSERT_EQ(Download(), 1);
        EXPECT_EQ(m_server.ArchiveRequests().size(), requestsBefore + 1);
        EXPECT_EQ(ReadFileBytes(m_client + "/vk/big.pak"), kBigData);
        EXPECT_FALSE(fs::exists(Archive()));
    }
}

// The archive's own fault still throws it away, whatever the machine: the next run fetches it.
TEST_F(LocalFailure, CrcErrorStillFetchesTheArchiveAgain) {
    const std::string damaged = m_root.Path() + "/damaged.zip";
    WriteTestZip(damaged, {{"vk/", ""}, {"vk/vk.exe", "game", true}});
    ASSERT_EQ(PatchTestFile(damaged, "game", "gamf"), 1);
    m_server.SetArchive(ReadFileBytes(damaged), "\"zip1\"");
    EXPECT_EQ(Download(), 0);
    EXPECT_FALSE(fs::exists(Archive()));
    EXPECT_EQ(ErrorLines(CloseAndReadLog()), std::vector<std::string>{"vk/vk.exe: CRC does not match"});

    m_server.SetArchive(m_zip, "\"zip1\"");
    NextStart();
    ASSERT_EQ(Download(), 1);
    EXPECT_EQ(m_server.ArchiveRequests().size(), 2u);
    EXPECT_EQ(m_server.ArchiveRequests().back().range, "");
    EXPECT_EQ(ReadFileBytes(m_client + "/vk/big.pak"), kBigData);
}

TEST_F(LocalFailure, FullDiskDuringTheDownloadLogsTheCause) {
    ScratchMount mount(m_install, "size=256k");
    SKIP_UNLESS_MOUNTED(mount);
    fs::create_directories(m_client);
    EXPECT_EQ(Download(), 0);
    const std::vector<std::string> errors = ErrorLines(CloseAndReadLog());
    ASSERT_GE(errors.size(), 2u);
    EXPECT_EQ(errors[errors.size() - 2], "res:23, httpStatusCode:200");
    EXPECT_EQ(errors.back(), Archive() + ": No space left on device");
}

}  // namespace
