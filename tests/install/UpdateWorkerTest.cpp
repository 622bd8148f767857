// The worker's whole road, headless: configuration, version check, download, extraction
// and install steps against a loopback server, with a recording window for the reports.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "install/CGameRemoteConfig.h"
#include "install/InstallState.h"
#include "platform/SpecialFolders.h"
#include "settings/ServerHostForTests.h"
#include "support/ArchiveServer.h"
#include "support/ConfigEndpoint.h"
#include "support/DownloadRun.h"
#include "support/LogFile.h"
#include "support/RecordingWindow.h"
#include "support/ReportCalls.h"
#include "support/ReportMark.h"
#include "support/TestLauncherContext.h"
#include "support/TestZip.h"
#include "testkit/FileBytes.h"
#include "testkit/TempDir.h"

namespace {

namespace fs = std::filesystem;


// The performed sink calls as report shapes: "page", "download" (a run of download
// progress reports), "extract N/M", "failure: T", "complete".
std::vector<std::string> Shapes(const std::vector<ProgressRequest>& performed) {
    // Past the end this gives nullopt, which equals no request, so a pair cut short at the end
    // falls through to "unexpected".
    const auto at = [&performed](std::size_t i) {
        return i < performed.size() ? std::optional<ProgressRequest>(performed[i]) : std::nullopt;
    };
    std::vector<std::string> shapes;
    for (std::size_t i = 0; i < performed.size(); ++i) {
        const ProgressRequest& call = performed[i];
        const auto* update = std::get_if<UpdateProgressRequest>(&call);
        // An unmatched call keeps this text, so it shows up in the failing vector with its printed
        // value.
        std::string shape = "unexpected " + ::testing::PrintToString(call);
        if (std::holds_alternative<InitWebBrowerRequest>(call)) {
            shape = "page";
        } else if (update && update->m_strText1.empty() && at(i + 1) == ProgressRequest(kShowProgressTexts)) {
            shape = update->m_bDownloading ? "download" : "extract " + update->m_strText2;
            ++i;
        } else if (update && *update == UpdateProgressRequest{"更新已完成", "", 0, 0} &&
                   at(i + 1) == ProgressRequest(kShowFirstText) &&
                   at(i + 2) == ProgressRequest(SetReadyRequest{})) {
            shape = "complete";
            i += 2;
        } else if (update && update->m_strText2.empty() && update->m_nPercent == 0 &&
                   !update->m_bDownloading && at(i + 1) == ProgressRequest(kShowFirstText)) {
            shape = "failure: " + update->m_strText1;
            ++i;
        }
        // Runs of "download" collapse into one while extract shapes stay apart, e.g. five download
        // pairs then an extract of 1/3 give {"download", "extract 1/3"}.
        if (shape != "download" || shapes.empty() || shapes.back() != "download") {
            shapes.push_back(shape);
        }
    }
    return shapes;
}

// WriteTestZip writes the archive to a file in a scratch folder, and its bytes are handed back.
std::string ZipBytes(const std::vector<ZipEntry>& entries) {
    TempDir scratch;
    const std::string path = scratch.Path() + "/game.zip";
    WriteTestZip(path, entries);
    return ReadFileBytes(path);
}

// Archive bytes that do not compress, so an archive takes many progress notices.
const std::vector<ZipEntry> kGame = {
    {"vk/", ""}, {"vk/vk.exe", MakeArchiveBytes(300000, 7)}, {"readme.txt", "Velkar"}};

class UpdateWorkerRoad : public ::testing::Test {
protected:
    // The config route is registered before the server starts. Its handler reads the status and
    // text under the mutex because ServeConfig can change them while request threads run.
    UpdateWorkerRoad() {
        m_server.Loopback().Server().Get(
            kConfigPath, [this](const httplib::Request&, httplib::Response& res) {
                std::lock_guard lock(m_configMutex);
                res.status = m_nConfigStatus;
                res.set_content(m_strConfig, "text/plain");
            });
        // Points the launcher's requests at the loopback server; the destructor clears the host
        // again.
        SetServerHostForTests(m_server.Start());
        m_server.SetArchive(ZipBytes(kGame), "\"v1001\"");
        // The install folder lives under the test's temporary root, and the client folder is
        // created so a version file can be written before a run.
        TestLauncherContext::Get().SettleFolders(m_root.Path() + "/vk-pelisand");
        fs::create_directories(TestLauncherContext::Get().GetClientPath());
    }
    ~UpdateWorkerRoad() override { SetServerHostForTests(""); }

    void ServeConfig(const std::string& minimumLine, int status = 200) {
        std::lock_guard lock(m_configMutex);
        m_nConfigStatus = status;
        m_strConfig = "EntryUrl=http://page.invalid/\n"
                      "ClientDownloadUrl=" + m_server.ArchiveUrl() + "\n"
                      "Client32DownloadUrl=" + m_server.ArchiveUrl() + "\n"
                      "ClientVersion=1.0.0.2\n" + minimumLine;
    }

