#include "foundation/CrashDumpHandler.h"

#include <atomic>
#include <climits>
#include <ctime>
#include <fmt/format.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "foundation/DumpFileName.h"
#include "foundation/LauncherContext.h"
#include "platform/DebuggerPresence.h"
#include "platform/LocalClock.h"
#include "platform/SignalSafeFile.h"

std::string g_strDumpPrefix;
const CrashSignalActions* g_pfnPrevExceptionFilter = nullptr;
const platform::MINIDUMP_TYPE g_dumpType = platform::MiniDumpNormal;

namespace {
constexpr std::uint32_t kUserStreamType = 0x10001;
constexpr std::size_t kAltStackSize = 64 * 1024;

// Everything the handler touches is made ready at install: it must not allocate.
CrashSignalActions s_previousActions;
platform::LocalClock s_clock;
platform::MinidumpWriter* s_pWriter = nullptr;
char s_dumpPath[PATH_MAX];
std::atomic<pid_t> s_crashingThread{0};
void* s_pAltStack = nullptr;
stack_t s_previousAltStack{};

void ArmAlternateStack() {
    void* memory = ::mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (memory == MAP_FAILED) {
        return;
    }
    stack_t stack{};
    stack.ss_sp = memory;
    stack.ss_size = kAltStackSize;
    if (::sigaltstack(&stack, &s_previousAltStack) != 0) {
        ::munmap(memory, kAltStackSize);
        return;
    }
    s_pAltStack = memory;
}

void DisarmAlternateStack() {
    stack_t current{};
    if (s_pAltStack == nullptr || ::sigaltstack(nullptr, &current) != 0 || current.ss_sp != s_pAltStack) {
        return;
    }
    if (::sigaltstack(&s_previousAltStack, nullptr) == 0) {
        ::munmap(s_pAltStack, kAltStackSize);
        s_pAltStack = nullptr;
    }
}

void WriteDump(int signal, const siginfo_t* info, const void* context, pid_t thread) {
    if (!FormatDumpFileName(s_dumpPath, sizeof(s_dumpPath), g_strDumpPrefix, s_clock.Now())) {
        return;
    }
    auto file = platform::SignalSafeFile::CreateAlways(s_dumpPath);
    if (!file.IsOpen()) {
        return;
    }
    const platform::MINIDUMP_USER_STREAM userStream{kUserStreamType, 0, nullptr};
    const platform::CrashSignal crash{static_cast<std::uint32_t>(thread), signal, info,
                                      static_cast<const ucontext_t*>(context)};
    s_pWriter->Write(file, g_dumpType, crash, &userStream, 1);
}

// Ends the process by `signal` with its default action, as if no handler had been there.
void EndBySignal(int signal, const siginfo_t* info, pid_t thread) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    // A processor fault recurs when the handler returns; a sent signal has to be sent again.
    // It stays pending until the handler returns, as it is blocked here.
    if (info->si_code <= 0 || signal == SIGABRT) {
        ::syscall(SYS_tgkill, ::getpid(), thread, signal);
    }
}
}  // namespace

void InstallCrashDumpHandler() {
    g_strDumpPrefix = fmt::format("{}/{}", GetLauncherContext().GetInstallPath(), GetLauncherContext().GetAppName());
    if (g_pfnPrevExceptionFilter != nullptr) {
        return;
    }
    s_clock.Prepare(std::time(nullptr));
    s_pWriter = new platform::MinidumpWriter();  // never destroyed: a thread may crash during exit
    ArmAlternateStack();
    struct sigaction action {};
    action.sa_sigaction = CrashDumpExceptionFilter;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (const int signal : kCrashSignals) {
        sigaddset(&action.sa_mask, signal);
    }
    for (std::size_t i = 0; i < std::size(kCrashSignals); ++i) {
        ::sigaction(kCrashSignals[i], &action, &s_previousActions.actions[i]);
    }
    g_pfnPrevExceptionFilter = &s_previousActions;
}

void UninstallCrashDumpHandler() {
    if (g_pfnPrevExceptionFilter == nullptr) {
        return;
    }
    for (std::size_t i = 0; i < std::size(kCrashSignals); ++i) {
        ::sigaction(kCrashSignals[i], &g_pfnPrevExceptionFilter->actions[i], nullptr);
    }
    DisarmAlternateStack();
}

void CrashDumpExceptionFilter(int signal, siginfo_t* info, void* context) {
    const auto thread = static_cast<pid_t>(::syscall(SYS_gettid));
    // One dump per process: the writer's buffers are shared, and the first crash ends the
    // process anyway, so a second crashing thread waits for that.
    pid_t none = 0;
    if (!s_crashingThread.compare_exchange_strong(none, thread)) {
        for (;;) {
            ::pause();
        }
    }
    if (!platform::IsDebuggerPresent()) {
        WriteDump(signal, info, context, thread);
    }
    EndBySignal(signal, info, thread);
}
