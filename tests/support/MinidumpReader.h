// Reads a minidump file for tests, checking every location against the file's size.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/MinidumpFormat.h"

class MinidumpReader {
public:
    struct Module {
        std::uint64_t base = 0;
        std::uint64_t size = 0;
        std::string name;
        std::vector<std::uint8_t> buildId;  // empty when the module has no ELF build id record
    };

    explicit MinidumpReader(const std::string& path);

    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }
    std::optional<platform::minidump::MINIDUMP_HEADER> Header() const;
    std::vector<platform::minidump::MINIDUMP_DIRECTORY> Directory() const;
    // The directory entry of the stream type, when there is exactly one.
    std::optional<platform::minidump::MINIDUMP_DIRECTORY> Stream(std::uint32_t type) const;

    // A record of type T at `rva`, when the file holds all of it.
    template <typename T>
    std::optional<T> Read(std::uint64_t rva) const {
        if (rva > m_bytes.size() || sizeof(T) > m_bytes.size() - rva) {
            return std::nullopt;
        }
        T value;
        std::memcpy(&value, m_bytes.data() + rva, sizeof(T));
        return value;
    }
    // The bytes a location descriptor names, when the file holds them.
    std::optional<std::vector<std::uint8_t>> Data(platform::minidump::MINIDUMP_LOCATION_DESCRIPTOR location) const;
    // A MINIDUMP_STRING as UTF-8.
    std::optional<std::string> String(std::uint32_t rva) const;

    std::optional<platform::minidump::MINIDUMP_EXCEPTION_STREAM> Exception() const;
    std::optional<platform::minidump::MINIDUMP_SYSTEM_INFO> SystemInfo() const;
    std::vector<platform::minidump::MINIDUMP_THREAD> Threads() const;
    std::vector<platform::minidump::MINIDUMP_MEMORY_DESCRIPTOR> Memory() const;
    std::vector<Module> Modules() const;

private:
    template <typename T>
    std::vector<T> List(std::uint32_t type) const;

    std::vector<std::uint8_t> m_bytes;
};
