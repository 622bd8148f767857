// A process list that answers what the test gave it, or that it cannot be read, in place
// of the system's.
#pragma once

#include <vector>

#include "platform/ProcessList.h"

class FixedProcessList : public platform::ProcessList {
public:
    FixedProcessList(bool readable, std::vector<platform::ProcessEntry> processes);

    bool Snapshot(std::vector<platform::ProcessEntry>* processes) const override;

private:
    bool m_readable;
    std::vector<platform::ProcessEntry> m_processes;
};
