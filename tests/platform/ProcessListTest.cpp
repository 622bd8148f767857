#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/ProcessList.h"
#include "support/TempDir.h"

extern char** environ;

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
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("30"), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ), 0);
    // Listed once the spawned process runs the new file.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool listed = false;
    while (!(listed = Lists(pid, "a long game name.exe")) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(listed);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    EXPECT_FALSE(Lists(pid, "a long game name.exe"));
}

TEST(ProcessList, AnEndedProcessNotYetReapedIsNotListed) {
    TempDir folder;
    const std::string program = folder.Path() + "/vk.exe";
    std::filesystem::copy_file("/bin/true", program);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ), 0);
    // Ended but not waited for: a zombie until the wait below.
    siginfo_t info{};
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT), 0);
    EXPECT_FALSE(Lists(pid, "vk.exe"));
    waitpid(pid, nullptr, 0);
}
