/*
 * Runs a program in a forked child whose stdout and stderr are appended to a file, then follows
 * its end by polling waitpid without blocking. Once the exit status has been taken it is cached in
 * m_status, and Wait, Running and Kill all read that cache. The destructor kills and reaps any
 * child still running.
 */
#include "e2e/ChildRun.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

#include "testkit/ArgumentVector.h"
#include "testkit/WaitUntil.h"

ChildRun::ChildRun(const std::vector<std::string>& argv, const std::string& outputPath,
                   const std::function<void()>& beforeExec) {
    const std::vector<char*> args = ArgumentVector(argv);
    // If the open fails, `output` is -1 and the child keeps the test's own streams. O_CLOEXEC
    // closes this descriptor in the new program, while the dup2 copies on 1 and 2 stay open.
    const int output = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    // Without this flush, stdio text still buffered would be written twice, once by the parent and
    // once by the child.
    std::fflush(nullptr);
    // Taken before fork so the child can tell whether the parent died before PR_SET_PDEATHSIG took
    // effect.
    const pid_t parent = ::getpid();
    m_pid = ::fork();
    if (m_pid == 0) {
        if (output >= 0) {
            ::dup2(output, STDOUT_FILENO);
            ::dup2(output, STDERR_FILENO);
        }
        if (beforeExec) {
            beforeExec();
        }
        // A test killed at its time limit takes its children along: a server left
        // behind would hold the next scenario's port. Set after beforeExec, whose change
        // of user would clear it.
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) {
            ::_exit(127);
        }
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    // The child has its own copies; the parent's copy is closed here even when fork failed.
    if (output >= 0) {
        ::close(output);
    }
    if (m_pid < 0) {
        throw std::runtime_error("fork failed");
    }
}

// The wait is capped at ten seconds.
ChildRun::~ChildRun() {
    if (Running()) {
        Kill(SIGKILL);
        Wait(std::chrono::seconds(10));
    }
}

std::optional<int> ChildRun::Wait(std::chrono::milliseconds timeout) {
    WaitUntil(
        [this] {
            int status = 0;
            // After the status is cached, waitpid is not called again. A return of 0 means the
            // child still runs. For example, a death by SIGKILL (9) gives 137.
            const pid_t done = m_status ? 0 : ::waitpid(m_pid, &status, WNOHANG);
            if (done == m_pid) {
                m_status = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
            } else if (done < 0) {
                // A waitpid error ends the waiting with -1.
                m_status = -1;
            }
            return m_status.has_value();
        },
        timeout);
    return m_status;
}

// A zero timeout makes this a single check.
bool ChildRun::Running() { return !Wait(std::chrono::milliseconds(0)); }

void ChildRun::Kill(int signal) {
    if (Running()) {
        ::kill(m_pid, signal);
    }
}
