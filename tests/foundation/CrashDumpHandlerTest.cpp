#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <sys/ptrace.h>
#include <unistd.h>
#include <vector>

#include "foundation/CrashDumpHandler.h"
#include "support/MinidumpReader.h"
#include "support/TestLauncherContext.h"
#include "testkit/ChildRun.h"
#include "testkit/TempDir.h"

namespace md = platform::minidump;
namespace fs = std::filesystem;

namespace {

const std::string kChild = VELKAR_CRASH_CHILD;

struct CrashRun {
    int status = -1;                      // as ChildRun::Wait answers it
    int signal = 0;                       // the signal that ended the child, 0 when it exited
    std::vector<std::uint32_t> threads;  // the ids the child announced before crashing
};

// Far beyond a crash and its dump, even under a sanitizer on a loaded machine.
constexpr std::chrono::minutes kChildLimit(5);

enum class Run { Plain, Traced, WithoutSanitizerHandlers };

CrashRun RunChild(const std::string& folder, const std::string& how, Run mode = Run::Plain) {
    ChildOptions options;
    options.captureOutput = true;
    if (mode == Run::Traced) {
        options.beforeExec = [] {
            if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
                ::_exit(90);
            }
        };
    }
    if (mode == Run::WithoutSanitizerHandlers) {
        const std::string handlers = "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0";
        const char* thread = std::getenv("TSAN_OPTIONS");
        options.environment = {"ASAN_OPTIONS=" + handlers,
                               "TSAN_OPTIONS=" + std::string(thread ? thread : "") + ":" + handlers};
    }
    ChildRun child({kChild, folder, how}, options);
    CrashRun run;
    run.status = child.Wait(kChildLimit).value_or(-1);
    run.signal = child.Signal();
    std::istringstream lines(child.Output());
    for (std::uint32_t id; lines >> id;) {
        run.threads.push_back(id);
    }
    return run;
}

std::vector<fs::path> DumpsUnder(const fs::path& folder) {
    std::vector<fs::path> dumps;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().extension() == ".dmp") {
            dumps.push_back(it->path());
        }
    }
    return dumps;
}

std::time_t LocalStamp(const std::tm& local) {
    std::tm copy = local;
    return ::timegm(&copy);
}

// From the clock the dump's name is read from: time() may read a coarser one, a tick
// behind it at a second's turn.
std::time_t LocalStampNow() {
    timespec realtime{};
    ::clock_gettime(CLOCK_REALTIME, &realtime);
    const std::time_t now = realtime.tv_sec;
    std::tm local{};
    ::localtime_r(&now, &local);
    return LocalStamp(local);
}

// The local time a dump name carries, when the name is "<app>_YYYY_MM_DD_hh_mm_ss.dmp".
std::optional<std::time_t> StampOfName(const std::string& name) {
    static const std::regex pattern(R"(velkar_crash_child_(\d{4})_(\d{2})_(\d{2})_(\d{2})_(\d{2})_(\d{2})\.dmp)");
    std::smatch match;
    if (!std::regex_match(name, match, pattern)) {
        return std::nullopt;
    }
    std::tm local{};
    local.tm_year = std::stoi(match[1]) - 1900;
    local.tm_mon = std::stoi(match[2]) - 1;
    local.tm_mday = std::stoi(match[3]);
    local.tm_hour = std::stoi(match[4]);
    local.tm_min = std::stoi(match[5]);
    local.tm_sec = std::stoi(match[6]);
    return LocalStamp(local);
}

bool InsideAModule(const std::vector<MinidumpReader::Module>& modules, std::uint64_t address, const std::string& name) {
    return std::any_of(modules.begin(), modules.end(), [&](const auto& m) {
        return m.base <= address && address < m.base + m.size && m.name.find(name) != std::string::npos;
    });
}

enum class Address { Fixed, Instruction, Any };

struct Crash {
    const char* how;
    int signal;
    Address address;
    std::uint64_t fixedAddress;
    const char* crashingModule;  // the module whose code faulted
};

void PrintTo(const Crash& crash, std::ostream* out) { *out << crash.how; }

class CrashDump : public ::testing::TestWithParam<Crash> {
protected:
    TempDir m_folder;
};

}  // namespace

