// A program run as a child process of the test, its output going to a file. A child
// still running when the object goes, or when the test process ends, is killed.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class ChildRun {
public:
    // `beforeExec` runs in the child between fork and exec, so it may call only
    // async-signal-safe functions (dropping privileges, changing the environment's user).
    ChildRun(const std::vector<std::string>& argv, const std::string& outputPath,
             const std::function<void()>& beforeExec = {});
    ~ChildRun();
    ChildRun(const ChildRun&) = delete;
    ChildRun& operator=(const ChildRun&) = delete;

    pid_t Pid() const { return m_pid; }
    // The exit code, 128 + n for a death by signal n; nullopt while it still runs after `timeout`.
    std::optional<int> Wait(std::chrono::milliseconds timeout);
    bool Running();
    void Kill(int signal);

private:
    pid_t m_pid = -1;
    std::optional<int> m_status;
};
