/*
 * Answers a fixed snapshot: every call copies out the given entries and returns the readable flag
 * as its result.
 */
#include "support/FixedProcessList.h"

#include <utility>

FixedProcessList::FixedProcessList(bool readable, std::vector<platform::ProcessEntry> processes)
    : m_readable(readable), m_processes(std::move(processes)) {}

bool FixedProcessList::Snapshot(std::vector<platform::ProcessEntry>* processes) const {
    *processes = m_processes;
    return m_readable;
}
