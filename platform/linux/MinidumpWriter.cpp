/*
 * Writes a minidump of a crashed x86-64 thread from inside its signal handler. The header and
 * directory are first reserved as zeros. System info, the register context, the stack, an
 * exception record, a one-thread list, a memory list, the module list with build ids, misc info
 * and any user streams are then appended through StagedOutput. The system description, staging
 * buffer and module records are prepared when the writer is constructed, so Write only fills
 * storage reserved earlier or on its stack. Once every stream's offset is known, the directory and
 * header are written in place at their reserved positions.
 */
#include "platform/MinidumpWriter.h"

#if !defined(__x86_64__)
#error "The minidump writer records x86-64 thread contexts only"
#endif

#include <algorithm>
#include <cpuid.h>
#include <cstring>
#include <ctime>
#include <fmt/format.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <vector>

#include "platform/MinidumpFormat.h"
#include "platform/linux/ElfBuildId.h"
#include "platform/linux/MemoryMaps.h"
#include "platform/linux/StagedOutput.h"
#include "platform/linux/Utf8ToUtf16.h"

namespace platform {

namespace md = minidump;

namespace {
// At most this many stack bytes are copied, counted from just below the stack pointer upwards.
constexpr std::size_t kStackLimit = 256 * 1024;
constexpr std::uint64_t kRedZone = 128;  // below the stack pointer, still the interrupted function's
constexpr std::size_t kStagingSize = 64 * 1024;
// Write itself produces six streams: system info, exception, thread list, memory list, module list
// and misc info. They take directory slots 0 to 5, and user streams follow them.
constexpr std::size_t kOwnStreams = 6;
// This bounds the fixed directory array on Write's stack, so Write refuses more user streams than
// this.
constexpr std::size_t kMaxUserStreams = 8;
// The UTF-16 zero that ends every MINIDUMP_STRING.
constexpr std::uint16_t kNoCharacter = 0;

md::MINIDUMP_SYSTEM_INFO DescribeSystem(const utsname& system) {
    md::MINIDUMP_SYSTEM_INFO info{};
    info.ProcessorArchitecture = md::PROCESSOR_ARCHITECTURE_AMD64;
    info.PlatformId = md::PLATFORM_ID_LINUX;
    // sysconf returns -1 on failure, so the count is clamped to 1..255 to fit the 8-bit field; 512
    // online processors are recorded as 255.
    info.NumberOfProcessors = static_cast<std::uint8_t>(std::clamp(::sysconf(_SC_NPROCESSORS_ONLN), 1L, 255L));
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    // Leaf 0 returns the vendor text in EBX, EDX, ECX, which is the order it is stored in here.
    if (__get_cpuid(0, &eax, &ebx, &ecx, &edx)) {
        info.Cpu.VendorId[0] = ebx;
        info.Cpu.VendorId[1] = edx;
        info.Cpu.VendorId[2] = ecx;
    }
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
        info.Cpu.VersionInformation = eax;
        info.Cpu.FeatureInformation = edx;
        // Example: eax 0x000906EA has stepping A, model E, family 6 and extended model 9. Since
        // family is at least 6, the model becomes 0x9E, so the level is 6 and the revision is
        // 0x9E0A.
        unsigned int family = eax >> 8 & 0xF;
        unsigned int model = eax >> 4 & 0xF;
        // The extended family is added only when the base family is 0xF.
        if (family == 0xF) {
            family += eax >> 20 & 0xFF;
        }
        if (family >= 6) {
            model += (eax >> 16 & 0xF) << 4;
        }
        info.ProcessorLevel = static_cast<std::uint16_t>(family);
        info.ProcessorRevision = static_cast<std::uint16_t>(model << 8 | (eax & 0xF));
    }
    // "6.1.0-18-amd64": major, minor and build number.
    std::uint32_t* parts[] = {&info.MajorVersion, &info.MinorVersion, &info.BuildNumber};
    // The parts start at zero, and parsing stops at the first character after a number that is not
    // a dot. So "6.1" gives 6, 1, 0, and "5" gives 5, 0, 0.
    const char* p = system.release;
    for (std::uint32_t* part : parts) {
        for (; *p >= '0' && *p <= '9'; ++p) {
            *part = *part * 10 + static_cast<std::uint32_t>(*p - '0');
        }
        if (*p != '.') {
            break;
        }
        ++p;
    }
    return info;
}

// Copies the general registers from the signal context into a minidump AMD64 context.
md::CONTEXT_AMD64_RECORD ContextOf(const ucontext_t& uc) {
    const greg_t* r = uc.uc_mcontext.gregs;
    const auto reg = [r](int index) { return static_cast<std::uint64_t>(r[index]); };
    md::CONTEXT_AMD64_RECORD context{};
    context.ContextFlags = md::CONTEXT_CONTROL | md::CONTEXT_INTEGER | md::CONTEXT_SEGMENTS;
    const std::uint64_t segments = reg(REG_CSGSFS);  // cs, gs, fs, ss: 16 bits each
    context.SegCs = static_cast<std::uint16_t>(segments);
    context.SegGs = static_cast<std::uint16_t>(segments >> 16);
    context.SegFs = static_cast<std::uint16_t>(segments >> 32);
    context.SegSs = static_cast<std::uint16_t>(segments >> 48);
    context.EFlags = static_cast<std::uint32_t>(reg(REG_EFL));
    context.Rax = reg(REG_RAX);
    context.Rcx = reg(REG_RCX);
    context.Rdx = reg(REG_RDX);
    context.Rbx = reg(REG_RBX);
    context.Rsp = reg(REG_RSP);
    context.Rbp = reg(REG_RBP);
    context.Rsi = reg(REG_RSI);
    context.Rdi = reg(REG_RDI);
    context.R8 = reg(REG_R8);
    context.R9 = reg(REG_R9);
    context.R10 = reg(REG_R10);
    context.R11 = reg(REG_R11);
    context.R12 = reg(REG_R12);
    context.R13 = reg(REG_R13);
    context.R14 = reg(REG_R14);
    context.R15 = reg(REG_R15);
    context.Rip = reg(REG_RIP);
    // fpregs may be null. The floating-point flag is then left unset, so readers do not trust the
    // zeroed FltSave area.
    if (uc.uc_mcontext.fpregs != nullptr) {
        // The kernel's floating-point save area must match FltSave in size for the memcpy to copy
        // it whole.
        static_assert(sizeof(*uc.uc_mcontext.fpregs) == sizeof(context.FltSave));
        std::memcpy(context.FltSave, uc.uc_mcontext.fpregs, sizeof(context.FltSave));
        context.MxCsr = uc.uc_mcontext.fpregs->mxcsr;
        context.ContextFlags |= md::CONTEXT_FLOATING_POINT;
    }
    return context;
}

// Writes a MINIDUMP_STRING: its length in bytes, the UTF-16 text, a terminating zero.
std::uint32_t PutString(StagedOutput& out, const char* text, std::size_t length) {
    // The UTF-16 units are counted in a first pass because the byte length precedes the text, then
    // converted again to write them. "abc" gives a length of 6, then 6 bytes of text and 2 zero
    // bytes.
    out.Align(4);
    const std::uint32_t rva = out.Offset();
    std::uint32_t units = 0;
    Utf8ToUtf16(text, length, [&units](std::uint16_t) { ++units; });
    const std::uint32_t bytes = units * 2;
    out.Put(&bytes, sizeof(bytes));
    Utf8ToUtf16(text, length, [&out](std::uint16_t unit) { out.Put(&unit, sizeof(unit)); });
    out.Put(&kNoCharacter, sizeof(kNoCharacter));
    return rva;
}

// A directory entry whose location is given as size first, then RVA.
md::MINIDUMP_DIRECTORY Entry(std::uint32_t type, std::uint32_t rva, std::uint32_t size) {
    return {type, {size, rva}};
}

// Writes the stack from just below the stack pointer (its red zone) upwards.
md::MINIDUMP_MEMORY_DESCRIPTOR PutStack(StagedOutput& out, const MemoryMaps& maps, std::uint64_t stackPointer) {
    // When no region is found, an empty descriptor with zero size and start is returned, and
    // nothing is written.
    md::MINIDUMP_MEMORY_DESCRIPTOR stack{};
    std::uint64_t regionStart = 0;
    std::uint64_t regionEnd = 0;
    if (!maps.FindRegion(regionStart, regionEnd)) {
        return stack;
    }
    // The range starts 128 bytes below the stack pointer, but never below the region start, and
    // the min keeps the subtraction from wrapping below zero. With rsp 0x7ffc0010 and a region
    // starting at 0x7ffc0000, the start is 0x7ffc0000.
    stack.StartOfMemoryRange = std::max(regionStart, stackPointer - std::min(stackPointer, kRedZone));
    stack.Memory.DataSize =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(regionEnd - stack.StartOfMemoryRange, kStackLimit));
    out.Align(16);
    stack.Memory.Rva = out.Offset();
    // The bytes are taken straight from their addresses in this process.
    out.PutDirect(reinterpret_cast<const void*>(stack.StartOfMemoryRange), stack.Memory.DataSize);
    return stack;
}