TEST_P(CrashDump, EndsByTheSignalAndLeavesAStandardMinidump) {
    const Crash& crash = GetParam();
    const std::time_t before = LocalStampNow();
    const CrashRun run = RunChild(m_folder.Path(), crash.how);
    const std::time_t after = LocalStampNow();

    ASSERT_NE(run.signal, 0) << "status " << run.status;
    EXPECT_EQ(run.signal, crash.signal);
    ASSERT_EQ(run.threads.size(), 1u);
    const auto dumps = DumpsUnder(m_folder.Path());
    ASSERT_EQ(dumps.size(), 1u);
    EXPECT_EQ(dumps[0].parent_path(), fs::path(m_folder.Path()));
    const auto stamp = StampOfName(dumps[0].filename().string());
    ASSERT_TRUE(stamp) << dumps[0];
    EXPECT_GE(*stamp, before);
    EXPECT_LE(*stamp, after);
    EXPECT_EQ(fs::status(dumps[0]).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    const MinidumpReader dump(dumps[0].string());
    const auto header = dump.Header();
    ASSERT_TRUE(header);
    EXPECT_EQ(header->Signature, md::MINIDUMP_SIGNATURE);
    EXPECT_EQ(header->Version & 0xFFFF, md::MINIDUMP_VERSION);
    EXPECT_EQ(header->Flags, g_dumpType);
    std::set<std::uint32_t> types;
    for (const auto& entry : dump.Directory()) {
        EXPECT_TRUE(types.insert(entry.StreamType).second) << "stream " << entry.StreamType << " twice";
        EXPECT_TRUE(dump.Data(entry.Location)) << "stream " << entry.StreamType << " lies outside the file";
    }
    EXPECT_EQ(types, (std::set<std::uint32_t>{md::ThreadListStream, md::ModuleListStream, md::MemoryListStream,
                                             md::ExceptionStream, md::SystemInfoStream, md::MiscInfoStream, 0x10001}));
    EXPECT_EQ(dump.Stream(0x10001)->Location.DataSize, 0u);

    const auto exception = dump.Exception();
    ASSERT_TRUE(exception);
    EXPECT_EQ(exception->ThreadId, run.threads[0]);
    EXPECT_EQ(exception->ExceptionRecord.ExceptionCode, static_cast<std::uint32_t>(crash.signal));
    const auto threads = dump.Threads();
    ASSERT_EQ(threads.size(), 1u);
    EXPECT_EQ(threads[0].ThreadId, run.threads[0]);
    const auto context = dump.Read<md::CONTEXT_AMD64_RECORD>(threads[0].ThreadContext.Rva);
    ASSERT_TRUE(context);
    EXPECT_GT(threads[0].Stack.Memory.DataSize, 0u);
    EXPECT_LT(context->Rsp, threads[0].Stack.StartOfMemoryRange + threads[0].Stack.Memory.DataSize);
    if (std::string(crash.how) != "stack-overflow") {  // there the pointer went past the stack's end
        EXPECT_LE(threads[0].Stack.StartOfMemoryRange, context->Rsp);
    }
    const auto address = exception->ExceptionRecord.ExceptionAddress;
    switch (crash.address) {
        case Address::Fixed: EXPECT_EQ(address, crash.fixedAddress); break;
        case Address::Instruction: EXPECT_EQ(address, context->Rip); break;
        case Address::Any: EXPECT_NE(address, 0u); break;
    }

    const auto modules = dump.Modules();
    EXPECT_TRUE(std::any_of(modules.begin(), modules.end(), [](const auto& m) {
        return m.name == fs::canonical(kChild).string() && !m.buildId.empty();
    })) << "the crashed program is not listed";
    EXPECT_TRUE(InsideAModule(modules, context->Rip, crash.crashingModule)) << std::hex << context->Rip;
}

INSTANTIATE_TEST_SUITE_P(
    Signals, CrashDump,
    ::testing::Values(Crash{"segv-main", SIGSEGV, Address::Fixed, 0x10, "velkar_crash_child"},
                      Crash{"segv-worker", SIGSEGV, Address::Fixed, 0x20, "velkar_crash_child"},
                      Crash{"stack-overflow", SIGSEGV, Address::Any, 0, "velkar_crash_child"},
                      Crash{"bus", SIGBUS, Address::Any, 0, "velkar_crash_child"},
                      Crash{"fpe", SIGFPE, Address::Instruction, 0, "velkar_crash_child"},
                      Crash{"ill", SIGILL, Address::Instruction, 0, "velkar_crash_child"},
                      Crash{"abort", SIGABRT, Address::Instruction, 0, "libc.so"}),
    [](const auto& info) {
        std::string name = info.param.how;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

TEST(CrashDumpHandler, TwoThreadsCrashingAtOnceLeaveOneDump) {
    TempDir folder;
    const CrashRun run = RunChild(folder.Path(), "segv-two-workers");
    ASSERT_NE(run.signal, 0) << "status " << run.status;
    EXPECT_EQ(run.signal, SIGSEGV);
    const auto dumps = DumpsUnder(folder.Path());
    ASSERT_EQ(dumps.size(), 1u);
    const auto exception = MinidumpReader(dumps[0].string()).Exception();
    ASSERT_TRUE(exception);
    EXPECT_NE(std::find(run.threads.begin(), run.threads.end(), exception->ThreadId), run.threads.end());
}

TEST(CrashDumpHandler, NoDumpWhereTheFolderCannotTakeOne) {
    TempDir root;
    { std::ofstream(root.Path() + "/a-file") << "not a folder"; }
    std::vector<std::string> folders = {root.Path() + "/missing", root.Path() + "/a-file"};
    if (::geteuid() != 0) {  // root writes into any folder
        fs::create_directory(root.Path() + "/read-only");
        fs::permissions(root.Path() + "/read-only", fs::perms::owner_read | fs::perms::owner_exec);
        folders.push_back(root.Path() + "/read-only");
    }
    for (const auto& folder : folders) {
        const CrashRun run = RunChild(folder, "segv-main");
        ASSERT_NE(run.signal, 0) << folder;
        EXPECT_EQ(run.signal, SIGSEGV) << folder;
    }
    EXPECT_TRUE(DumpsUnder(root.Path()).empty());
}

TEST(CrashDumpHandler, NoDumpUnderADebugger) {
    TempDir folder;
    const CrashRun run = RunChild(folder.Path(), "segv-main", Run::Traced);
    if (run.signal == 0 && run.status == 90) {
        GTEST_SKIP() << "this system does not let a process be traced";
    }
    ASSERT_NE(run.signal, 0) << "status " << run.status;
    EXPECT_EQ(run.signal, SIGSEGV);
    EXPECT_EQ(run.threads.size(), 1u);
    EXPECT_TRUE(DumpsUnder(folder.Path()).empty());
}

TEST(CrashDumpHandler, NoDumpAfterUninstall) {
    TempDir folder;
    // The actions put back are the sanitizer's in a sanitized build, which exit rather than
    // die by the signal; without them they are the default ones.
    const CrashRun run = RunChild(folder.Path(), "segv-after-uninstall", Run::WithoutSanitizerHandlers);
    ASSERT_NE(run.signal, 0) << "status " << run.status;
    EXPECT_EQ(run.signal, SIGSEGV);
    EXPECT_TRUE(DumpsUnder(folder.Path()).empty());
}

TEST(CrashDumpHandler, LldbReadsTheDump) {
    if (std::system("command -v lldb > /dev/null 2>&1") != 0) {
        GTEST_SKIP() << "lldb is not installed (Debian package lldb)";
    }
    TempDir folder;
    const CrashRun run = RunChild(folder.Path(), "segv-worker");
    const auto dumps = DumpsUnder(folder.Path());
    ASSERT_EQ(dumps.size(), 1u);
    ASSERT_EQ(run.threads.size(), 1u);
    ChildOptions options;
    options.captureOutput = true;
    options.errorsToo = true;
    options.searchPath = true;
    ChildRun lldb({"lldb", "--batch", "--core", dumps[0].string(), "-o", "thread list", "-o", "bt"}, options);
    ASSERT_TRUE(lldb.Wait(kChildLimit)) << "lldb did not end";
    const std::string output = lldb.Output();
    EXPECT_NE(output.find("tid = " + std::to_string(run.threads[0])), std::string::npos) << output;
    EXPECT_NE(output.find("stop reason = signal SIGSEGV"), std::string::npos) << output;
    EXPECT_NE(output.find("velkar_crash_child`(anonymous namespace)::WriteThrough"), std::string::npos) << output;
}

TEST(CrashDumpHandler, InstallsOnceAndUninstallPutsThePreviousActionsBack) {
    const auto previous = [](int, siginfo_t*, void*) {};
    struct sigaction mine {};
    mine.sa_sigaction = previous;
    mine.sa_flags = SA_SIGINFO;
    ::sigaction(SIGBUS, &mine, nullptr);
    stack_t stackBefore{};
    ::sigaltstack(nullptr, &stackBefore);

    TempDir first;
    TestLauncherContext::Get().SettleFolders(first.Path());
    InstallCrashDumpHandler();
    EXPECT_EQ(g_strDumpPrefix, first.Path() + "/" + TestLauncherContext::Get().GetAppName());
    const CrashSignalActions* saved = g_pfnPrevExceptionFilter;
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->actions[1].sa_sigaction, +previous);
    for (const int signal : kCrashSignals) {
        struct sigaction now {};
        ::sigaction(signal, nullptr, &now);
        EXPECT_EQ(now.sa_sigaction, &CrashDumpExceptionFilter) << signal;
        EXPECT_TRUE(now.sa_flags & SA_ONSTACK) << signal;
    }
    stack_t stack{};
    ::sigaltstack(nullptr, &stack);
    EXPECT_EQ(stack.ss_flags & SS_DISABLE, 0);
    EXPECT_GE(stack.ss_size, 64u * 1024);

    TempDir second;
    TestLauncherContext::Get().SettleFolders(second.Path());
    InstallCrashDumpHandler();
    EXPECT_EQ(g_strDumpPrefix, second.Path() + "/" + TestLauncherContext::Get().GetAppName());
    EXPECT_EQ(g_pfnPrevExceptionFilter, saved);
    EXPECT_EQ(saved->actions[1].sa_sigaction, +previous);

    UninstallCrashDumpHandler();
    struct sigaction now {};
    ::sigaction(SIGBUS, nullptr, &now);
    EXPECT_EQ(now.sa_sigaction, +previous);
    ::sigaction(SIGSEGV, nullptr, &now);
    EXPECT_NE(now.sa_sigaction, &CrashDumpExceptionFilter);
    EXPECT_EQ(g_pfnPrevExceptionFilter, saved);
    ::sigaltstack(nullptr, &stack);
    EXPECT_EQ(stack.ss_sp, stackBefore.ss_sp);
    EXPECT_EQ(stack.ss_flags, stackBefore.ss_flags);
}
