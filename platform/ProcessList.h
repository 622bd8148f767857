// The running processes (stands for a Toolhelp process snapshot), read from /proc.
// A test derives from it to answer a list of its own or a failure.
#pragma once

#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace platform {

struct ProcessEntry {
    pid_t pid = 0;
    std::string exeFile;  // the executable's file name, without its folder
};

class ProcessList {
public:
    ProcessList() = default;
    // A list of only the processes that run a file named `onlyExeFile`: the others are
    // passed over by that name alone, with nothing else about them read.
    explicit ProcessList(std::string onlyExeFile) : m_onlyExeFile(std::move(onlyExeFile)) {}
    virtual ~ProcessList() = default;

    // Every process visible now; false when the list cannot be read. A process that ends
    // while the list is read may be missing from it.
    virtual bool Snapshot(std::vector<ProcessEntry>* processes) const;

private:
    std::string m_onlyExeFile;  // empty: every process
};

}  // namespace platform
