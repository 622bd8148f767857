// The records of the minidump file format as DbgHelp defines them (4-byte packing,
// little-endian), so that Windows and Breakpad/LLDB tools read our dumps.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::minidump {

constexpr std::uint32_t MINIDUMP_SIGNATURE = 0x504d444d;  // "MDMP"
constexpr std::uint32_t MINIDUMP_VERSION = 42899;

// MINIDUMP_STREAM_TYPE values in use.
constexpr std::uint32_t ThreadListStream = 3;
// A reader finds a stream by matching these values against the StreamType of each
// MINIDUMP_DIRECTORY entry.
constexpr std::uint32_t ModuleListStream = 4;
constexpr std::uint32_t MemoryListStream = 5;
constexpr std::uint32_t ExceptionStream = 6;
constexpr std::uint32_t SystemInfoStream = 7;
constexpr std::uint32_t MiscInfoStream = 15;

// Set in MINIDUMP_MISC_INFO::Flags1 to mark ProcessId as filled in.
constexpr std::uint32_t MINIDUMP_MISC1_PROCESS_ID = 0x1;

constexpr std::uint16_t PROCESSOR_ARCHITECTURE_AMD64 = 9;
constexpr std::uint32_t PLATFORM_ID_LINUX = 0x8201;  // Breakpad's id, understood by LLDB
constexpr std::uint32_t CV_SIGNATURE_ELF_BUILD_ID = 0x4270454c;  // "BpEL"

// Each section flag carries the architecture bit as well, so CONTEXT_CONTROL | CONTEXT_INTEGER is
// 0x00100003. ContextFlags states which register groups of the record hold values.
constexpr std::uint32_t CONTEXT_AMD64 = 0x00100000;
constexpr std::uint32_t CONTEXT_CONTROL = CONTEXT_AMD64 | 0x1;
constexpr std::uint32_t CONTEXT_INTEGER = CONTEXT_AMD64 | 0x2;
constexpr std::uint32_t CONTEXT_SEGMENTS = CONTEXT_AMD64 | 0x4;
constexpr std::uint32_t CONTEXT_FLOATING_POINT = CONTEXT_AMD64 | 0x8;

#pragma pack(push, 4)

// A byte count and an RVA, the offset from the file's start. Streams and variable-size blocks are
// all reached through one of these.
struct MINIDUMP_LOCATION_DESCRIPTOR {
    std::uint32_t DataSize;
    std::uint32_t Rva;
};

// Lies at offset 0. StreamDirectoryRva points at NumberOfStreams directory entries. Seven 4-byte
// fields put the 8-byte Flags at offset 24, for 32 bytes in all.
struct MINIDUMP_HEADER {
    std::uint32_t Signature;
    std::uint32_t Version;
    std::uint32_t NumberOfStreams;
    std::uint32_t StreamDirectoryRva;
    std::uint32_t CheckSum;
    std::uint32_t TimeDateStamp;
    std::uint64_t Flags;
};

struct MINIDUMP_DIRECTORY {
    std::uint32_t StreamType;
    MINIDUMP_LOCATION_DESCRIPTOR Location;
};

struct MINIDUMP_MEMORY_DESCRIPTOR {
    std::uint64_t StartOfMemoryRange;
    MINIDUMP_LOCATION_DESCRIPTOR Memory;
};

// Stack pairs the stack's address with its copied bytes in the file. ThreadContext locates a
// CONTEXT_AMD64_RECORD elsewhere in the file.
struct MINIDUMP_THREAD {
    std::uint32_t ThreadId;
    std::uint32_t SuspendCount;
    std::uint32_t PriorityClass;
    std::uint32_t Priority;
    std::uint64_t Teb;
    MINIDUMP_MEMORY_DESCRIPTOR Stack;
    MINIDUMP_LOCATION_DESCRIPTOR ThreadContext;
};

// UnusedAlignment keeps ExceptionInformation at offset 32, making the record 152 bytes. The stream
// holding it is 4 + 4 + 152 + 8 = 168.
struct MINIDUMP_EXCEPTION {
    std::uint32_t ExceptionCode;
    std::uint32_t ExceptionFlags;
    std::uint64_t ExceptionRecord;
    std::uint64_t ExceptionAddress;
    std::uint32_t NumberParameters;
    std::uint32_t UnusedAlignment;
    std::uint64_t ExceptionInformation[15];
};

struct MINIDUMP_EXCEPTION_STREAM {
    std::uint32_t ThreadId;
    std::uint32_t Alignment;
    MINIDUMP_EXCEPTION ExceptionRecord;
    MINIDUMP_LOCATION_DESCRIPTOR ThreadContext;
};

