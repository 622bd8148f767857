// One end-to-end scenario: the test build of the launcher copied as "Velkar" into a
// folder of its own, a site folder whose entry page may log in by itself, the demo
// server on the launcher's port, and what the demo game and the launcher leave behind.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "e2e/DemoServerRun.h"
#include "testkit/ChildRun.h"
#include "testkit/TempDir.h"
#include "testkit/WaitUntil.h"

class LauncherFixture : public ::testing::Test {
protected:
    // Every scenario has an account of its own (HOME and the XDG folders), so its log,
    // registry hive, shortcuts and lock start empty; the test process's are put back after.
    void SetUp() override;
    void TearDown() override;
    // Sets a variable of this process (and so of the launchers it starts) until TearDown.
    void SetEnvironment(const std::string& name, const std::string& value);

    // The entry page; once it has loaded it runs `script`, then reports a non-empty
    // `loginResult` ("true|payload") through the page bridge.
    void WriteEntryPage(const std::string& loginResult, const std::string& script = "");
    void StartServer(const std::string& archive, long long rate = 0);
    void StopServer();
    // `program` defaults to the launcher copy; `beforeExec` as in ChildOptions.
    std::unique_ptr<ChildRun> StartLauncher(const std::vector<std::string>& arguments = {},
                                            const std::string& program = "",
                                            const std::function<void()>& beforeExec = {});

    std::string AccountFolder() const { return m_root.Path() + "/account"; }
    std::string LauncherFolder() const { return m_root.Path() + "/games"; }
    std::string LauncherPath() const { return LauncherFolder() + "/Velkar"; }
    std::string InstallFolder() const { return LauncherFolder() + "/vk-pelisand"; }
    // The demo game's arguments once it has written all of them; nullopt while it has not.
    std::optional<std::vector<std::string>> GameArguments() const;
    void ForgetGameArguments() const;
    // The log of the launcher run last started under the program name `appName`.
    std::string Log(const std::string& appName = "Velkar") const;
    // The launcher's and the server's output, for a failing test's message.
    std::string Diagnostics() const;

    // True while no process runs a file named "vk.exe": a launcher started now does not
    // take the game for running. (Tests of other programs that run such a process hold
    // the same CTest resource lock as these.)
    static bool NoGameRuns();

    TempDir m_root{"velkar-e2e"};
    std::unique_ptr<DemoServerRun> m_server;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_savedEnvironment;
};

// The time-outs are generous: a launcher under Xvfb starts a browser engine.
inline constexpr std::chrono::seconds kLauncherTimeout{60};
inline constexpr std::chrono::seconds kDialogTimeout{30};
