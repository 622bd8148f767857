// Registry hives (stand-in for the Win32 registry): one SQLite database per root,
// HKEY_CURRENT_USER under the user's data folder, HKEY_LOCAL_MACHINE under a system
// folder only root may write. Calls answer Win32 result codes (platform/Win32Result.h)
// and leave them as the thread's last error. Each call is one transaction, so several
// launcher processes may share a hive. Key paths use "\" between names as on Windows;
// key and value names compare case-insensitively (ASCII letters).
#pragma once

#include <string>

#include "platform/Win32Result.h"

namespace platform {

struct RegistryKey;
using HKEY = RegistryKey*;

extern const HKEY HKEY_CURRENT_USER;
extern const HKEY HKEY_LOCAL_MACHINE;

constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_DWORD = 4;

constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

constexpr DWORD KEY_QUERY_VALUE = 0x0001;
constexpr DWORD KEY_SET_VALUE = 0x0002;
constexpr DWORD KEY_CREATE_SUB_KEY = 0x0004;
constexpr DWORD KEY_READ = 0x20019;
constexpr DWORD KEY_WRITE = 0x20006;
constexpr DWORD KEY_ALL_ACCESS = 0xF003F;

// A handle grants the access it was opened with: setting a value needs KEY_SET_VALUE,
// reading one KEY_QUERY_VALUE (ERROR_ACCESS_DENIED otherwise). Asking for write access
// to a hive this process may not write answers ERROR_ACCESS_DENIED; a missing key
// ERROR_FILE_NOT_FOUND.

// Creates the key and its missing parents, or opens it; *disposition may be null.
LONG RegCreateKeyEx(HKEY root, const std::string& subKey, DWORD access, HKEY* result,
                    DWORD* disposition);
LONG RegOpenKeyEx(HKEY root, const std::string& subKey, DWORD access, HKEY* result);
// REG_SZ data is the text's bytes with its terminating zero; REG_DWORD four bytes.
LONG RegSetValueEx(HKEY key, const std::string& name, DWORD type, const void* data, DWORD size);
// data may be null to ask only for type and size; too small a buffer answers ERROR_MORE_DATA
// with *size set to the size needed.
LONG RegQueryValueEx(HKEY key, const std::string& name, DWORD* type, void* data, DWORD* size);
// Deletes a key that has no subkeys (ERROR_ACCESS_DENIED when it has some), with its values.
LONG RegDeleteKey(HKEY root, const std::string& subKey);
LONG RegCloseKey(HKEY key);

// Database files of the two hives; tests point them at their own folders. By default
// HKEY_CURRENT_USER is "$XDG_DATA_HOME/velkar/registry/HKCU.sqlite" (~/.local/share) and
// HKEY_LOCAL_MACHINE "/var/lib/velkar/registry/HKLM.sqlite".
std::string RegistryHivePath(HKEY root);
void SetRegistryHivePaths(const std::string& currentUser, const std::string& localMachine);

}  // namespace platform