    void WriteInstalledVersion(const std::string& text) {
        std::ofstream(VersionPath(), std::ios::binary) << text;
    }

    // Shapes are read from the window after InitRemoteConfig returns. The window keeps its record
    // across calls, so a second run's shapes follow the first run's.
    std::vector<std::string> RunWorker() {
        EXPECT_EQ(CGameRemoteConfig::InitRemoteConfig(m_window.Dialog()), 0u);
        return Shapes(m_window.Performed());
    }

    static std::string VersionPath() { return TestLauncherContext::Get().GetClientPath() + "/game_client_version.txt"; }
    static std::string ArchivePath() { return TestLauncherContext::Get().GetInstallPath() + "/vk.zip"; }
    static std::string LauncherCopy() { return TestLauncherContext::Get().GetInstallPath() + "/Velkar.exe"; }

    TempDir m_root;
    // Before the server: its request threads read them until it stops.
    std::mutex m_configMutex;
    int m_nConfigStatus = 200;
    std::string m_strConfig;
    ArchiveServer m_server;
    RecordingWindow m_window;
};

// The three extract steps match kGame's three entries, and the whole download is one collapsed
// shape.
const std::vector<std::string> kInstalled = {"page", "download", "extract 1/3", "extract 2/3",
                                             "extract 3/3", "complete"};

}  // namespace

TEST_F(UpdateWorkerRoad, FirstInstallDownloadsExtractsAndRegisters) {
    // With no version file the run installs: IsNoLocalVersion is 1, the client files and version
    // text are in place, vk.zip is removed, and the only archive request carried no Range.
    ServeConfig("ClientMiniUpdateVersion=1.0.0.1\n");
    EXPECT_EQ(RunWorker(), kInstalled);

    EXPECT_EQ(CGameRemoteConfig::GetInstance()->IsNoLocalVersion(), 1);
    EXPECT_EQ(ReadFileBytes(VersionPath()), "1.0.0.2");
    EXPECT_EQ(ReadFileBytes(TestLauncherContext::Get().GetClientPath() + "/readme.txt"), "Velkar");
    EXPECT_TRUE(fs::is_regular_file(TestLauncherContext::Get().GetClientPath() + "/vk/vk.exe"));
    EXPECT_FALSE(fs::exists(ArchivePath()));
    EXPECT_TRUE(fs::is_regular_file(LauncherCopy()));
    ASSERT_EQ(m_server.ArchiveRequests().size(), 1u);
    EXPECT_EQ(m_server.ArchiveRequests()[0].range, "");
}

TEST_F(UpdateWorkerRoad, CurrentInstallationOnlyRegistersAndCompletes) {
    ServeConfig("ClientMiniUpdateVersion=1.0.0.2\n");
    WriteInstalledVersion("1.0.0.2");
    // An installed version equal to the minimum skips the download. The run still makes the
    // launcher copy and shortcuts, and logs the running executable from /proc/self/exe as
    // work_path.
    EXPECT_EQ(RunWorker(), (std::vector<std::string>{"page", "complete"}));

    EXPECT_TRUE(m_server.ArchiveRequests().empty());
    EXPECT_FALSE(fs::exists(ArchivePath()));
    EXPECT_EQ(ReadFileBytes(VersionPath()), "1.0.0.2");
    EXPECT_EQ(CGameRemoteConfig::GetInstance()->IsNoLocalVersion(), 0);
    EXPECT_TRUE(fs::is_regular_file(LauncherCopy()));
    EXPECT_TRUE(fs::is_regular_file(platform::GetDesktopFolder() + "/Velkar.desktop"));
    EXPECT_TRUE(fs::is_regular_file(TestLauncherContext::Get().GetInstallPath() + "/Velkar-卸载.desktop"));
    const std::string log = CloseAndReadLog();
    const std::vector<std::string> lines = {
        "] work_path:" + fs::read_symlink("/proc/self/exe").string() + "\n",
        "] dest_path:" + LauncherCopy() + "\n", "] update finish!\n"};
    for (const std::string& line : lines) {
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    }
}

TEST_F(UpdateWorkerRoad, MissingMinimumDownloadsEvenWhenCurrent) {
    ServeConfig("");
    WriteInstalledVersion("9.9.9.9");
    EXPECT_EQ(RunWorker(), kInstalled);
    EXPECT_EQ(ReadFileBytes(VersionPath()), "1.0.0.2");
}

