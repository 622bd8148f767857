/*
 * Writes minidumps of this test from inside a SIGUSR1 handler and reads them back with
 * MinidumpReader. DumpFromHere stores a DumpRequest in a global, installs WriteDumpOnSignal,
 * raises the signal on the calling thread and restores the previous handler; the handler opens the
 * file and passes the thread id, signal info and register context to MinidumpWriter::Write. The
 * tests then check the header, stream directory, thread, exception, memory, system and module
 * data, and the false result for a full device and for too many user streams.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fmt/format.h>
#include <filesystem>
#include <set>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "platform/MinidumpWriter.h"
#include "support/MinidumpReader.h"
#include "testkit/FileBytes.h"
#include "testkit/TempDir.h"

namespace md = platform::minidump;

namespace {

// What the SIGUSR1 handler below writes with, set up before the signal is raised.
struct DumpRequest {
    platform::MinidumpWriter* writer = nullptr;
    const char* path = nullptr;
    const platform::MINIDUMP_USER_STREAM* streams = nullptr;
    std::size_t streamCount = 0;
    // Set by the handler and read after raise returns, since raise delivers the signal to the
    // calling thread before it returns.
    bool result = false;
};
// A global because a signal handler takes no user argument; DumpFromHere copies each request in
// before raising.
DumpRequest g_request;

void WriteDumpOnSignal(int signal, siginfo_t* info, void* context) {
    // A file that fails to open makes result false without calling Write.
    auto file = platform::SignalSafeFile::CreateAlways(g_request.path);
    // gettid gives the kernel thread id, the one the test later finds in the thread list and
    // exception stream.
    const platform::CrashSignal crash{static_cast<std::uint32_t>(::syscall(SYS_gettid)), signal, info,
                                      static_cast<const ucontext_t*>(context)};
    g_request.result = file.IsOpen() && g_request.writer->Write(file, platform::MiniDumpNormal, crash, g_request.streams,
                                                                g_request.streamCount);
}

// sizeof includes the closing NUL, so the search in the stack matches the NUL too.
const unsigned char kMarker[] = "a marker on the stack of the dumped thread";

// Raises SIGUSR1 with a recognisable pattern in this frame, so the dump must hold this stack.
[[gnu::noinline]] bool DumpFromHere(const DumpRequest& request) {
    // volatile keeps the compiler from dropping the array or keeping it only in registers, so its
    // bytes are in this frame's stack memory.
    volatile unsigned char marker[sizeof(kMarker)];
    for (std::size_t i = 0; i < sizeof(kMarker); ++i) {
        marker[i] = kMarker[i];
    }
    g_request = request;
    struct sigaction action {};
    action.sa_sigaction = WriteDumpOnSignal;
    action.sa_flags = SA_SIGINFO;
    struct sigaction previous {};
    ::sigaction(SIGUSR1, &action, &previous);
    ::raise(SIGUSR1);
    ::sigaction(SIGUSR1, &previous, nullptr);
    // Reading marker after the dump keeps the array alive across the raise, so it is still on the
    // stack while the handler runs.
    return g_request.result && marker[0] == kMarker[0];
}

class MinidumpWriterTest : public ::testing::Test {
protected:
    TempDir m_folder;
    // Declared after m_folder, so the folder exists when the path is built from it; member order
    // decides this.
    std::string m_path = m_folder.Path() + "/test.dmp";
    platform::MinidumpWriter m_writer;
};

}  // namespace

TEST_F(MinidumpWriterTest, WritesEveryStreamOfTheCallingThread) {
    const char data[] = "support notes";
    // One empty user stream with a null buffer and one with bytes, both with type numbers the
    // standard streams do not use.
    const platform::MINIDUMP_USER_STREAM streams[] = {{0x10001, 0, nullptr}, {0x10002, sizeof(data), data}};
    ASSERT_TRUE(DumpFromHere({&m_writer, m_path.c_str(), streams, 2}));

    const MinidumpReader dump(m_path);
    const auto header = dump.Header();
    ASSERT_TRUE(header);
    EXPECT_EQ(header->Signature, md::MINIDUMP_SIGNATURE);
    // Only the low 16 bits hold the format version; the high half is not checked.
    EXPECT_EQ(header->Version & 0xFFFF, md::MINIDUMP_VERSION);
    EXPECT_EQ(header->Flags, platform::MiniDumpNormal);
    // The write time must be within five seconds of now.
    EXPECT_NEAR(header->TimeDateStamp, static_cast<double>(std::time(nullptr)), 5);

    std::multiset<std::uint32_t> types;
    for (const auto& entry : dump.Directory()) {
        types.insert(entry.StreamType);
        EXPECT_TRUE(dump.Data(entry.Location)) << "stream " << entry.StreamType << " lies outside the file";
    }
    // Exactly six standard streams plus the two user streams, each once.
    EXPECT_EQ(types, (std::multiset<std::uint32_t>{md::ThreadListStream, md::ModuleListStream, md::MemoryListStream,
                                                  md::ExceptionStream, md::SystemInfoStream, md::MiscInfoStream,
                                                  0x10001, 0x10002}));
    // A user stream with no data still gets its own directory entry of size 0.
    EXPECT_EQ(dump.Stream(0x10001)->Location.DataSize, 0u);
    const auto notes = dump.Data(dump.Stream(0x10002)->Location);
    EXPECT_EQ(std::string(notes->begin(), notes->end()), std::string(data, sizeof(data)));

    const auto threads = dump.Threads();
    // Only the thread that took the signal is dumped.
    ASSERT_EQ(threads.size(), 1u);
    const auto thread = threads[0];
    EXPECT_EQ(thread.ThreadId, static_cast<std::uint32_t>(::syscall(SYS_gettid)));
    const auto exception = dump.Exception();
    ASSERT_TRUE(exception);
    EXPECT_EQ(exception->ThreadId, thread.ThreadId);
    EXPECT_EQ(exception->ExceptionRecord.ExceptionCode, static_cast<std::uint32_t>(SIGUSR1));
    // raise sends the signal with si_code SI_TKILL, which the writer stores in ExceptionFlags.
    EXPECT_EQ(static_cast<int>(exception->ExceptionRecord.ExceptionFlags), SI_TKILL);
    // Exception and thread point at the same context record rather than two copies.
    EXPECT_EQ(exception->ThreadContext.Rva, thread.ThreadContext.Rva);

    const auto context = dump.Read<md::CONTEXT_AMD64_RECORD>(thread.ThreadContext.Rva);
    ASSERT_TRUE(context);
    EXPECT_EQ(thread.ThreadContext.DataSize, sizeof(md::CONTEXT_AMD64_RECORD));
    const std::uint32_t written = md::CONTEXT_CONTROL | md::CONTEXT_INTEGER | md::CONTEXT_SEGMENTS | md::CONTEXT_FLOATING_POINT;
    EXPECT_EQ(context->ContextFlags, written);
    // A signal sent by a process has no faulting address: the instruction stands for it.
    EXPECT_EQ(exception->ExceptionRecord.ExceptionAddress, context->Rip);

    const auto memory = dump.Memory();
    ASSERT_EQ(memory.size(), 1u);
    // The only memory range is the thread's stack, shared by offset with the thread entry.
    EXPECT_EQ(memory[0].StartOfMemoryRange, thread.Stack.StartOfMemoryRange);
    EXPECT_EQ(memory[0].Memory.Rva, thread.Stack.Memory.Rva);
    // The saved stack pointer lies in the captured range, start up to but not including start plus
    // size.
    EXPECT_LE(thread.Stack.StartOfMemoryRange, context->Rsp);
    EXPECT_LT(context->Rsp, thread.Stack.StartOfMemoryRange + thread.Stack.Memory.DataSize);
    const auto stack = dump.Data(thread.Stack.Memory);
    ASSERT_TRUE(stack);
    // The marker must appear in the stack bytes, showing DumpFromHere's own frame was captured.
    EXPECT_NE(std::search(stack->begin(), stack->end(), std::begin(kMarker), std::end(kMarker)), stack->end());

    const auto misc = dump.Read<md::MINIDUMP_MISC_INFO>(dump.Stream(md::MiscInfoStream)->Location.Rva);
    EXPECT_EQ(misc->ProcessId, static_cast<std::uint32_t>(::getpid()));
}

TEST_F(MinidumpWriterTest, DescribesThisSystem) {
    ASSERT_TRUE(DumpFromHere({&m_writer, m_path.c_str(), nullptr, 0}));
    const MinidumpReader dump(m_path);
    const auto info = dump.SystemInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->ProcessorArchitecture, md::PROCESSOR_ARCHITECTURE_AMD64);
    EXPECT_EQ(info->PlatformId, md::PLATFORM_ID_LINUX);
    // The online CPU count, capped at 255, the largest the field holds.
    EXPECT_EQ(info->NumberOfProcessors, std::min(::sysconf(_SC_NPROCESSORS_ONLN), 255L));
    utsname system{};
    ::uname(&system);
    // The service-pack string joins uname's release, version and machine after "Linux ".
    EXPECT_EQ(dump.String(info->CSDVersionRva).value_or(""),
              std::string("Linux ") + system.release + " " + system.version + " " + system.machine);
    const std::string release = system.release;
    // The three numbers must equal the release's leading run of digits and dots, so a release such
    // as 6.8.0-45-generic gives 6.8.0.
    EXPECT_EQ(fmt::format("{}.{}.{}", info->MajorVersion, info->MinorVersion, info->BuildNumber),
              release.substr(0, release.find_first_not_of("0123456789.")));
}

TEST_F(MinidumpWriterTest, ListsTheLoadedProgramAndLibrariesWithTheirBuildIds) {
    ASSERT_TRUE(DumpFromHere({&m_writer, m_path.c_str(), nullptr, 0}));
    const MinidumpReader dump(m_path);
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const auto modules = dump.Modules();
    // The main program is found by the resolved path of /proc/self/exe.
    const auto program = std::find_if(modules.begin(), modules.end(), [&](const auto& m) { return m.name == self; });
    ASSERT_NE(program, modules.end()) << self;
    // Some module's range, from base up to base plus size, must hold the saved instruction
    // pointer.
    const auto rip = dump.Read<md::CONTEXT_AMD64_RECORD>(dump.Threads().at(0).ThreadContext.Rva)->Rip;
    const auto holdsRip = std::find_if(modules.begin(), modules.end(),
                                       [&](const auto& m) { return m.base <= rip && rip < m.base + m.size; });
    EXPECT_NE(holdsRip, modules.end()) << "no module holds the instruction pointer";
    ASSERT_FALSE(program->buildId.empty());
    const std::string buildId(program->buildId.begin(), program->buildId.end());
    // The build id bytes must occur in the executable's raw contents.
    EXPECT_NE(ReadFileBytes(self).find(buildId), std::string::npos);
    EXPECT_TRUE(std::any_of(modules.begin(), modules.end(),
                            [](const auto& m) { return m.name.find("/libc.so") != std::string::npos; }));
    for (const auto& module : modules) {
        // Every module name is an absolute path and every range is non-empty.
        EXPECT_EQ(module.name.front(), '/') << module.name;
        EXPECT_GT(module.size, 0u) << module.name;
    }
}

TEST_F(MinidumpWriterTest, AFileThatTakesNothingIsReported) {
    // Every write to /dev/full fails for lack of space, so Write must report false.
    EXPECT_FALSE(DumpFromHere({&m_writer, "/dev/full", nullptr, 0}));
}

TEST_F(MinidumpWriterTest, RefusesMoreUserStreamsThanItHasRoomFor) {
    // Nine user streams exceed the writer's room, and the whole dump is refused.
    const std::vector<platform::MINIDUMP_USER_STREAM> streams(9, {0x10001, 0, nullptr});
    EXPECT_FALSE(DumpFromHere({&m_writer, m_path.c_str(), streams.data(), streams.size()}));
}