struct CPU_INFORMATION_X86 {
    std::uint32_t VendorId[3];
    std::uint32_t VersionInformation;
    std::uint32_t FeatureInformation;
    std::uint32_t AMDExtendedCpuFeatures;
};

// The first five fields fill 8 bytes, the five 4-byte fields bring it to 28, the two 2-byte fields
// to 32, and Cpu's 24 bytes to 56.
struct MINIDUMP_SYSTEM_INFO {
    std::uint16_t ProcessorArchitecture;
    std::uint16_t ProcessorLevel;
    std::uint16_t ProcessorRevision;
    std::uint8_t NumberOfProcessors;
    std::uint8_t ProductType;
    std::uint32_t MajorVersion;
    std::uint32_t MinorVersion;
    std::uint32_t BuildNumber;
    std::uint32_t PlatformId;
    std::uint32_t CSDVersionRva;
    std::uint16_t SuiteMask;
    std::uint16_t Reserved2;
    CPU_INFORMATION_X86 Cpu;
};

struct MINIDUMP_MISC_INFO {
    std::uint32_t SizeOfInfo;
    std::uint32_t Flags1;
    std::uint32_t ProcessId;
    std::uint32_t ProcessCreateTime;
    std::uint32_t ProcessUserTime;
    std::uint32_t ProcessKernelTime;
};

// Thirteen 4-byte words, 52 bytes, kept as one opaque block.
struct VS_FIXEDFILEINFO {
    std::uint32_t Fields[13];
};

// The fields before Reserved0 end at offset 92. Natural alignment would pad that to 96; the 4-byte
// packing keeps it at 92, so the record is 108 bytes.
struct MINIDUMP_MODULE {
    std::uint64_t BaseOfImage;
    std::uint32_t SizeOfImage;
    std::uint32_t CheckSum;
    std::uint32_t TimeDateStamp;
    std::uint32_t ModuleNameRva;
    VS_FIXEDFILEINFO VersionInfo;
    MINIDUMP_LOCATION_DESCRIPTOR CvRecord;
    MINIDUMP_LOCATION_DESCRIPTOR MiscRecord;
    std::uint64_t Reserved0;
    std::uint64_t Reserved1;
};

struct M128A {
    std::uint64_t Low;
    std::uint64_t High;
};

// The x86-64 thread CONTEXT; FltSave has the FXSAVE layout the kernel also uses.
struct CONTEXT_AMD64_RECORD {
    std::uint64_t PHome[6];
    std::uint32_t ContextFlags;
    std::uint32_t MxCsr;
    std::uint16_t SegCs, SegDs, SegEs, SegFs, SegGs, SegSs;
    std::uint32_t EFlags;
    std::uint64_t Dr0, Dr1, Dr2, Dr3, Dr6, Dr7;
    std::uint64_t Rax, Rcx, Rdx, Rbx, Rsp, Rbp, Rsi, Rdi;
    std::uint64_t R8, R9, R10, R11, R12, R13, R14, R15;
    std::uint64_t Rip;
    std::uint8_t FltSave[512];
    M128A VectorRegister[26];
    std::uint64_t VectorControl;
    std::uint64_t DebugControl;
    std::uint64_t LastBranchToRip;
    std::uint64_t LastBranchFromRip;
    std::uint64_t LastExceptionToRip;
    std::uint64_t LastExceptionFromRip;
};

#pragma pack(pop)

// A change to any record's fields or packing that moves a size or offset stops the build, instead
// of writing dumps that tools misread.
static_assert(sizeof(MINIDUMP_HEADER) == 32);
static_assert(sizeof(MINIDUMP_DIRECTORY) == 12);
static_assert(sizeof(MINIDUMP_MEMORY_DESCRIPTOR) == 16);
static_assert(sizeof(MINIDUMP_THREAD) == 48);
static_assert(sizeof(MINIDUMP_EXCEPTION_STREAM) == 168);
static_assert(sizeof(MINIDUMP_SYSTEM_INFO) == 56);
static_assert(sizeof(MINIDUMP_MODULE) == 108);
static_assert(sizeof(MINIDUMP_MISC_INFO) == 24);
static_assert(sizeof(CONTEXT_AMD64_RECORD) == 1232);
// Six 8-byte PHome words put ContextFlags at 48. MxCsr, six segments, EFlags and six debug
// registers bring Rax to 120. Sixteen 8-byte registers later comes Rip at 248, then FltSave at
// 256.
static_assert(offsetof(CONTEXT_AMD64_RECORD, ContextFlags) == 48);
static_assert(offsetof(CONTEXT_AMD64_RECORD, Rax) == 120);
static_assert(offsetof(CONTEXT_AMD64_RECORD, Rip) == 248);
static_assert(offsetof(CONTEXT_AMD64_RECORD, FltSave) == 256);

}  // namespace platform::minidump
