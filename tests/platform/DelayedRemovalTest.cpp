/*
 * Checks platform::ScheduleFolderRemoval, which returns the pid of a shell that sleeps for the
 * given delay and then deletes a folder, or -1 when nothing is scheduled. Each test either runs
 * the call in a forked child and then waits for the folder to vanish, or reaps the returned pid
 * itself with waitpid. The last test also inspects the sleeping shell through /proc to see which
 * descriptors it inherited.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/DelayedRemoval.h"
#include "support/ChildProcess.h"
#include "testkit/TempDir.h"
#include "testkit/WaitUntil.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The folder outlives the process that asked for its removal by the delay; then it goes
// whole, whatever characters its name holds, and nothing beside it goes.
TEST(DelayedRemoval, RemovesTheFolderAfterTheCallerEnded) {
    TempDir root;
    // The name mixes a blank, double and single quotes, a backtick and a $(...) substitution; if
    // it reached a shell unquoted, touch would create pwned in / or the temp root, which the last
    // two checks look for.
    const fs::path folder =
        fs::path(root.Path()) / "Program Files" / "vk \"x\" $(touch pwned); ` '";
    const fs::path sibling = fs::path(root.Path()) / "Program Files" / "other";
    fs::create_directories(folder / "client" / "vk");
    fs::create_directories(sibling);
    std::ofstream(folder / "Velkar.exe") << "launcher";
    std::ofstream(folder / "client" / "vk" / "vk.exe") << "game";

    const auto started = std::chrono::steady_clock::now();
    const auto schedule = [&] {
        // A positive pid becomes exit status 0 for RunInChild, so the process that asked for the
        // removal has already ended when the folder is watched.
        return platform::ScheduleFolderRemoval(folder.string(), 1500ms) > 0 ? 0 : 1;
    };
    ASSERT_EQ(RunInChild(schedule), 0);
    // Checked right after the child exits and well inside the 1.5 s delay, so the removal must not
    // have started yet.
    EXPECT_TRUE(fs::exists(folder / "Velkar.exe"));
    EXPECT_TRUE(GoneWithin(folder, std::chrono::seconds(30)));
    // Measured from before the child started, so a removal that skipped the sleep would finish
    // under 1500 ms and fail here.
    EXPECT_GE(std::chrono::steady_clock::now() - started, 1500ms);
    EXPECT_TRUE(fs::exists(sibling));
    EXPECT_FALSE(fs::exists("/pwned"));
    EXPECT_FALSE(fs::exists(fs::path(root.Path()) / "pwned"));
}

TEST(DelayedRemoval, AnEmptyPathRemovesNothing) {
    TempDir root;
    const fs::path previous = fs::current_path();
    fs::current_path(root.Path());
    // Run inside the temp folder so that an empty path taken as the current folder would empty it,
    // which the existence check after restoring the folder would catch.
    EXPECT_EQ(platform::ScheduleFolderRemoval("", 0ms), -1);
    fs::current_path(previous);
    EXPECT_TRUE(fs::exists(root.Path()));
}

TEST(DelayedRemoval, RelativeFoldersMeanTheCurrentFolder) {
    TempDir root;
    fs::create_directories(fs::path(root.Path()) / "vk-pelisand" / "client");
    const fs::path previous = fs::current_path();
    fs::current_path(root.Path());
    // The working folder is restored right after the call, so the test expects the relative name
    // to be taken from the folder current during the call.
    const pid_t pid = platform::ScheduleFolderRemoval("vk-pelisand", 0ms);
    fs::current_path(previous);
    ASSERT_GT(pid, 0);
    int status = 0;
    // The returned pid is this process's own child, so waitpid both waits for the removal and
    // reaps it.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_FALSE(fs::exists(fs::path(root.Path()) / "vk-pelisand"));
}

TEST(DelayedRemoval, TheShellHoldsNothingOfTheCaller) {
    TempDir root;
    const fs::path folder = fs::path(root.Path()) / "vk-pelisand";
    fs::create_directories(folder);
    std::ofstream(folder / "Velkar.exe") << "launcher";
    // Opened without close-on-exec, as a library might.
    const int held = ::open((folder / "Velkar.exe").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    // Long enough to look at the shell while it sleeps.
    const pid_t pid = platform::ScheduleFolderRemoval(folder.string(), 1000ms);
    ::close(held);
    // held was open when the shell was started and has been closed only here, so a copy the shell
    // kept would show in its fd list below.
    ASSERT_GT(pid, 0);
    // Once the shell has started its sleep, its own start-up (the loader's files) is over.
    const std::string proc = "/proc/" + std::to_string(pid);
    std::string children;
    WaitUntil(
        [&] {
            // The shell's sleep child shows in this children file once the shell waits on it;
            // until then the file is empty and >> leaves children empty, so the wait goes on.
            std::ifstream(proc + "/task/" + std::to_string(pid) + "/children") >> children;
            return !children.empty();
        },
        std::chrono::seconds(60));
    ASSERT_FALSE(children.empty()) << "the shell never started its sleep";
    std::set<std::string> descriptors;
    for (const auto& entry : fs::directory_iterator(proc + "/fd")) {
        descriptors.insert(entry.path().filename().string());
    }
    // Only the standard streams may remain; the held launcher file or any other descriptor of this
    // test would add a number.
    EXPECT_EQ(descriptors, (std::set<std::string>{"0", "1", "2"}));
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_FALSE(fs::exists(folder));
}