// Writes each module's name and build id record, then the list itself, filled in `records`.
md::MINIDUMP_DIRECTORY PutModuleList(StagedOutput& out, const MemoryMaps& maps, md::MINIDUMP_MODULE* records) {
    // The records go into the array from State, which is sized kMaxModules, the most MemoryMaps
    // keeps.
    const MemoryMaps::Module* mapped = maps.Modules();
    const auto count = static_cast<std::uint32_t>(maps.ModuleCount());
    for (std::uint32_t i = 0; i < count; ++i) {
        md::MINIDUMP_MODULE& module = records[i];
        module = {};
        module.BaseOfImage = mapped[i].base;
        module.SizeOfImage = static_cast<std::uint32_t>(mapped[i].size);
        module.ModuleNameRva = PutString(out, mapped[i].name, mapped[i].nameLength);
        const std::uint8_t* buildId = nullptr;
        std::size_t buildIdLength = 0;
        // A CodeView record, the ELF build-id signature followed by the id bytes, is written only
        // when a build id was found between base and headerEnd.
        if (FindElfBuildId(mapped[i].base, mapped[i].headerEnd, buildId, buildIdLength)) {
            out.Align(4);
            module.CvRecord = {static_cast<std::uint32_t>(sizeof(md::CV_SIGNATURE_ELF_BUILD_ID) + buildIdLength),
                               out.Offset()};
            out.Put(&md::CV_SIGNATURE_ELF_BUILD_ID, sizeof(md::CV_SIGNATURE_ELF_BUILD_ID));
            out.Put(buildId, buildIdLength);
        }
    }
    // The list comes after the names and CodeView records because each record holds their RVAs,
    // which are known only once those have been written.
    out.Align(8);
    const md::MINIDUMP_DIRECTORY entry = Entry(md::ModuleListStream, out.Offset(),
                                               static_cast<std::uint32_t>(sizeof(count) + count * sizeof(*records)));
    out.Put(&count, sizeof(count));
    out.Put(records, count * sizeof(*records));
    return entry;
}
}  // namespace

