/*
 * Tests what UnzipFile does after extraction: the version file, the launcher copy, the registry
 * values and the desktop shortcuts. It also checks that each bad archive ends in the failure
 * report with nothing written outside the client folder. StatusReports drops extraction counts and
 * show-texts requests, so the remaining calls can be compared with the completion or failure
 * lists. The last test watches both folders with one inotify instance to prove that the version
 * file is closed before the archive is deleted.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "DesktopEntryReader.h"
#include "InstallFixture.h"
#include "support/CountOf.h"
#include "support/ReportCalls.h"
#include "support/LogFile.h"
#include "install/CGameRemoteConfig.h"
#include "install/InstallState.h"
#include "platform/ProgramPath.h"
#include "platform/SpecialFolders.h"
#include "support/TestZip.h"

namespace fs = std::filesystem;

namespace {

class InstallSteps : public InstallFixture {
protected:
    // The trailing carriage return checks that the version reaches the file unchanged rather than
    // trimmed.
    InstallSteps() { g_mapRemoteConfig["ClientVersion"] = "1.2.3.4\r"; }

    int Install() { return CGameRemoteConfig::GetInstance()->UnzipFile(m_archive, m_window.Dialog()); }

    // The reports other than extraction progress, in order.
    static std::vector<ProgressRequest> StatusReports(const std::vector<ProgressRequest>& reports) {
        std::vector<ProgressRequest> status;
        for (const ProgressRequest& report : reports) {
            const auto* update = std::get_if<UpdateProgressRequest>(&report);
            // Drops updates with an empty first text, which are extraction counts, and the
            // show-texts request.
            if (!(update && update->m_strText1.empty()) && report != ProgressRequest(kShowProgressTexts)) {
                status.push_back(report);
            }
        }
        return status;
    }

    const std::vector<ProgressRequest> m_completion = CompletionCalls();

    // Member initialisers run after the base constructor, so m_install and m_client are already
    // set here.
    std::string m_archive = m_install + "/vk.zip";
    std::string m_versionFile = m_client + "/game_client_version.txt";
    std::string m_copy = m_install + "/Velkar.exe";
};

TEST_F(InstallSteps, ExtractionIsFollowedByEveryStep) {
    // An older, longer text is already there, so the exact match below proves the file is replaced
    // and not partly overwritten.
    WriteFileBytes(m_versionFile, "0.0.0.1-and-a-longer-old-text");
    // The mode marks vk.exe as a regular file with execute bits in the entry's attributes.
    WriteTestZip(m_archive, {{"vk/", ""}, {"vk/vk.exe", "game", false, S_IFREG | 0755}});
    ASSERT_EQ(Install(), 1);

    EXPECT_FALSE(fs::exists(m_archive));
    EXPECT_EQ(ReadFileBytes(m_client + "/vk/vk.exe"), "game");
    EXPECT_EQ(ReadFileBytes(m_versionFile), "1.2.3.4\r");

    // The install copies the running test program as the launcher, and the copy must be
    // executable.
    EXPECT_EQ(ReadFileBytes(m_copy), ReadFileBytes(platform::GetProgramPath()));
    EXPECT_EQ(::access(m_copy.c_str(), X_OK), 0);

    std::string installPath;
    CGameRemoteConfig::GetInstance()->QueryRegistryKey("InstallPath", &installPath);
    EXPECT_EQ(installPath, m_install);
    std::string uninstall;
    CGameRemoteConfig::GetInstance()->QueryRegistryKey("UninstallString", &uninstall);
    // The uninstall command quotes the copy's path and adds the /uninstall switch.
    EXPECT_EQ(uninstall, "\"" + m_copy + "\" /uninstall");

    for (const std::string& link :
         {platform::GetStartMenuFolder() + "/Apps/pelisand/Velkar.desktop",
          platform::GetStartMenuFolder() + "/Apps/pelisand/Velkar-卸载.desktop",
          platform::GetDesktopFolder() + "/Velkar.desktop", m_install + "/Velkar-卸载.desktop"}) {
        SCOPED_TRACE(link);
        ASSERT_TRUE(fs::exists(link));
        // Each shortcut must start the launcher copy: its Exec value is unescaped and split as a
        // desktop would, and the first argument is compared.
        EXPECT_EQ(SplitExec(ReadDesktopEntry(ReadFileBytes(link)).at("Exec")).front(), m_copy);
    }

    const std::vector<ProgressRequest> reports = TakeReports();
    // Two entries, the folder and the file, give the counts 1/2 and 2/2.
    EXPECT_EQ(ExtractionCounts(reports), (std::vector<std::string>{"1/2", "2/2"}));
    EXPECT_EQ(StatusReports(reports), m_completion);

    const std::string log = CloseAndReadLog();
    const std::size_t fromExtraction = log.find("[CGameRemoteConfig::OnUnzipFile::");
    const std::size_t first = log.find("] unzip is finish!");
    const std::size_t second = log.find("] unzip is finish!", first + 1);
    ASSERT_NE(second, std::string::npos) << log;
    // The last CGameRemoteConfig tag before the first finish line is OnUnzipFile's, and before the
    // second it is UnzipFile's, so extraction logs its end before the install steps log theirs.
    EXPECT_EQ(log.rfind("[CGameRemoteConfig::OnUnzipFile::", first), log.rfind("[CGameRemoteConfig::", first));
    EXPECT_EQ(log.rfind("[CGameRemoteConfig::UnzipFile::", second), log.rfind("[CGameRemoteConfig::", second));
    EXPECT_LT(fromExtraction, first);
    EXPECT_NE(log.find("[INFO][CGameRemoteConfig::UnzipFile::" ), std::string::npos);
    // One log message is exactly the program path.
    EXPECT_NE(log.find("] " + platform::GetProgramPath() + "\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
}

// Started from the launcher copy itself: the copy cannot replace the running file.
TEST_F(InstallSteps, CopyOntoTheRunningLauncherFailsAndMakesNoShortcut) {
    g_mapRemoteConfig.erase("ClientVersion");
    // The copy's destination is a symbolic link to the running program, so copying there would
    // write onto the running file.
    fs::create_symlink(platform::GetProgramPath(), m_copy);
    WriteTestZip(m_archive, {{"a.txt", "a"}});
    // The install still succeeds; only the copy fails, and the shortcuts are skipped.
    ASSERT_EQ(Install(), 1);

    EXPECT_TRUE(fs::is_symlink(m_copy));
    EXPECT_FALSE(fs::exists(platform::GetStartMenuFolder()));
    EXPECT_FALSE(fs::exists(m_install + "/Velkar-卸载.desktop"));
    EXPECT_TRUE(fs::exists(m_versionFile));
    // With ClientVersion erased, the version file is written empty.
    EXPECT_EQ(ReadFileBytes(m_versionFile), "");
    EXPECT_EQ(StatusReports(TakeReports()), m_completion);
    const std::string log = CloseAndReadLog();
    EXPECT_NE(log.find("[CopyFile ret:32]"), std::string::npos) << log;
    EXPECT_EQ(log.find("Begin CreateShortcuts"), std::string::npos);
}

struct BadArchive {
    std::string what;
    std::vector<ZipEntry> entries;  // none: not a zip at all
    std::string patchFrom;
    std::string patchTo;
};

TEST_F(InstallSteps, EveryBadArchiveEndsInTheFailureReport) {
    const std::vector<BadArchive> cases = {
        {"not a zip", {}, "", ""},
        {"climbing name", {{"ok.txt", "1"}, {"../../escape.txt", "x"}}, "", ""},
        {"absolute name", {{"ok.txt", "1"}, {m_outside + "/abs.txt", "x"}}, "", ""},
        {"drive letter", {{"ok.txt", "1"}, {"C:escape.txt", "x"}}, "", ""},
        {"symbolic link", {{"ok.txt", "1"}, {"link", m_outside, false, S_IFLNK | 0777}}, "", ""},
        {"CRC mismatch", {{"ok.txt", "1"}, {"bad.txt", "good data", true}}, "good", "evil"},
    };
    for (const BadArchive& test : cases) {
        SCOPED_TRACE(test.what);
        // Each case starts from an empty client folder, and the shared archive path is rewritten.
        fs::remove_all(m_client);
        fs::create_directories(m_client);
        if (test.entries.empty()) {
            // Starts with PK but is no zip, so the archive cannot be opened at all.
            WriteFileBytes(m_archive, "PK but not really a zip archive");
        } else {
            WriteTestZip(m_archive, test.entries);
        }
        if (!test.patchFrom.empty()) {
            // Changing stored bytes after their CRC was computed makes that entry's check fail;
            // the text must be found at least once.
            ASSERT_GT(PatchTestFile(m_archive, test.patchFrom, test.patchTo), 0);
        }
        EXPECT_EQ(Install(), 0);
        EXPECT_EQ(StatusReports(TakeReports()), FailureCalls("解压失败"));
        // After a failure the archive stays, and none of the later steps has run.
        EXPECT_TRUE(fs::exists(m_archive));
        EXPECT_FALSE(fs::exists(m_versionFile));
        EXPECT_FALSE(fs::exists(m_copy));
        EXPECT_TRUE(ListTree(m_outside).empty());
        // Anything left in the client folder must be ok.txt, which the failing case may or may not
        // have written.
        for (const std::string& path : ListTree(m_client)) {
            EXPECT_EQ(path, "ok.txt");
        }
    }
    // Seeded non-empty so the query is seen to replace it; no failed case set an install path.
    std::string installPath = "stale";
    CGameRemoteConfig::GetInstance()->QueryRegistryKey("InstallPath", &installPath);
    EXPECT_EQ(installPath, "");
    const std::string log = CloseAndReadLog();
    // Every case logs exactly one start line and one error line.
    EXPECT_EQ(CountOf(log, "[INFO][CGameRemoteConfig::UnzipFile::"), cases.size()) << log;
    EXPECT_EQ(CountOf(log, "] unzip is error!\n"), cases.size()) << log;
}

}  // namespace

// The version file is complete on disk before the archive goes, so an end between the two
// never costs a second download of an archive whose files are all in place.
TEST_F(InstallSteps, VersionFileIsWrittenBeforeTheArchiveIsDeleted) {
    WriteTestZip(m_archive, {{"vk/", ""}, {"vk/vk.exe", "game"}});
    // Non-blocking, so the read loop below ends once the queued events are drained.
    const int watcher = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watcher, 0);
    // IN_CLOSE_WRITE fires when a file in the client folder is closed after writing, and IN_DELETE
    // when a file leaves the install folder.
    const int clientWatch = ::inotify_add_watch(watcher, m_client.c_str(), IN_CLOSE_WRITE);
    const int installWatch = ::inotify_add_watch(watcher, m_install.c_str(), IN_DELETE);
    ASSERT_GE(clientWatch, 0);
    ASSERT_GE(installWatch, 0);
    ASSERT_EQ(Install(), 1);

    // One inotify instance reports the events of both folders in the order they happened.
    std::vector<std::string> events;
    alignas(inotify_event) char buffer[64 * 1024];
    // read returns -1 once no events remain, which ends the loop.
    for (ssize_t got; (got = ::read(watcher, buffer, sizeof buffer)) > 0;) {
        for (char* at = buffer; at < buffer + got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            const std::string name = event->len ? event->name : "";
            if (name == "game_client_version.txt" || name == "vk.zip") {
                events.push_back(name);
            }
            // Each record is followed by its name field of len bytes, padding included, so this
            // steps to the next record.
            at += sizeof(inotify_event) + event->len;
        }
    }
    ::close(watcher);
    // The version file's close must come before the archive's deletion.
    EXPECT_EQ(events, (std::vector<std::string>{"game_client_version.txt", "vk.zip"}));
}
