// These tests run processes named like the game ("vk.exe"): an end-to-end launcher started
// meanwhile would take one for a running game and refuse to start, so they take turns
// with the end-to-end tests.
// ctest: LABELS platform RESOURCE_LOCK x_input
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/ProcessList.h"
#include "testkit/ChildRun.h"
#include "testkit/TempDir.h"
#include "testkit/WaitUntil.h"

namespace {

bool Lists(pid_t pid, const std::string& exeFile) {
    std::vector<platform::ProcessEntry> processes;
    EXPECT_TRUE(platform::ProcessList().Snapshot(&processes));
    return std::any_of(processes.begin(), processes.end(), [&](const auto& process) {
        return process.pid == pid && process.exeFile == exeFile;
    });
}

}  // namespace

TEST(ProcessList, NamesEachProcessByItsExecutableFile) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").filename().string();
    EXPECT_TRUE(Lists(getpid(), self));

    TempDir folder;
    // A name longer than the kernel's 15-byte command name, with a blank in it.
    const std::string program = folder.Path() + "/a long game name.exe";
    std::filesystem::copy_file("/bin/sleep", program);
    ChildRun child({program, "30"});
    const pid_t pid = child.Pid();
    ASSERT_GT(pid, 0);
    // Listed once the started process runs the new file.
    EXPECT_TRUE(WaitUntil([&] { return Lists(pid, "a long game name.exe"); }, std::chrono::seconds(30)));
    child.Kill(SIGKILL);
    ASSERT_TRUE(child.Wait(std::chrono::seconds(30)));
    EXPECT_FALSE(Lists(pid, "a long game name.exe"));
}

TEST(ProcessList, AnEndedProcessNotYetReapedIsNotListed) {
    TempDir folder;
    const std::string program = folder.Path() + "/vk.exe";
    std::filesystem::copy_file("/bin/true", program);
    ChildRun child({program});
    const pid_t pid = child.Pid();
    ASSERT_GT(pid, 0);
    // Ended but not waited for: a zombie until the child is reaped at the end.
    siginfo_t info{};
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT), 0);
    EXPECT_FALSE(Lists(pid, "vk.exe"));
}

TEST(ProcessList, ANamedListHoldsOnlyTheProcessesOfThatFile) {
    TempDir folder;
    const auto start = [&](const std::string& name) {
        const std::string program = folder.Path() + "/" + name;
        std::filesystem::copy_file("/bin/sleep", program);
        return std::make_unique<ChildRun>(std::vector<std::string>{program, "30"});
    };
    const auto gameRun = start("vk.exe");
    const auto otherRun = start("vk.exe.old");
    const pid_t game = gameRun->Pid();
    const pid_t other = otherRun->Pid();
    ASSERT_GT(game, 0);
    ASSERT_GT(other, 0);
    const platform::ProcessList games("vk.exe");
    std::vector<platform::ProcessEntry> processes;
    const auto listed = [&](pid_t pid) {
        return std::any_of(processes.begin(), processes.end(),
                           [&](const auto& process) { return process.pid == pid; });
    };
    // The new process runs sleep's file until its exec has replaced it.
    bool snapshots = true;
    EXPECT_TRUE(WaitUntil([&] { return !(snapshots = games.Snapshot(&processes)) || listed(game); },
                          std::chrono::seconds(60)));
    ASSERT_TRUE(snapshots);
    EXPECT_FALSE(listed(other));
    EXPECT_FALSE(listed(getpid()));
    for (const platform::ProcessEntry& process : processes) {
        EXPECT_EQ(process.exeFile, "vk.exe") << process.pid;
    }

    // Ended but not yet waited for: a match is still looked at closely.
    gameRun->Kill(SIGKILL);
    siginfo_t info{};
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(game), &info, WEXITED | WNOWAIT), 0);
    ASSERT_TRUE(games.Snapshot(&processes));
    EXPECT_FALSE(listed(game));
}
