// Five texts describing the machine for the reports, gathered once per process,
// and the 64-bit test.
#pragma once

#include <string>

class SystemFacilities;

class SystemInfo {
public:
    // The one instance, gathered from the platform on the first call (later callers wait
    // for it); it lives until the process is gone.
    static SystemInfo& GetInstance();

    // Gathers the texts from the given facilities; GetInstance uses the platform's.
    explicit SystemInfo(const SystemFacilities& facilities);

    // True when the operating system is 64-bit.
    bool IsWow64() const;

    // Failures show only in the texts: an unreadable processor name leaves m_strCpu empty;
    // no adapter with a gateway leaves m_strMac "unkown"; a failed serial query leaves
    // m_strClientUid "unkown", a failed hash leaves it empty.
    std::string m_strCpu;
    std::string m_strMac;        // "AA-BB-CC-DD-EE-FF"
    std::string m_strOsVersion;  // version text, then m_strCpu, then m_strMemory
    std::string m_strMemory;
    std::string m_strClientUid;  // SHA-1 of the three serials joined

private:
    static void GetCpuName(const SystemFacilities& facilities, std::string& cpu);
    static void GetMacAddress(const SystemFacilities& facilities, std::string& mac);
    static void GetOsVersion(const SystemFacilities& facilities, std::string& version);
    static void GetMemoryInfo(const SystemFacilities& facilities, std::string& memory);
    static void GetClientUid(const SystemFacilities& facilities, std::string& clientUid);
};

// SHA-1 of the text's UTF-8 bytes as 40 lower-case hex digits; empty when hashing fails.
std::string GetSha1String(const std::string& text);
