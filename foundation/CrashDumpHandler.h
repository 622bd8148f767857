// Crash dumps: while installed, a fault on any thread (SIGSEGV, SIGBUS, SIGILL, SIGFPE,
// SIGABRT) writes "<install folder>/<app name>_YYYY_MM_DD_hh_mm_ss.dmp" (local time), a
// standard minidump, unless a debugger is attached; the process then ends by its signal.
//
// The handler runs on an alternate signal stack on the thread that installed it; other
// threads run it on their own stack, so a stack overflow there ends the process without
// a dump.
#pragma once

#include <csignal>
#include <cstddef>
#include <string>

#include "platform/MinidumpWriter.h"

inline constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

// The actions the process had for kCrashSignals, in that order.
struct CrashSignalActions {
    struct sigaction actions[std::size(kCrashSignals)];
};

// "<install folder>/<app name>"; empty until installed.
extern std::string g_strDumpPrefix;
// The actions in place before the install; null until then, kept after the uninstall.
extern const CrashSignalActions* g_pfnPrevExceptionFilter;
extern const platform::MINIDUMP_TYPE g_dumpType;

// Sets the prefix from the launcher context's install folder and name; the first call also installs the
// handler. Call on the UI thread once the install folder exists.
void InstallCrashDumpHandler();
// Puts back the actions the process had before the install.
void UninstallCrashDumpHandler();
// The signal handler.
void CrashDumpExceptionFilter(int signal, siginfo_t* info, void* context);
