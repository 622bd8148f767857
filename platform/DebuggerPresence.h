// Whether a debugger is attached (stands for IsDebuggerPresent): a tracer holds the process.
#pragma once

namespace platform {

// True when /proc/self/status names a tracer; async-signal-safe (no allocation).
bool IsDebuggerPresent();

}  // namespace platform
