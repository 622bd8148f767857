#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/AfxMessageBox.h"
#include "app/CWebApp.h"
#include "foundation/LauncherContext.h"
#include "foundation/Logger.h"
#include "platform/MessageBox.h"
#include "platform/ProcessList.h"
#include "platform/SingleInstanceLock.h"
#include "support/FixedProcessList.h"
#include "support/LogFile.h"
#include "support/TestLauncherContext.h"
#include "testkit/TempDir.h"
#include "testkit/WaitUntil.h"

extern char** environ;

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
    explicit RunningCopy(const std::string& fileName) {
        m_path = m_folder.Path() + "/" + fileName;
        std::filesystem::copy_file("/bin/sleep", m_path);
        char* argv[] = {m_path.data(), const_cast<char*>("30"), nullptr};
        if (posix_spawn(&m_pid, m_path.c_str(), nullptr, nullptr, argv, environ) != 0) {
            m_pid = -1;
        }
        // Running means the new file is executing, not the test's fork of itself.
        WaitUntil(
            [this] {
                std::error_code ec;
                return m_pid <= 0 ||
                       std::filesystem::read_symlink("/proc/" + std::to_string(m_pid) + "/exe", ec) == m_path;
            },
            std::chrono::seconds(30));
    }
    ~RunningCopy() { Stop(); }
    void Stop() {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }
    bool Started() const { return m_pid > 0; }

private:
    TempDir m_folder;
    std::string m_path;
    pid_t m_pid = -1;
};

}  // namespace

// An application object that is gone is no longer read as the launcher context, and one
// that is not the registered context withdraws nothing.
TEST(CWebAppContext, ADestroyedApplicationObjectIsNoLongerTheContext) {
    auto app = std::make_unique<CWebApp>();
    auto other = std::make_unique<CWebApp>();
    const ILauncherContext* const appContext = app.get();
    const ILauncherContext* const otherContext = other.get();
    EXPECT_EQ(&GetLauncherContext(), otherContext);
    app.reset();
    EXPECT_EQ(&GetLauncherContext(), otherContext);
    other.reset();
    const ILauncherContext& now = GetLauncherContext();
    ASSERT_NE(&now, appContext);
    ASSERT_NE(&now, otherContext);
    EXPECT_STREQ(now.GetAppName(), "app_tests");
    Logger::GetInstance()->Reopen();
    LogInfo("after", "F::G");
    EXPECT_NE(CloseAndReadLog().find("] after\n"), std::string::npos);
}

TEST(CWebAppSingleInstance, AloneTheLauncherTakesTheLock) {
    CWebApp app;
    EXPECT_FALSE(app.CheckSingleInstance());
    ASSERT_NE(app.m_hMutex, nullptr);
    // Held for the life of the object: a further launcher sees it.
    EXPECT_TRUE(platform::SingleInstanceLock("Velkar").HeldElsewhere());
}

TEST(CWebAppSingleInstance, AnotherLauncherHoldingTheLockIsSeen) {
    int ready[2];
    int release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    std::fflush(nullptr);
    const pid_t other = fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        close(release[1]);
        platform::SingleInstanceLock lock("Velkar");
        char byte = lock.HeldElsewhere() ? 'n' : 'y';
        (void)!write(ready[1], &byte, 1);
        (void)!read(release[0], &byte, 1);
        _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    ASSERT_EQ(byte, 'y');

    CWebApp app;
    EXPECT_TRUE(app.CheckSingleInstance());
    EXPECT_NE(app.m_hMutex, nullptr);

    close(release[1]);
    ASSERT_EQ(waitpid(other, nullptr, 0), other);
    // Once the other launcher is gone, a new start runs alone.
    CWebApp next;
    app.m_hMutex.reset();
    EXPECT_FALSE(next.CheckSingleInstance());
}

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

TEST(CWebAppMainWindow, QuitEndsTheRunTheWindowRegistered) {
    CWebApp app;
    app.Quit();
    int quits = 0;
    app.SetQuitHook([&] { ++quits; });
    app.Quit();
    EXPECT_EQ(quits, 1);
}

TEST(CWebAppMainWindow, DestroyIsLogged) {
    theApp.OnWndDestroy();
    const std::string log = CloseAndReadLog();
    EXPECT_NE(log.find("[INFO][CWebApp::OnWndDestroy::"), std::string::npos) << log;
    EXPECT_TRUE(log.ends_with("] wnd destory\n")) << log;
}

TEST(AfxMessageBox, AddsTheFrameworkIconAndTheAppNameCaption) {
    using namespace platform;
    struct Case {
        unsigned type;
        unsigned shown;
    };
    const std::vector<Case> cases = {
        {MB_OK, MB_OK | MB_ICONEXCLAMATION},
        {MB_YESNO, MB_YESNO | MB_ICONQUESTION},
        {MB_OK | MB_ICONINFORMATION, MB_OK | MB_ICONINFORMATION},
        {MB_YESNO | MB_ICONERROR, MB_YESNO | MB_ICONERROR},
    };
    for (const Case& c : cases) {
        std::string caption;
        unsigned shown = 0;
        SetMessageBoxHandler([&](const std::string&, const std::string& title, unsigned type) {
            caption = title;
            shown = type;
            return IDOK;
        });
        EXPECT_EQ(AfxMessageBox("text", c.type), IDOK);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(caption, theApp.GetAppName());
    }
    SetMessageBoxHandler(nullptr);
}

// The caption is the running program's name, also where no application object is at hand.
TEST(AfxMessageBox, TheCaptionIsTheLauncherContextsProgramName) {
    TestLauncherContext::Get().NameProgram("Launcher2");
    SetLauncherContext(&TestLauncherContext::Get());
    std::string caption;
    platform::SetMessageBoxHandler([&](const std::string&, const std::string& title, unsigned) {
        caption = title;
        return platform::IDOK;
    });
    AfxMessageBox("text", platform::MB_OK);
    platform::SetMessageBoxHandler(nullptr);
    EXPECT_EQ(caption, "Launcher2");
}
