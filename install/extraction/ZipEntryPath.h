// The rules that turn a zip entry's stored name into a path beneath the client folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The relative path an entry is written to: its name with "\" read as "/", so that a
// name ending with either is a folder's. Refused
// (never repaired) are names that are empty, hold a NUL byte, start with "/" or "\",
// start with a drive letter ("C:"), or have a ".." component.
std::optional<std::string> ZipEntryPath(std::string_view storedName);

// The same place spelled one way: empty and "." components dropped. Two entries with
// the same key write the same file or folder.
std::string ZipEntryKey(std::string_view path);
