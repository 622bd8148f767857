// What SystemInfo asks of the machine. The defaults are the platform's own answers;
// tests derive from it to give controlled ones.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/HardwareSerials.h"
#include "platform/MemoryStatus.h"
#include "platform/NetworkAdapters.h"
#include "platform/OsVersion.h"

class SystemFacilities {
public:
    virtual ~SystemFacilities() = default;

    virtual std::string ProcessorName() const;
    virtual bool NetworkAdapters(std::vector<platform::NetworkAdapter>& adapters) const;
    virtual bool OsVersion(platform::OsVersionNumbers& version) const;
    virtual platform::MemoryStatus MemoryStatus() const;
    virtual std::optional<std::vector<std::string>> SerialNumbers(platform::SerialQuery query) const;
};
