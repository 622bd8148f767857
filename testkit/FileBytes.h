// Whole files as byte strings.
#pragma once

#include <string>

// Empty when the file is missing or unreadable. Reads to the end, so files whose size
// the kernel does not tell (/proc, /sys) come whole too.
std::string ReadFileBytes(const std::string& path);
// Creates or truncates the file.
void WriteFileBytes(const std::string& path, const std::string& bytes);
