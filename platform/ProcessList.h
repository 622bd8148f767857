// The running processes (stands for a Toolhelp process snapshot), read from /proc.
// A test derives from it to answer a list of its own or a failure.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace platform {

struct ProcessEntry {
    pid_t pid = 0;
    std::string exeFile;  // the executable's file name, without its folder
};

class ProcessList {
public:
    virtual ~ProcessList() = default;

    // Every process visible now; false when the list cannot be read. A process that ends
    // while the list is read may be missing from it.
    virtual bool Snapshot(std::vector<ProcessEntry>* processes) const;
};

}  // namespace platform
