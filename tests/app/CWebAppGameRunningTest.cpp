// Whether the game runs, read from the process list. These tests run processes named like
// the game ("vk.exe"): an end-to-end launcher started meanwhile would take one for a
// running game and refuse to start, so they take turns with the end-to-end tests.
// ctest: LABELS app RESOURCE_LOCK x_input
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/CWebApp.h"
#include "platform/ProcessList.h"
#include "support/FixedProcessList.h"
#include "support/LogFile.h"
#include "testkit/ChildRun.h"
#include "testkit/TempDir.h"
#include "testkit/WaitUntil.h"

namespace {

// The system's real list, narrowed to this test's own processes: tests running beside
// this one may start games of their own.
class OwnProcesses : public platform::ProcessList {
public:
    bool Snapshot(std::vector<platform::ProcessEntry>* processes) const override {
        if (!platform::ProcessList::Snapshot(processes)) {
            return false;
        }
        std::erase_if(*processes, [](const platform::ProcessEntry& process) {
            return process.pid != getpid() && getpgid(process.pid) != getpgrp();
        });
        return true;
    }
};

// A real process running a copy of sleep under the given file name.
class RunningCopy {
public:
    explicit RunningCopy(const std::string& fileName) : m_path(m_folder.Path() + "/" + fileName) {
        std::filesystem::copy_file("/bin/sleep", m_path);
        m_process.emplace(std::vector<std::string>{m_path, "30"});
        // Running means the new file is executing, not the test's fork of itself.
        WaitUntil(
            [this] {
                std::error_code ec;
                return !Started() ||
                       std::filesystem::read_symlink("/proc/" + std::to_string(m_process->Pid()) + "/exe", ec) ==
                           m_path;
            },
            std::chrono::seconds(30));
    }
    void Stop() { m_process.reset(); }
    bool Started() { return m_process && m_process->Running(); }

private:
    TempDir m_folder;
    std::string m_path;
    std::optional<ChildRun> m_process;
};

}  // namespace

TEST(CWebAppGameRunning, ARunningVkExeCountsOthersDoNot) {
    ASSERT_EQ(setpgid(0, 0), 0);
    OwnProcesses ownProcesses;
    CWebApp app;
    app.SetProcessList(&ownProcesses);
    EXPECT_FALSE(app.IsGameRunning());
    {
        RunningCopy launcherCopy("Velkar.exe");
        RunningCopy lookalike("vk.exe.old");
        ASSERT_TRUE(launcherCopy.Started() && lookalike.Started());
        EXPECT_FALSE(app.IsGameRunning());
    }
    RunningCopy game("vk.exe");
    ASSERT_TRUE(game.Started());
    EXPECT_TRUE(app.IsGameRunning());
    game.Stop();
    EXPECT_FALSE(app.IsGameRunning());
}

TEST(CWebAppGameRunning, OnlyAnotherProcessRunningTheGameFileCounts) {
    struct Case {
        std::vector<platform::ProcessEntry> processes;
        bool running;
    };
    const pid_t self = getpid();
    const std::vector<Case> cases = {
        {{}, false},
        {{{1, "systemd"}, {4242, "vk.exe"}}, true},
        {{{self, "vk.exe"}}, false},
        {{{4242, "Velkar.exe"}, {4243, "Velkar"}}, false},
        {{{4242, "VK.EXE"}, {4243, "vk"}, {4244, "vk.exe "}}, false},
    };
    for (const Case& c : cases) {
        FixedProcessList list(true, c.processes);
        CWebApp app;
        app.SetProcessList(&list);
        EXPECT_EQ(app.IsGameRunning(), c.running) << c.processes.size();
    }
}

TEST(CWebAppGameRunning, AnUnreadableProcessListCountsAsRunning) {
    FixedProcessList list(false, {});
    CWebApp app;
    app.SetProcessList(&list);
    EXPECT_TRUE(app.IsGameRunning());
    const std::string log = CloseAndReadLog();
    EXPECT_NE(log.find("[ERROR][CWebApp::IsGameRunning::"), std::string::npos) << log;
    EXPECT_NE(log.find("][get snapshot error]\n"), std::string::npos) << log;
}
