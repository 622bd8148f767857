/*
 * Starts a child by fork, then either execs a program with a merged environment or calls a
 * function whose result becomes the exit code. Start blocks all signals across the fork, redirects
 * output to a memfd or an appended file, arms a parent-death SIGKILL and sets the child's mask
 * before running it. Reap collects the status without blocking and resumes ptrace stops. Wait
 * polls a pid descriptor until its deadline, and Running and Kill build on a zero-timeout Wait.
 */
#include "testkit/ChildRun.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "testkit/ArgumentVector.h"

extern char** environ;

namespace {

// A traced child stops without the pid becoming ready: its stops are looked for this often.
constexpr std::chrono::milliseconds kStopCheck(50);

// An entry replaces any inherited variable of the same name, so "PATH=/x" drops the inherited
// PATH; an entry without '=' matches by its whole text.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& entries) {
    const auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string name = nameOf(*entry);
        if (std::none_of(entries.begin(), entries.end(), [&](const auto& e) { return nameOf(e) == name; })) {
            environment.emplace_back(*entry);
        }
    }
    environment.insert(environment.end(), entries.begin(), entries.end());
    return environment;
}

}  // namespace

ChildRun::ChildRun(const std::vector<std::string>& argv, const ChildOptions& options) {
    // args and envp point into argv and environment, which stay alive until Start returns; the
    // child uses its own copy of them after fork.
    const std::vector<char*> args = ArgumentVector(argv);
    const std::vector<std::string> environment = EnvironmentWith(options.environment);
    const std::vector<char*> envp = ArgumentVector(environment);
    Start(
        [&] {
            if (options.searchPath) {
                ::execvpe(args[0], args.data(), envp.data());
            } else {
                ::execve(args[0], args.data(), envp.data());
            }
        },
        options);
}

ChildRun::ChildRun(const std::function<int()>& body) {
    Start(
        [&] {
            const int result = body();
            // _exit skips stdio flushing; the result keeps its low byte, so 256 exits as 0.
            std::fflush(nullptr);
            ::_exit(result & 0xFF);
        },
        {});
}

void ChildRun::Start(const std::function<void()>& inChild, const ChildOptions& options) {
    int output = -1;
    if (options.captureOutput) {
        // Kept in m_outputFd for Output(); MFD_CLOEXEC does not carry to the dup2 copies the
        // exec'd program writes to.
        output = m_outputFd = ::memfd_create("child-output", MFD_CLOEXEC);
    } else if (!options.outputFile.empty()) {
        output = ::open(options.outputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    }
    // Every signal held back until the child has set its own mask: one sent right after
    // the start waits instead of meeting the caller's handlers in the child.
    sigset_t all;
    sigset_t previous;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    sigset_t childMask = previous;
    for (const int signal : options.blockedSignals) {
        ::sigaddset(&childMask, signal);
    }
    // Flushing before fork keeps buffered output from being written twice, once by each process.
    std::fflush(nullptr);
    const pid_t parent = ::getpid();
    m_pid = ::fork();
    if (m_pid == 0) {
        if (output >= 0) {
            ::dup2(output, STDOUT_FILENO);
            if (options.errorsToo) {
                ::dup2(output, STDERR_FILENO);
            }
        }
        if (options.beforeExec) {
            options.beforeExec();
        }
        // A test killed at its time limit takes its children along: a server left behind
        // would hold the next test's port. Set after beforeExec, whose change of user would
        // clear it.
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) {
            ::_exit(127);
        }
        ::sigprocmask(SIG_SETMASK, &childMask, nullptr);
        inChild();
        ::_exit(127);
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    // The parent closes its copy of an output file; the memfd stays open for Output().
    if (output >= 0 && output != m_outputFd) {
        ::close(output);
    }
    if (m_pid < 0) {
        m_status = -1;
        return;
    }
    // On failure m_pidFd is -1 and Wait only sleeps between checks.
    m_pidFd = static_cast<int>(::syscall(SYS_pidfd_open, m_pid, 0));
}

ChildRun::~ChildRun() {
    if (Running()) {
        Kill(SIGKILL);
        Wait(std::chrono::seconds(10));
    }
    for (const int fd : {m_pidFd, m_outputFd}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

bool ChildRun::Reap() {
    // Loops because a traced stop is not an end: after PTRACE_CONT it checks again; an error
    // return records -1.
    while (!m_status) {
        int status = 0;
        const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
        if (done == 0) {
            return false;
        }
        if (done != m_pid) {
            m_status = -1;
        } else if (WIFSTOPPED(status)) {
            // SIGTRAP stops come from tracing and are swallowed; any other stop signal is
            // delivered on continue.
            const int signal = WSTOPSIG(status);
            ::ptrace(PTRACE_CONT, m_pid, nullptr, signal == SIGTRAP ? 0 : signal);
        } else if (WIFSIGNALED(status)) {
            m_signal = WTERMSIG(status);
            // A death by SIGKILL (9) reads as 137.
            m_status = 128 + m_signal;
        } else {
            m_status = WEXITSTATUS(status);
        }
    }
    return true;
}

std::optional<int> ChildRun::Wait(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!Reap()) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left <= std::chrono::milliseconds(0)) {
            return std::nullopt;
        }
        // Wakes as the child ends; without a pid descriptor (an old kernel) it only sleeps.
        pollfd ended{m_pidFd, POLLIN, 0};
        ::poll(&ended, 1, static_cast<int>(std::min(left, kStopCheck).count()));
    }
    return m_status;
}

bool ChildRun::Running() { return !Wait(std::chrono::milliseconds(0)); }

void ChildRun::Kill(int signal) {
    // A reaped child is skipped, since its pid may be reused by now.
    if (Running()) {
        ::kill(m_pid, signal);
    }
}

std::string ChildRun::Output() const {
    std::string output;
    char buffer[4096];
    off_t offset = 0;
    // pread reads all output so far without moving the file position, so it can be called again.
    for (ssize_t count; m_outputFd >= 0 && (count = ::pread(m_outputFd, buffer, sizeof buffer, offset)) > 0;) {
        output.append(buffer, static_cast<std::size_t>(count));
        offset += count;
    }
    return output;
}
