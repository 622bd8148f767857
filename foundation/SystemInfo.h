// Five texts describing the machine for the reports, gathered once per process,
// and the 64-bit test.
#pragma once

#include <string>

class SystemInfo {
public:
    static SystemInfo& GetInstance();

    // True when the operating system is 64-bit.
    bool IsWow64() const;

    std::string m_strCpu;
    std::string m_strMac;
    std::string m_strOsVersion;
    std::string m_strMemory;
    std::string m_strClientUid;
};

// SHA-1 of the text's UTF-8 bytes as 40 lower-case hex digits; empty when hashing fails.
std::string GetSha1String(const std::string& text);
