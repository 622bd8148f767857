// Win32 result codes kept where a log line or a decision shows them.
#pragma once

#include <cstdint>

namespace platform {

using LONG = std::int32_t;
using DWORD = std::uint32_t;

constexpr LONG ERROR_SUCCESS = 0;
constexpr LONG ERROR_FILE_NOT_FOUND = 2;
constexpr LONG ERROR_PATH_NOT_FOUND = 3;
constexpr LONG ERROR_ACCESS_DENIED = 5;
constexpr LONG ERROR_INVALID_HANDLE = 6;
constexpr LONG ERROR_GEN_FAILURE = 31;
constexpr LONG ERROR_SHARING_VIOLATION = 32;
constexpr LONG ERROR_INVALID_PARAMETER = 87;
constexpr LONG ERROR_DISK_FULL = 112;
constexpr LONG ERROR_BUSY = 170;
constexpr LONG ERROR_ALREADY_EXISTS = 183;
constexpr LONG ERROR_FILENAME_EXCED_RANGE = 206;
constexpr LONG ERROR_MORE_DATA = 234;
constexpr LONG ERROR_BADDB = 1009;
constexpr LONG ERROR_REGISTRY_IO_FAILED = 1016;
constexpr LONG ERROR_KEY_DELETED = 1018;

// The calling thread's last error, as GetLastError keeps it: platform calls that fail
// leave their Win32 code here; nothing clears it.
DWORD GetLastError();
void SetLastError(DWORD code);

// The Win32 code closest to an errno value (EACCES gives 5, ENOENT 2, EEXIST 183, ...);
// ERROR_GEN_FAILURE for codes with no counterpart.
LONG Win32ErrorFromErrno(int error);

}  // namespace platform
