/*
 * Default machine answers for SystemInfo: each virtual method hands its call straight to the
 * matching platform function and returns that result unchanged. A test class derived from
 * SystemFacilities can replace any one answer and keep the rest.
 */
#include "foundation/SystemFacilities.h"

#include "platform/ProcessorName.h"

std::string SystemFacilities::ProcessorName() const { return platform::GetProcessorName(); }

bool SystemFacilities::NetworkAdapters(std::vector<platform::NetworkAdapter>& adapters) const {
    return platform::GetNetworkAdapters(adapters);
}

bool SystemFacilities::OsVersion(platform::OsVersionNumbers& version) const {
    return platform::GetOsVersion(version);
}

platform::MemoryStatus SystemFacilities::MemoryStatus() const { return platform::GetMemoryStatus(); }

std::optional<std::vector<std::string>> SystemFacilities::SerialNumbers(platform::SerialQuery query) const {
    return platform::QuerySerialNumbers(query);
}
