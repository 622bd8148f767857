// An open registry key, closed when its owner goes. RegCreateKeyEx and RegOpenKeyEx
// store the key they open through Put:
//     RegistryKeyHandle key;
//     if (RegOpenKeyEx(HKEY_CURRENT_USER, path, KEY_QUERY_VALUE, key.Put()) == ERROR_SUCCESS) ...
#pragma once

#include "platform/Registry.h"

namespace platform {

class RegistryKeyHandle {
public:
    RegistryKeyHandle() = default;
    ~RegistryKeyHandle() { Reset(); }
    RegistryKeyHandle(RegistryKeyHandle&& other) noexcept : m_key(other.m_key) { other.m_key = nullptr; }
    RegistryKeyHandle& operator=(RegistryKeyHandle&& other) noexcept {
        if (this != &other) {
            Reset();
            m_key = other.m_key;
            other.m_key = nullptr;
        }
        return *this;
    }
    RegistryKeyHandle(const RegistryKeyHandle&) = delete;
    RegistryKeyHandle& operator=(const RegistryKeyHandle&) = delete;

    HKEY Get() const { return m_key; }
    // Closes the key held, if any, and answers where the next one is to be stored.
    HKEY* Put() {
        Reset();
        return &m_key;
    }
    void Reset() {
        if (m_key) {
            RegCloseKey(m_key);
            m_key = nullptr;
        }
    }

private:
    HKEY m_key = nullptr;
};

}  // namespace platform
