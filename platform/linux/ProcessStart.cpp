#include "platform/ProcessStart.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace platform {

namespace {

// Runs in the forked child, so only async-signal-safe calls: reports errno on the pipe
// when anything fails, and never returns.
[[noreturn]] void RunChild(int program, char* const* argv, const char* folder, int report) {
    for (int signal = 1; signal < NSIG; ++signal) {
        struct sigaction action {};
        action.sa_handler = SIG_DFL;
        ::sigaction(signal, &action, nullptr);  // fails for the few that cannot be changed
    }
    ::setsid();
    // Every descriptor but the standard three goes at the exec, also those another
    // thread opened without close-on-exec; the program's own is needed until then.
    if (::chdir(folder) == 0 && ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) {
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::fexecve(program, argv, environ);
    }
    const int error = errno;
    [[maybe_unused]] const ssize_t written = ::write(report, &error, sizeof error);
    ::_exit(127);
}

}  // namespace

int StartProcess(const FileDescriptor& program, const std::vector<std::string>& arguments,
                 const std::string& workingFolder, int* error) {
    const auto fail = [error](int code) {
        if (error) {
            *error = code;
        }
        return -1;
    };
    if (!program.IsValid() || arguments.empty()) {
        return fail(EINVAL);
    }
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return fail(errno);
    }
    FileDescriptor reader(ends[0]);
    FileDescriptor writer(ends[1]);
    // No handler of the launcher may run in the child before the defaults are back.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    const pid_t pid = ::fork();
    if (pid == 0) {
        RunChild(program.Get(), argv.data(), workingFolder.c_str(), writer.Get());
    }
    const int forkError = errno;
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    writer.Close();
    if (pid < 0) {
        return fail(forkError);
    }
    // The pipe closes at a successful exec; an errno on it means the child failed.
    int childError = 0;
    ssize_t got;
    do {
        got = ::read(reader.Get(), &childError, sizeof childError);
    } while (got < 0 && errno == EINTR);
    if (got > 0) {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        return fail(childError);
    }
    if (error) {
        *error = 0;
    }
    return static_cast<int>(pid);
}

bool MakeExecutableForOwner(const FileDescriptor& program, int* error) {
    struct stat status {};
    const bool made = ::fstat(program.Get(), &status) == 0 &&
                      ((status.st_mode & S_IXUSR) != 0 ||
                       ::fchmod(program.Get(), (status.st_mode & 07777) | S_IXUSR) == 0);
    if (!made && error) {
        *error = errno;
    }
    return made;
}

}  // namespace platform
