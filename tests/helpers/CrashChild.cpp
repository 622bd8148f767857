// A program that installs the crash-dump handler for the folder it is given and then
// crashes the way it is told, so that tests watch a real crash from outside.
// Usage: velkar_crash_child <install folder> <how>. Every thread about to crash first
// prints its thread id on a line of its own.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "foundation/CrashDumpHandler.h"
#include "foundation/LauncherContext.h"
#include "support/TestLauncherContext.h"

namespace {

void AnnounceThread() {
    std::printf("%ld\n", static_cast<long>(::syscall(SYS_gettid)));
    std::fflush(stdout);
}

[[gnu::noinline]] void WriteThrough(std::uintptr_t address) {
    AnnounceThread();
    *reinterpret_cast<volatile int*>(address) = 1;
}

[[gnu::noinline]] void CrashOnWorker() {
    std::thread worker([] { WriteThrough(0x20); });
    worker.join();
}

[[gnu::noinline]] void CrashOnTwoWorkersAtOnce() {
    std::atomic<int> ready{0};
    auto crash = [&ready] {
        ready.fetch_add(1);
        while (ready.load() < 2) {
        }
        WriteThrough(0x30);
    };
    std::thread first(crash);
    std::thread second(crash);
    first.join();
    second.join();
}

// The sanitizer would report the division itself; the processor is to fault here.
[[gnu::noinline, gnu::no_sanitize_undefined]] void DivideByZero() {
    AnnounceThread();
    volatile int dividend = 7;
    volatile int zero = 0;
    std::printf("%d\n", dividend / zero);
}

[[gnu::noinline]] void ExecuteUndefinedInstruction() {
    AnnounceThread();
    __builtin_trap();
}

[[gnu::noinline]] void ReadBeyondMappedFile() {
    const int file = ::memfd_create("empty", 0);
    auto* page = static_cast<volatile char*>(::mmap(nullptr, 4096, PROT_READ, MAP_SHARED, file, 0));
    AnnounceThread();
    std::printf("%d\n", page[0]);
}

[[gnu::noinline]] int Recurse(int depth) {
    if (depth < 0) {  // never: keeps the compiler from seeing an endless recursion
        return 0;
    }
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    return Recurse(depth + 1) + frame[0];
}

[[gnu::noinline]] void OverflowTheStack() {
    AnnounceThread();
    std::printf("%d\n", Recurse(0));
}

[[gnu::noinline]] void Abort() {
    AnnounceThread();
    std::abort();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <install folder> <how>\n", argv[0]);
        return 2;
    }
    TestLauncherContext::Get().SettleFolders(argv[1]);
    SetLauncherContext(&TestLauncherContext::Get());
    InstallCrashDumpHandler();
    const std::string how = argv[2];
    if (how == "segv-main") {
        WriteThrough(0x10);
    } else if (how == "segv-worker") {
        CrashOnWorker();
    } else if (how == "segv-two-workers") {
        CrashOnTwoWorkersAtOnce();
    } else if (how == "fpe") {
        DivideByZero();
    } else if (how == "ill") {
        ExecuteUndefinedInstruction();
    } else if (how == "bus") {
        ReadBeyondMappedFile();
    } else if (how == "stack-overflow") {
        OverflowTheStack();
    } else if (how == "abort") {
        Abort();
    } else if (how == "segv-after-uninstall") {
        UninstallCrashDumpHandler();
        WriteThrough(0x10);
    }
    return 3;
}
