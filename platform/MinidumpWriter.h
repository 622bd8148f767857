// Writes a standard minidump of this process from inside a crash signal handler (stands
// for DbgHelp's MiniDumpWriteDump). Everything it needs is reserved when it is built;
// Write allocates nothing and uses raw system calls only.
//
// Streams: system information, the exception (signal number, signal code as the flags,
// faulting address), the thread list with the crashing thread only (its registers from
// the signal context and up to 256 KiB of its stack; other threads' registers cannot be
// read from inside the process), the memory list holding that stack, the module list of
// file-backed executable mappings with their ELF build ids, the process id as misc
// information, and the caller's user streams.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <signal.h>
#include <ucontext.h>

#include "platform/SignalSafeFile.h"

namespace platform {

enum MINIDUMP_TYPE : std::uint64_t {
    MiniDumpNormal = 0x00000000,
};

struct MINIDUMP_USER_STREAM {
    std::uint32_t Type;
    std::uint32_t BufferSize;
    const void* Buffer;
};

// The crash being dumped (stands for MINIDUMP_EXCEPTION_INFORMATION).
struct CrashSignal {
    std::uint32_t ThreadId;  // the crashing thread, the caller
    int Signal;
    const siginfo_t* Info;
    const ucontext_t* Context;
};

class MinidumpWriter {
public:
    // Reserves the buffers and describes the system (processor, kernel). Not signal-safe.
    MinidumpWriter();
    ~MinidumpWriter();
    MinidumpWriter(const MinidumpWriter&) = delete;
    MinidumpWriter& operator=(const MinidumpWriter&) = delete;

    // Writes the dump to `file` with up to 8 user streams. Async-signal-safe; one call at
    // a time. False when the file did not take it all (what was written stays).
    bool Write(SignalSafeFile& file, MINIDUMP_TYPE type, const CrashSignal& crash,
               const MINIDUMP_USER_STREAM* userStreams, std::size_t userStreamCount);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace platform
