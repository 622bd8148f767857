/*
 * Tests of the archive download step, CGameRemoteConfig::OnDownLoad run through DownloadFixture's
 * Download(), against a local archive server that serves a three-entry zip. Each test checks some
 * of these: the client folder after extraction, the archive and resume state files, the archive
 * requests the server got, the progress reports taken by TakeReports, the download step's log
 * lines, and the report requests that reach the loopback server. BeginLauncherRun separates the
 * runs within one test, and the server's archive, its validator and g_mapRemoteConfig are changed
 * between runs to set up each case.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>

#include "DownloadFixture.h"
#include "install/CGameRemoteConfig.h"
#include "install/InstallState.h"
#include "install/resume/ResumeState.h"
#include "settings/ServerHostForTests.h"
#include "support/ArchiveServer.h"
#include "support/DownloadRun.h"
#include "support/LogFile.h"
#include "support/ReportCalls.h"
#include "support/TestLauncherContext.h"
#include "support/TestZip.h"
#include "testkit/FileBytes.h"

namespace fs = std::filesystem;

namespace {

// The progress calls FailureCalls builds for this message; every failed transfer is expected to
// end its reports with exactly this pair.
const std::vector<ProgressRequest> kFailureReport = FailureCalls("更新失败,请检查网络");

// What each report request to the server carried: the event ("ac=...") or the start of
// the escaped message ("error_msg=..."), in arrival order.
std::vector<std::string> ReportsSeen(const LoopbackServer& server) {
    // Requests are scanned in arrival order. A request that holds both keys adds its event before
    // its message, because the inner loop looks for "&ac=" first.
    std::vector<std::string> seen;
    for (const std::string& target : server.Requests()) {
        for (const std::string key : {"&ac=", "&error_msg="}) {
            if (const std::size_t at = target.find(key); at != std::string::npos) {
                // Skipping one character drops the '&', and at most 60 characters are kept. That
                // is enough to tell the messages apart while ignoring whatever detail follows.
                seen.push_back(target.substr(at + 1, 60));
            }
        }
    }
    return seen;
}

// True when any line begins with start. An empty list gives false.
bool Contains(const std::vector<std::string>& lines, const std::string& start) {
    for (const std::string& line : lines) {
        if (line.starts_with(start)) {
            return true;
        }
    }
    return false;
}

class ArchiveDownload : public DownloadFixture {
protected:
    // The folder entry "vk/" comes first. The URL suffix uses {version} twice, so the expected URL
    // below shows that every occurrence is filled, not only the first.
    ArchiveDownload()
        : DownloadFixture({{"vk/", ""}, {"vk/vk.exe", "game"}, {"readme.txt", "hello"}},
                          "?ditch={ditch_name}&v={version}&again={version}") {}

    // The log's lines of the download step, each from its message on.
    static std::vector<std::string> DownloadLines() {
        std::vector<std::string> lines;
        std::istringstream log(CloseAndReadLog());
        for (std::string line; std::getline(log, line);) {
            // The name stops right before the line number. The text kept starts after the ']' that
            // closes that field, so plain messages keep their leading space and error lines keep
            // their own brackets.
            constexpr std::string_view kName = "CGameRemoteConfig::OnDownLoad::";
            if (const std::size_t at = line.find(kName); at != std::string::npos) {
                lines.push_back(line.substr(line.find(']', at) + 1));
            }
        }
        return lines;
    }

};

}  // namespace

TEST_F(ArchiveDownload, DownloadsExtractsAndForgetsTheFinishedArchive) {
    ASSERT_EQ(Download(), 1);
    EXPECT_EQ(ReadFileBytes(m_client + "/vk/vk.exe"), "game");
    EXPECT_FALSE(fs::exists(Archive()));
    // A finished install resets the resume state to zero counters. Saving it again must write the
    // same two lines, not restore the old offset.
    EXPECT_EQ(ReadFileBytes(State()), "offset=0\ntotalSize=0\n");
    CGameRemoteConfig::GetInstance()->SaveDownloadState();
    EXPECT_EQ(ReadFileBytes(State()), "offset=0\ntotalSize=0\n");

    const std::string url = m_server.ArchiveUrl() + "?ditch=pelisand&v=1.2.3.4&again=1.2.3.4";
    // Exactly four lines: the start, the archive path, the full URL with both {version}
    // placeholders replaced, and the finish.
    EXPECT_EQ(DownloadLines(), (std::vector<std::string>{" OnDownLoad begin", " " + Archive(), " " + url,
                                                          " download is finish"}));
    const std::vector<ProgressRequest> reports = TakeReports();
    // Progress starts at 0%, passes 100% somewhere in between, and the last report marks the
    // launcher ready.
    EXPECT_EQ(reports.front(), ProgressRequest(UpdateProgressRequest{"", "0%", 0, 1}));
    EXPECT_NE(std::ranges::find(reports, ProgressRequest(UpdateProgressRequest{"", "100%", 100, 1})),
              reports.end());
    EXPECT_EQ(reports.back(), ProgressRequest(SetReadyRequest{}));

    // Waits until the loopback server has seen at least eight requests, with a 30000 limit. The
    // first four report fields must be the download start event and its message, then the unzip
    // start event and the success message.
    ASSERT_TRUE(m_server.Loopback().WaitForRequests(8, 30000));
    const std::vector<std::string> seen = ReportsSeen(m_server.Loopback());
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(seen[0], "ac=download_start");
    EXPECT_TRUE(seen[1].starts_with("error_msg=game%20download%20start%2C%20download")) << seen[1];
    EXPECT_EQ(seen[2], "ac=unzip_start");
    EXPECT_TRUE(seen[3].starts_with("error_msg=game%20download%20success")) << seen[3];
}

TEST_F(ArchiveDownload, NextVersionAfterAnInstallIsDownloadedAnew) {
    ASSERT_EQ(Download(), 1);
    BeginLauncherRun();
    const std::string next = m_root.Path() + "/next.zip";
    WriteTestZip(next, {{"vk/", ""}, {"vk/vk.exe", "game 2"}});
    // A new archive with a new validator, and a higher ClientVersion, so the earlier install's
    // state must not be reused.
    m_server.SetArchive(ReadFileBytes(next), "\"zip2\"");
    g_mapRemoteConfig["ClientVersion"] = "1.2.3.5";
    ASSERT_EQ(Download(), 1);
    EXPECT_EQ(ReadFileBytes(m_client + "/vk/vk.exe"), "game 2");
    // An empty range shows that the new archive was asked for whole, not resumed from anything
    // left by the earlier run.
    EXPECT_EQ(m_server.ArchiveRequests().back().range, "");
}

TEST_F(ArchiveDownload, CompleteArchiveFromAnEarlierRunGoesStraightToTheInstall) {
    WriteFileBytes(Archive(), m_zip);
    const std::string url = m_server.ArchiveUrl() + "?ditch=pelisand&v=1.2.3.4&again=1.2.3.4";
    // A state that claims a complete archive: offset and total are both the archive's size, the
    // hash is of the URL this run will build, and the validator equals the server's. With all of
    // these matching, the run must not ask the server at all.
    WriteFileBytes(State(), FormatResumeState(static_cast<std::int64_t>(m_zip.size()),
                                         static_cast<std::int64_t>(m_zip.size()), HashDownloadUrl(url), "\"zip1\""));
    BeginLauncherRun();
    ASSERT_EQ(Download(), 1);
    EXPECT_TRUE(m_server.ArchiveRequests().empty());
    EXPECT_EQ(ReadFileBytes(m_client + "/readme.txt"), "hello");
    const std::vector<std::string> lines = DownloadLines();
    // Only three download lines appear, and there is no finish message, because no transfer took
    // place.
    EXPECT_EQ(lines.size(), 3u);
    EXPECT_FALSE(Contains(lines, " download is finish"));
}

TEST_F(ArchiveDownload, FailedTransferReportsAndKeepsNothingOfTheAnswer) {
    // The error body must not end up in the archive file. After the failure the archive reads as
    // empty.
    m_server.SetErrorStatus(404, "<html>gone</html>");
    EXPECT_EQ(Download(), 0);
    EXPECT_EQ(ReadFileBytes(Archive()), "");
    const std::vector<ProgressRequest> reports = TakeReports();
    ASSERT_GE(reports.size(), 2u);
    EXPECT_EQ(std::vector<ProgressRequest>(reports.end() - 2, reports.end()), kFailureReport);
    const std::vector<std::string> lines = DownloadLines();
    ASSERT_GE(lines.size(), 2u);
    // The last two lines are the generic error followed by the bracketed result and HTTP status.
    EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()),
              (std::vector<std::string>{" download is error!", "[res:23, httpStatusCode:404]"}));
    ASSERT_TRUE(m_server.Loopback().WaitForRequests(4, 30000));
    const std::vector<std::string> seen = ReportsSeen(m_server.Loopback());
    EXPECT_TRUE(seen.back().starts_with("error_msg=game%20download%20failed")) << seen.back();
}

// A complete archive that does not extract (cut or damaged on the way, or by a fault
// since mended on the server) is never taken for finished again: the next run fetches it.
TEST_F(ArchiveDownload, ArchiveThatFailsToExtractIsFetchedAgainOnTheNextRun) {
    const std::string bad = "not a zip at all";
    const std::string url = m_server.ArchiveUrl() + "?ditch=pelisand&v=1.2.3.4&again=1.2.3.4";
    // Both ways of holding a bad archive are tried: fetched in this run, or found complete on disk
    // with a matching state.
    for (const bool badOnDisk : {false, true}) {
        SCOPED_TRACE(badOnDisk ? "complete on disk from an earlier run" : "downloaded in this run");
        BeginLauncherRun();
        m_server.SetArchive(bad, "\"zip1\"");
        if (badOnDisk) {
            WriteFileBytes(Archive(), bad);
            WriteFileBytes(State(), FormatResumeState(static_cast<std::int64_t>(bad.size()),
                                                 static_cast<std::int64_t>(bad.size()), HashDownloadUrl(url),
                                                 "\"zip1\""));
            BeginLauncherRun();
        }
        const std::size_t requestsBefore = m_server.ArchiveRequests().size();
        EXPECT_EQ(Download(), 0);
        // Only the in-run case sends a request. A complete archive on disk goes straight to
        // extraction, which fails.
        EXPECT_EQ(m_server.ArchiveRequests().size(), requestsBefore + (badOnDisk ? 0 : 1));
        EXPECT_FALSE(fs::exists(Archive()));
        CGameRemoteConfig::GetInstance()->SaveDownloadState();
        // After the failed extraction the archive is gone and the state is back to zero counters,
        // so nothing marks the bad bytes as finished.
        EXPECT_EQ(ReadFileBytes(State()), "offset=0\ntotalSize=0\n");

        BeginLauncherRun();
        m_server.SetArchive(m_zip, "\"zip1\"");
        ASSERT_EQ(Download(), 1);
        // The next run fetches from the start with no range, so no byte of the bad archive is
        // reused.
        EXPECT_EQ(m_server.ArchiveRequests().back().range, "");
        EXPECT_EQ(ReadFileBytes(m_client + "/vk/vk.exe"), "game");
        // Removes the extracted folder so the second pass checks a freshly written vk.exe.
        fs::remove_all(m_client + "/vk");
    }
}

TEST_F(ArchiveDownload, StepFailuresBeforeTheTransferLogTheirError) {
    struct Case {
        const char* what;
        std::function<void()> prepare;
        bool dialog;
        std::string error;
        bool archiveLeftBehind;
    };
    // archiveLeftBehind tells whether the archive file exists after the failure, that is, whether
    // the step created it before the check that failed.
    const std::vector<Case> cases = {
        {"no main window", [] {}, false, "[lpParameter is NULL!]", false},
        {"no address", [] { g_mapRemoteConfig.erase("ClientDownloadUrl"); }, true,
         "[ClientDownloadUrl is NotFound!]", true},
        {"only the 32-bit address", [] {
             // Only the 32-bit address key is present. It is not taken in place of
             // ClientDownloadUrl.
             g_mapRemoteConfig["Client32DownloadUrl"] = g_mapRemoteConfig["ClientDownloadUrl"];
             g_mapRemoteConfig.erase("ClientDownloadUrl");
         }, true, "[ClientDownloadUrl is NotFound!]", true},
        {"no version", [] { g_mapRemoteConfig.erase("ClientVersion"); }, true, "[ClientVersion is NotFound!]",
         true},
        {"no install folder", [this] { TestLauncherContext::Get().SettleFolders(m_root.Path() + "/missing"); }, true,
         "[install_dir is NULL!]", false},
    };
    for (const Case& c : cases) {
        // Each case works on a copy of the configuration and the folders, restored afterwards, so
        // cases do not leak into one another.
        const auto saved = g_mapRemoteConfig;
        c.prepare();
        EXPECT_EQ(CGameRemoteConfig::GetInstance()->OnDownLoad(c.dialog ? m_window.Dialog() : nullptr), 0)
            << c.what;
        EXPECT_EQ(fs::exists(Archive()), c.archiveLeftBehind) << c.what;
        EXPECT_TRUE(m_server.ArchiveRequests().empty()) << c.what;
        g_mapRemoteConfig = saved;
        TestLauncherContext::Get().SettleFolders(m_install);
        fs::remove(Archive());
    }
    std::vector<std::string> errors;
    for (const std::string& line : DownloadLines()) {
        if (line.starts_with("[")) {
            errors.push_back(line);
        }
    }
    // Five cases give six error lines: the missing install folder also logs the failure to open
    // the archive beneath it.
    EXPECT_EQ(errors, (std::vector<std::string>{"[lpParameter is NULL!]", "[ClientDownloadUrl is NotFound!]",
                                                "[ClientDownloadUrl is NotFound!]", "[ClientVersion is NotFound!]",
                                                "[install_dir is NULL!]",
                                                "[" + m_root.Path() + "/missing/vk.zip: No such file or directory]"}));
    // No failure before the transfer sends any progress report.
    EXPECT_TRUE(TakeReports().empty());
}
