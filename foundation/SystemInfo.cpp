/*
 * Builds the machine texts once from a SystemFacilities. The constructor runs the five gatherers
 * in turn, and each writes one member string, falling back to "unkown" or to empty when its query
 * fails. Last, the processor and memory texts are appended to the version text. The client UID is
 * GetSha1String over the joined board, BIOS and OS serials.
 */
#include "foundation/SystemInfo.h"

#include <algorithm>

#include <fmt/format.h>

#include "foundation/SystemFacilities.h"
#include "platform/OsBitness.h"
#include "platform/Sha1.h"

namespace {
// The spelling the report servers have always received.
constexpr const char* kUnknown = "unkown";
}  // namespace

SystemInfo& SystemInfo::GetInstance() {
    // Never destroyed: the worker and the report kit may read the texts until exit.
    static SystemInfo* instance = new SystemInfo(SystemFacilities());
    return *instance;
}

SystemInfo::SystemInfo(const SystemFacilities& facilities) {
    GetCpuName(facilities, m_strCpu);
    GetMacAddress(facilities, m_strMac);
    GetOsVersion(facilities, m_strOsVersion);
    GetMemoryInfo(facilities, m_strMemory);
    GetClientUid(facilities, m_strClientUid);
    // This runs after all five gatherers so that m_strCpu and m_strMemory are already filled; no
    // separator is added, e.g. "Version major:10 minor:0 build:19045" followed at once by the
    // processor name and then "physical memory:16384 MB virtual memory:...".
    m_strOsVersion += m_strCpu + m_strMemory;
}

bool SystemInfo::IsWow64() const { return platform::IsOperatingSystem64Bit(); }

void SystemInfo::GetCpuName(const SystemFacilities& facilities, std::string& cpu) {
    cpu = facilities.ProcessorName();
}

void SystemInfo::GetMacAddress(const SystemFacilities& facilities, std::string& mac) {
    mac = kUnknown;
    std::vector<platform::NetworkAdapter> adapters;
    if (!facilities.NetworkAdapters(adapters)) {
        return;
    }
    for (const auto& adapter : adapters) {
        // An adapter without a gateway shows "0.0.0.0".
        if (adapter.gateway.starts_with('0')) {
            continue;
        }
        unsigned char bytes[6] = {};
        // An address shorter than six bytes leaves the remaining bytes zero, and a longer one
        // keeps only its first six; e.g. a 4-byte AA BB CC DD gives "AA-BB-CC-DD-00-00".
        std::copy_n(adapter.address.begin(), std::min<std::size_t>(adapter.address.size(), 6), bytes);
        mac = fmt::format("{:02X}-{:02X}-{:02X}-{:02X}-{:02X}-{:02X}", bytes[0], bytes[1], bytes[2], bytes[3],
                          bytes[4], bytes[5]);
        return;
    }
}

void SystemInfo::GetOsVersion(const SystemFacilities& facilities, std::string& version) {
    version = kUnknown;
    platform::OsVersionNumbers numbers;
    if (facilities.OsVersion(numbers)) {
        version = fmt::format("Version major:{} minor:{} build:{}", numbers.major, numbers.minor, numbers.build);
    }
}

void SystemInfo::GetMemoryInfo(const SystemFacilities& facilities, std::string& memory) {
    const platform::MemoryStatus status = facilities.MemoryStatus();
    // Shifting by 20 turns bytes into whole MiB, dropping any remainder; e.g. 8589934592 bytes
    // gives 8192.
    memory = fmt::format("physical memory:{} MB virtual memory:{} MB", static_cast<long>(status.totalPhysical >> 20),
                         static_cast<long>(status.totalVirtual >> 20));
}

void SystemInfo::GetClientUid(const SystemFacilities& facilities, std::string& clientUid) {
    clientUid = kUnknown;
    std::string joined;
    for (const auto query :
         {platform::SerialQuery::Baseboard, platform::SerialQuery::Bios, platform::SerialQuery::OperatingSystem}) {
        const auto serials = facilities.SerialNumbers(query);
        if (!serials) {
            // One failed query abandons the UID and leaves "unkown": a partial set of serials is
            // never hashed.
            return;
        }
        // The last object's serial wins; a query that returned none adds nothing.
        if (!serials->empty()) {
            joined += serials->back();
        }
    }
    // When every query returned an empty list, joined stays empty and that empty text is hashed
    // all the same.
    clientUid = GetSha1String(joined);
}

std::string GetSha1String(const std::string& text) {
    platform::Sha1Digest digest;
    if (!platform::ComputeSha1(text, digest)) {
        return {};
    }
    std::string hex;
    hex.reserve(digest.size() * 2);
    for (const unsigned char byte : digest) {
        // Two lower-case hex digits per digest byte, high nibble first.
        hex += fmt::format("{:02x}", byte);
    }
    return hex;
}
