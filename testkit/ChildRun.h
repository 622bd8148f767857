// A child process of a test or benchmark: a program run by fork and exec, or a function
// run in a fork of the caller. A child still running when the object goes is killed, as
// is one whose parent process ends.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct ChildOptions {
    // Where standard output goes: the caller's own when empty, else appended to this file.
    std::string outputFile;
    // Standard output kept for Output() instead.
    bool captureOutput = false;
    // Standard error goes where standard output goes; else it stays the caller's.
    bool errorsToo = false;
    // The program is looked up on PATH when its name holds no "/".
    bool searchPath = false;
    // "NAME=value" entries set in the child's environment over the caller's.
    std::vector<std::string> environment;
    // Blocked from the child's first instruction on, so that one sent early waits for the
    // child's own handling instead of ending it.
    std::vector<int> blockedSignals;
    // Runs in the child between fork and exec, so it may call only async-signal-safe
    // functions (dropping privileges, asking to be traced).
    std::function<void()> beforeExec;
};

class ChildRun {
public:
    ChildRun(const std::vector<std::string>& argv, const ChildOptions& options = {});
    // Runs `body` in a fork of the caller, without exec; its result (0..255) is the exit code.
    explicit ChildRun(const std::function<int()>& body);
    ~ChildRun();
    ChildRun(const ChildRun&) = delete;
    ChildRun& operator=(const ChildRun&) = delete;

    pid_t Pid() const { return m_pid; }
    // The exit code, 128 + n for a death by signal n, -1 when the child could not be
    // started or waited for; nullopt while it still runs after `timeout`. A traced child's
    // stops are continued, their signals handed on.
    std::optional<int> Wait(std::chrono::milliseconds timeout);
    // The signal that ended the child; 0 when it exited by itself or has not ended.
    int Signal() const { return m_signal; }
    bool Running();
    void Kill(int signal);
    // What the child wrote to standard output, with captureOutput.
    std::string Output() const;

private:
    void Start(const std::function<void()>& inChild, const ChildOptions& options);
    bool Reap();

    pid_t m_pid = -1;
    int m_pidFd = -1;
    int m_outputFd = -1;
    std::optional<int> m_status;
    int m_signal = 0;
};