TEST_F(UpdateWorkerRoad, FailedFetchShowsFailureWithoutPage) {
    // A 404 for the configuration shows one failure before any page, requests no archive and
    // leaves g_mapRemoteConfig empty.
    ServeConfig("", 404);
    EXPECT_EQ(RunWorker(), (std::vector<std::string>{"failure: 更新失败,请检查网络"}));
    EXPECT_TRUE(m_server.ArchiveRequests().empty());
    EXPECT_TRUE(g_mapRemoteConfig.empty());
}

TEST_F(UpdateWorkerRoad, FailedDownloadShowsFailureTwice) {
    ServeConfig("ClientMiniUpdateVersion=1.0.0.1\n");
    m_server.SetErrorStatus(404, "not here");
    // A failed archive download reports the same failure text twice and leaves neither a version
    // file nor a launcher copy.
    EXPECT_EQ(RunWorker(), (std::vector<std::string>{"page", "download", "failure: 更新失败,请检查网络",
                                                     "failure: 更新失败,请检查网络"}));
    EXPECT_FALSE(fs::exists(VersionPath()));
    EXPECT_FALSE(fs::exists(LauncherCopy()));
    EXPECT_NE(CloseAndReadLog().find("][download error]\n"), std::string::npos);
}

TEST_F(UpdateWorkerRoad, FailedExtractionDropsTheArchiveAndEndsOnTheNetworkText) {
    ServeConfig("ClientMiniUpdateVersion=1.0.0.1\n");
    // The non-zip prefix makes extraction fail after a complete download. The extraction text
    // comes first, then the network text, and the archive is deleted.
    m_server.SetArchive("not a zip archive" + MakeArchiveBytes(300000, 9), "\"bad\"");
    EXPECT_EQ(RunWorker(), (std::vector<std::string>{"page", "download", "failure: 解压失败",
                                                     "failure: 更新失败,请检查网络"}));
    EXPECT_FALSE(fs::exists(ArchivePath()));
    EXPECT_FALSE(fs::exists(VersionPath()));
    EXPECT_FALSE(fs::exists(LauncherCopy()));
    EXPECT_NE(CloseAndReadLog().find("][download error]\n"), std::string::npos);
}

TEST_F(UpdateWorkerRoad, InterruptedDownloadResumesInTheNextRun) {
    ServeConfig("ClientMiniUpdateVersion=1.0.0.1\n");
    const std::int64_t archiveSize = static_cast<std::int64_t>(ZipBytes(kGame).size());
    // The server cuts the first transfer halfway through the archive, whose size is taken from the
    // same kGame bytes.
    m_server.SetDropAfter(archiveSize / 2);
    EXPECT_EQ(RunWorker(), (std::vector<std::string>{"page", "download", "failure: 更新失败,请检查网络",
                                                     "failure: 更新失败,请检查网络"}));
    // The window's close saves the counters; the next launcher run starts from them.
    CGameRemoteConfig::GetInstance()->SaveDownloadState();
    // These resets and BeginLauncherRun clear the process-wide state between runs, keeping only
    // what SaveDownloadState stored.
    g_mapRemoteConfig.clear();
    g_localClientVersion = LocalClientVersion();
    g_noLocalVersion = 0;
    BeginLauncherRun();
    // -1 lets the second transfer run to its end.
    m_server.SetDropAfter(-1);

    // The window still holds the first run's four shapes, so the second run's shapes follow them.
    EXPECT_EQ(RunWorker(), (std::vector<std::string>{"page", "download", "failure: 更新失败,请检查网络",
                                                     "failure: 更新失败,请检查网络", "page",
                                                     "download", "extract 1/3", "extract 2/3",
                                                     "extract 3/3", "complete"}));
    ASSERT_EQ(m_server.ArchiveRequests().size(), 2u);
    // The second request asks for a Range that starts past byte 0, so the download resumed rather
    // than restarted, yet vk.exe must still match the original bytes.
    EXPECT_NE(m_server.ArchiveRequests()[1].range, "");
    EXPECT_NE(m_server.ArchiveRequests()[1].range, "bytes=0-");
    EXPECT_EQ(ReadFileBytes(TestLauncherContext::Get().GetClientPath() + "/vk/vk.exe"), kGame[1].data);
}

TEST_F(UpdateWorkerRoad, NullMainWindowEndsAtOnce) {
    ServeConfig("");
    // A null window ends the worker before any report or request: nothing is recorded, the server
    // sees no request before the report mark, and an ERROR line is logged.
    EXPECT_EQ(CGameRemoteConfig::InitRemoteConfig(nullptr), 0u);
    EXPECT_TRUE(m_window.Performed().empty());
    EXPECT_TRUE(RequestsBeforeReportMark(m_server.Loopback()).empty());
    const std::string log = CloseAndReadLog();
    EXPECT_NE(log.find("[ERROR][CGameRemoteConfig::InitRemoteConfig::"), std::string::npos);
    EXPECT_NE(log.find("][lpParameter is NULL!]\n"), std::string::npos);
}
