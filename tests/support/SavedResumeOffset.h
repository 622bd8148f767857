// What a resume state file on disk says: the offset on its first line.
#pragma once

#include <cstdint>
#include <string>

// The value of "offset=" when it is the file's first line; -1 when the file or that line
// is missing.
std::int64_t SavedResumeOffset(const std::string& statePath);
