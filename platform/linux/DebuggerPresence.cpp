#include "platform/DebuggerPresence.h"

#include <cstring>

#include "platform/SignalSafeFile.h"

namespace platform {

bool IsDebuggerPresent() {
    // The field sits in the first lines of the file, well inside one small read.
    char status[1024];
    auto file = SignalSafeFile::OpenForReading("/proc/self/status");
    if (!file.IsOpen()) {
        return false;
    }
    const long size = file.Read(status, sizeof(status) - 1);
    if (size <= 0) {
        return false;
    }
    status[size] = '\0';
    constexpr char kField[] = "\nTracerPid:";
    const char* field = std::strstr(status, kField);
    if (field == nullptr) {
        return false;
    }
    const char* value = field + sizeof(kField) - 1;
    while (*value == ' ' || *value == '\t') {
        ++value;
    }
    return *value >= '1' && *value <= '9';
}

}  // namespace platform