// Everything Write needs beyond its stack is allocated here, ahead of any crash.
struct MinidumpWriter::State {
    MemoryMaps maps;
    std::unique_ptr<char[]> staging{new char[kStagingSize]};
    std::unique_ptr<md::MINIDUMP_MODULE[]> modules{new md::MINIDUMP_MODULE[MemoryMaps::kMaxModules]};
    md::MINIDUMP_SYSTEM_INFO systemInfo{};
    std::string systemDescription;
};

// uname and fmt::format run here rather than in the handler, since formatting allocates.
MinidumpWriter::MinidumpWriter() : m_state(new State) {
    utsname system{};
    ::uname(&system);
    m_state->systemInfo = DescribeSystem(system);
    m_state->systemDescription =
        fmt::format("{} {} {} {}", system.sysname, system.release, system.version, system.machine);
}

MinidumpWriter::~MinidumpWriter() = default;

bool MinidumpWriter::Write(SignalSafeFile& file, MINIDUMP_TYPE type, const CrashSignal& crash,
                           const MINIDUMP_USER_STREAM* userStreams, std::size_t userStreamCount) {
    if (userStreamCount > kMaxUserStreams) {
        return false;
    }
    State& state = *m_state;
    const md::CONTEXT_AMD64_RECORD context = ContextOf(*crash.Context);
    // The stack pointer is handed to Read so that FindRegion can later return the stack's mapping.
    state.maps.Read(context.Rsp);
    StagedOutput out(file, state.staging.get(), kStagingSize);
    const std::size_t streamCount = kOwnStreams + userStreamCount;
    // Sized for the most streams allowed; only the first streamCount slots are filled and written.
    md::MINIDUMP_DIRECTORY directory[kOwnStreams + kMaxUserStreams];
    const std::size_t directorySize = streamCount * sizeof(md::MINIDUMP_DIRECTORY);
    // The header and directory are reserved as zeros, then overwritten at offsets 0 and
    // sizeof(header) once every RVA is known.
    out.PutZeros(sizeof(md::MINIDUMP_HEADER) + directorySize);

    md::MINIDUMP_SYSTEM_INFO systemInfo = state.systemInfo;
    // The description string is written before the struct so its RVA can go into the struct.
    systemInfo.CSDVersionRva = PutString(out, state.systemDescription.data(), state.systemDescription.size());
    out.Align(8);
    directory[0] = Entry(md::SystemInfoStream, out.Offset(), sizeof(systemInfo));
    out.Put(&systemInfo, sizeof(systemInfo));

    out.Align(16);
    // The context is stored once, and both the exception stream and the thread point at it.
    const md::MINIDUMP_LOCATION_DESCRIPTOR contextLocation{sizeof(context), out.Offset()};
    out.Put(&context, sizeof(context));

    const md::MINIDUMP_MEMORY_DESCRIPTOR stack = PutStack(out, state.maps, context.Rsp);

    md::MINIDUMP_EXCEPTION_STREAM exception{};
    exception.ThreadId = crash.ThreadId;
    exception.ExceptionRecord.ExceptionCode = static_cast<std::uint32_t>(crash.Signal);
    // The signal's si_code is recorded in ExceptionFlags.
    exception.ExceptionRecord.ExceptionFlags = static_cast<std::uint32_t>(crash.Info->si_code);
    // A fault raised by the processor has its address; a signal sent by a process has none.
    exception.ExceptionRecord.ExceptionAddress = crash.Info->si_code > 0
                                                     ? reinterpret_cast<std::uint64_t>(crash.Info->si_addr)
                                                     : context.Rip;
    exception.ThreadContext = contextLocation;
    out.Align(8);
    directory[1] = Entry(md::ExceptionStream, out.Offset(), sizeof(exception));
    out.Put(&exception, sizeof(exception));

    md::MINIDUMP_THREAD thread{};
    thread.ThreadId = crash.ThreadId;
    thread.Stack = stack;
    thread.ThreadContext = contextLocation;
    const std::uint32_t one = 1;
    directory[2] = Entry(md::ThreadListStream, out.Offset(), sizeof(one) + sizeof(thread));
    out.Put(&one, sizeof(one));
    out.Put(&thread, sizeof(thread));

    // The memory list reuses the thread's stack descriptor, so the stack bytes appear in the file
    // only once.
    directory[3] = Entry(md::MemoryListStream, out.Offset(), sizeof(one) + sizeof(stack));
    out.Put(&one, sizeof(one));
    out.Put(&stack, sizeof(stack));

    directory[4] = PutModuleList(out, state.maps, state.modules.get());

    md::MINIDUMP_MISC_INFO misc{};
    misc.SizeOfInfo = sizeof(misc);
    misc.Flags1 = md::MINIDUMP_MISC1_PROCESS_ID;
    misc.ProcessId = static_cast<std::uint32_t>(::getpid());
    directory[5] = Entry(md::MiscInfoStream, out.Offset(), sizeof(misc));
    out.Put(&misc, sizeof(misc));

    md::MINIDUMP_HEADER header{};
    header.Signature = md::MINIDUMP_SIGNATURE;
    header.Version = md::MINIDUMP_VERSION;
    header.NumberOfStreams = static_cast<std::uint32_t>(streamCount);
    // The directory follows the header directly, matching the space reserved by PutZeros.
    header.StreamDirectoryRva = sizeof(header);
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // Seconds since the epoch, cut to 32 bits.
    header.TimeDateStamp = static_cast<std::uint32_t>(now.tv_sec);
    header.Flags = type;

    for (std::size_t i = 0; i < userStreamCount; ++i) {
        out.Align(8);
        // User streams take the slots after Write's own six, in the order given.
        directory[kOwnStreams + i] = Entry(userStreams[i].Type, out.Offset(), userStreams[i].BufferSize);
        out.Put(userStreams[i].Buffer, userStreams[i].BufferSize);
    }
    // Only now are the streams' places known.
    const bool complete = out.Flush();
    // The flush result is checked last, so the directory and header are written even when the
    // staged data did not all reach the file.
    return file.WriteAllAt(directory, directorySize, sizeof(header)) &&
           file.WriteAllAt(&header, sizeof(header), 0) && complete;
}

}  // namespace platform
